#include "TrelLogSummaryModels.h"

#include "TrelLogTexts.h"

QVariant TSummaryKindsModel::data(const QModelIndex& Index, int iRole) const {
  if (!Index.isValid() || Index.row() >= int(FLines.size())) return QVariant();
  const TLogSummaryLine& l = FLines[size_t(Index.row())];
  if (iRole == Qt::DisplayRole) return Text(l, Index.column());
  if (iRole == Qt::UserRole) {
    switch (Index.column()) {
      case 0: return l.FKind;
      case 1: return qlonglong(l.FCount);
      case 2: return l.FFirst;
      default: return l.FLast;
    }
  }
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

namespace {
int64_t Milliseconds(const TLogDurationLine& l, int iColumn) {
  switch (iColumn) {
    case 2: return l.FTotals.FShortest;
    case 3: return l.Mean();
    case 4: return l.FTotals.FLongest;
    default: return l.FTotals.FTotal;
  }
}
}  // namespace

QVariant TSummaryDurationsModel::data(const QModelIndex& Index, int iRole) const {
  if (!Index.isValid() || Index.row() >= int(FLines.size())) return QVariant();
  const TLogDurationLine& l = FLines[size_t(Index.row())];
  if (iRole == Qt::DisplayRole) return Text(l, Index.column());
  if (iRole == Qt::UserRole) {
    if (Index.column() == 0) return l.FKind;
    if (Index.column() == 1) return qlonglong(l.FTotals.FCount);
    return qlonglong(Milliseconds(l, Index.column()));
  }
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
