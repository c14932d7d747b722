#include "TrelLogModels.h"

#include <QColor>
#include "TrelLogTexts.h"
#include "TrelLogTimeDisplay.h"

#include "TrelLogHighlights.h"

TLogRowsModel::TLogRowsModel(TLogRows& Rows, QObject* Parent) : QAbstractTableModel(Parent), FRows(Rows) {
  setObjectName(QString::fromLatin1("LogRows"));
  FRows.AddListener(this);
}

TLogRowsModel::~TLogRowsModel() { FRows.RemoveListener(this); }

int TLogRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FCount; }
int TLogRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TLogRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FCount) return {};
  const TRowIndex row(index.row());
  if (role == Qt::DisplayRole)
    return TLogTexts::LogViewGetText(FRows.MessageList(), FRows.Visible().RecordOf(row), index.column());
  if (role == Qt::UserRole) return FRows.Visible().RowVisible(row);
  return {};
}

void TLogRowsModel::BeginRowsChange() {
  if (FRows.Change().FRowsRebuilt) beginResetModel();
}

void TLogRowsModel::EndRowsChange() {
  const int rows = FRows.Visible().RowCount();
  if (FRows.Change().FRowsRebuilt) {
    FCount = rows;
    endResetModel();
    return;
  }
  // The rows are as they were, rows appended before the change told with it; which of them are
  // visible is what changed.
  if (rows > FCount) {
    BeginRowsAdded(TRowIndex(FCount), TRowIndex(rows - 1));
    EndRowsAdded();
  }
  if (FCount > 0) emit dataChanged(index(0, 0), index(FCount - 1, 1), {Qt::UserRole});
}

void TLogRowsModel::BeginRowsAdded(TRowIndex First, TRowIndex Last) {
  beginInsertRows(QModelIndex(), First.Value(), Last.Value());
  FAdding = Last.Value() + 1;
}

void TLogRowsModel::EndRowsAdded() {
  FCount = FAdding;
  endInsertRows();
}

TLogViewModel::TLogViewModel(TLogRows& Rows, const std::vector<QIcon>& Images, QObject* Parent)
    : QAbstractTableModel(Parent), FRows(Rows), FImages(Images) {
  FRows.AddListener(this);
}

TLogViewModel::~TLogViewModel() { FRows.RemoveListener(this); }

int TLogViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FCount; }
int TLogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : MessageColumn() + 1; }

QVariant TLogViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FCount) return {};
  const TRecordIndex rec = FRows.Visible().RecordOf(TVisibleRow(index.row()));
  // The rows' own columns: 0 the date, 1 the message.
  const bool duration = index.column() == DurationColumn();
  const bool category = index.column() == CategoryColumn();
  const int column = index.column() == MessageColumn() ? 1 : index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (duration) return FRows.Pairs().Duration(FRows.MessageList(), rec);
      if (category) return NotificationLabel(FRows.MessageList().NotificationType(rec));
      if (column == 0 && FTime) return FTime->Text(FRows, TVisibleRow(index.row()));
      return TLogTexts::LogViewGetText(FRows.MessageList(), rec, column);
    case Qt::ToolTipRole: {
      if (index.column() != MessageColumn()) return {};
      QString wide;
      return TLogTexts::MessageToolTip(FRows.MessageList().Message(rec).Wide(wide));
    }
    case iBookmarkedRole: return index.column() == 0 ? QVariant(FRows.Bookmarks().Contains(rec)) : QVariant();
    case Qt::DecorationRole: {
      if (duration || category) return {};
      const int img = TLogTexts::LogViewGetImageIndex(FRows.MessageList(), rec, column);
      if (img >= 0 && size_t(img) < FImages.size()) return FImages[size_t(img)];
      return {};
    }
    case Qt::TextAlignmentRole:
      return index.column() == MessageColumn() || category ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                                           : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::BackgroundRole: {
      if (!FHighlights || FHighlights->Empty()) return {};
      const std::optional<uint32_t> c = FHighlights->ColourOf(FRows.MessageList().Message(rec));
      if (!c) return {};
      return QColor(int(*c >> 16 & 0xFF), int(*c >> 8 & 0xFF), int(*c & 0xFF));
    }
    case RepeatsRole: return FRows.Visible().Repeats(TVisibleRow(index.row()));
    default: return {};
  }
}

QVariant TLogViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (section == 0) return QString::fromLatin1("Date & Time");
    if (section == DurationColumn()) return QString::fromLatin1("Duration");
    if (section == CategoryColumn()) return QString::fromLatin1("Category");
    if (section == MessageColumn()) return QString::fromLatin1("Message");
  }
  // The date and the duration are right-justified, captions included.
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
    return int((section == MessageColumn() || section == CategoryColumn() ? Qt::AlignLeft : Qt::AlignRight) |
               Qt::AlignVCenter);
  return {};
}

void TLogViewModel::SetDurationShown(bool boolShown) {
  if (boolShown == FDuration) return;
  if (boolShown) {
    // FDuration decides columnCount, so it may flip only between begin and end: the view sees 2
    // columns before and 3 after, with the message moved from 1 to 2.
    beginInsertColumns(QModelIndex(), 1, 1);
    FDuration = true;
    endInsertColumns();
  } else {
    beginRemoveColumns(QModelIndex(), 1, 1);
    FDuration = false;
    endRemoveColumns();
  }
}

void TLogViewModel::SetCategoryShown(bool boolShown) {
  if (boolShown == FCategory) return;
  const int at = 1 + (FDuration ? 1 : 0);
  if (boolShown) {
    beginInsertColumns(QModelIndex(), at, at);
    FCategory = true;
    endInsertColumns();
  } else {
    beginRemoveColumns(QModelIndex(), at, at);
    FCategory = false;
    endRemoveColumns();
  }
}

bool TLogViewModel::RowsStandAlone() const { return !FTime || FTime->Mode() == TLogTimeMode::TimeOfDay; }

void TLogViewModel::RowsRestyled() {
  if (FCount > 0) emit dataChanged(index(0, 0), index(FCount - 1, MessageColumn()), {Qt::BackgroundRole});
}

void TLogViewModel::DatesChanged() {
  if (FCount > 0) emit dataChanged(index(0, 0), index(FCount - 1, 0), {Qt::DisplayRole});
}

void TLogViewModel::RowsPreviewed() {
  FCount = FRows.ToldRows();
  endResetModel();
  FPreviewed = true;
}

void TLogViewModel::EndRowsChange() {
  const int told = FRows.ToldRows();
  const bool boolPreviewed = std::exchange(FPreviewed, false);
  const std::optional<std::pair<TVisibleRow, int>>& kept = FRows.Change().FFirstScreen;
  if (boolPreviewed && kept && kept->second == FCount) {
    // The first screen's rows are a run of the result: the rows before it and after it are added.
    if (kept->first.Value() > 0) Insert(0, kept->first.Value() - 1);
    if (told > FCount) Insert(FCount, told - 1);
    return;
  }
  // Every row anew; after a first screen, in a reset of its own.
  if (boolPreviewed) beginResetModel();
  FCount = told;
  endResetModel();
}

void TLogViewModel::Insert(int iFirst, int iLast) {
  beginInsertRows(QModelIndex(), iFirst, iLast);
  FCount += iLast - iFirst + 1;
  endInsertRows();
}

void TLogViewModel::BeginRowsTold(TVisibleRow First, TVisibleRow Last) {
  beginInsertRows(QModelIndex(), First.Value(), Last.Value());
  FTelling = Last.Value() + 1;
}

void TLogViewModel::EndRowsTold() {
  FCount = FTelling;
  endInsertRows();
}

void TLogViewModel::RowRepeated(TVisibleRow Visible) {
  const int row = Visible.Value();
  if (row >= 0 && row < FCount)
    emit dataChanged(index(row, MessageColumn()), index(row, MessageColumn()), {RepeatsRole});
}
