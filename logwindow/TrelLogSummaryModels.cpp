/*
 * Shows and sorts the summary's tables without moving a line. The base keeps a permutation from
 * row to line, empty until a sort needs it, and the derived models pass each row through LineAt
 * before they read or format anything. The sort calls back into the derived Less, which compares
 * the values behind the texts. The derived models hold references to the vectors, which must
 * outlive them and keep their size.
 */
#include "TrelLogSummaryModels.h"

#include <algorithm>
#include <numeric>

#include "TrelLogTexts.h"

void TSummaryModel::sort(int iColumn, Qt::SortOrder eOrder) {
  if (iColumn < 0 && FOrder.empty()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The selection follows its lines.
  const QModelIndexList before = persistentIndexList();
  // Taken down as line numbers before FOrder changes, because the old rows mean nothing
  // afterwards.
  std::vector<size_t> lines;
  lines.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) lines.push_back(LineAt(i.row()));
  if (iColumn < 0) {
    FOrder.clear();
  } else {
    // Only the first sort starts from the lines as they came; a later one starts from the order
    // before it, so a sort by count after one by kind leaves equal counts in kind order.
    if (FOrder.empty()) {
      FOrder.resize(FLines);
      std::iota(FOrder.begin(), FOrder.end(), 0u);
    }
    // Stable: lines that tie keep the order they came in.
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](uint32_t a, uint32_t b) {
      // Descending swaps the arguments instead of negating the result: a negated Less would be
      // true for equal lines, which std::stable_sort does not allow.
      return eOrder == Qt::AscendingOrder ? Less(a, b, iColumn) : Less(b, a, iColumn);
    });
  }
  std::vector<int> rowOf(FLines);
  for (int r = 0; r < int(FLines); ++r) rowOf[LineAt(r)] = r;
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k) after.append(index(rowOf[lines[size_t(k)]], before[k].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVariant TSummaryKindsModel::data(const QModelIndex& Index, int iRole) const {
  if (!Index.isValid() || Index.row() >= rowCount()) return QVariant();
  const TLogSummaryLine& l = FLines[LineAt(Index.row())];
  if (iRole == Qt::DisplayRole) return Text(l, Index.column());
  if (iRole == Qt::UserRole && Index.column() == 1) return qlonglong(l.FCount);
  if (iRole == Qt::TextAlignmentRole && Index.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
  return QVariant();
}

QVariant TSummaryKindsModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const {
  if (eOrientation != Qt::Horizontal || iRole != Qt::DisplayRole) return QVariant();
  static const char* const names[] = {"Kind", "Count", "First", "Last"};
  return iSection >= 0 && iSection < 4 ? QString::fromLatin1(names[iSection]) : QVariant();
}

QString TSummaryKindsModel::Text(const TLogSummaryLine& l, int iColumn) {
  switch (iColumn) {
    case 0: return l.FKind;
    case 1: return TLogTexts::FormatCount(double(l.FCount));
    case 2: return TLogTexts::FormatDateTime(l.FFirst);
    default: return TLogTexts::FormatDateTime(l.FLast);
  }
}

// Here a and b are positions in FLines, not rows.
bool TSummaryKindsModel::Less(size_t a, size_t b, int iColumn) const {
  const TLogSummaryLine &x = FLines[a], &y = FLines[b];
  switch (iColumn) {
    case 0: return x.FKind < y.FKind;
    case 1: return x.FCount < y.FCount;
    case 2: return x.FFirst < y.FFirst;
    default: return x.FLast < y.FLast;
  }
}

namespace {
// The number behind a column, used for both text and order. Column 1 is a count rather than a
// time, and column 0 must be handled by the caller, as Text and Less do.
int64_t Milliseconds(const TLogDurationLine& l, int iColumn) {
  switch (iColumn) {
    case 1: return l.FTotals.FCount;
    case 2: return l.FTotals.FShortest;
    case 3: return l.Mean();
    case 4: return l.FTotals.FLongest;
    default: return l.FTotals.FTotal;
  }
}
}  // namespace

QVariant TSummaryDurationsModel::data(const QModelIndex& Index, int iRole) const {
  if (!Index.isValid() || Index.row() >= rowCount()) return QVariant();
  const TLogDurationLine& l = FLines[LineAt(Index.row())];
  if (iRole == Qt::DisplayRole) return Text(l, Index.column());
  if (iRole == Qt::UserRole && Index.column() == 1) return qlonglong(l.FTotals.FCount);
  if (iRole == Qt::TextAlignmentRole && Index.column() > 0) return int(Qt::AlignRight | Qt::AlignVCenter);
  return QVariant();
}

QVariant TSummaryDurationsModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const {
  if (eOrientation != Qt::Horizontal || iRole != Qt::DisplayRole) return QVariant();
  static const char* const names[] = {"Kind", "Pairs", "Shortest", "Mean", "Longest", "Total"};
  return iSection >= 0 && iSection < 6 ? QString::fromLatin1(names[iSection]) : QVariant();
}

QString TSummaryDurationsModel::Text(const TLogDurationLine& l, int iColumn) {
  if (iColumn == 0) return l.FKind;
  if (iColumn == 1) return TLogTexts::FormatCount(double(l.FTotals.FCount));
  return DurationText(Milliseconds(l, iColumn));
}

bool TSummaryDurationsModel::Less(size_t a, size_t b, int iColumn) const {
  if (iColumn == 0) return FLines[a].FKind < FLines[b].FKind;
  return Milliseconds(FLines[a], iColumn) < Milliseconds(FLines[b], iColumn);
}
