/*
 * Presents one shared TLogRows to Qt views without copying it: a cell's text, image or colour is
 * fetched when the view asks. TLogRowsModel indexes all rows directly, while TLogViewModel turns a
 * visible row into its record first and then asks the rows, the time display or the highlight
 * rules. Both register as listeners, and the rows' notices become Qt's reset, insert and change
 * signals. The rows must outlive the models, whose destructors still call them.
 */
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

int TLogRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows.RowCount(); }
int TLogRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TLogRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows.RowCount()) return {};
  const TRowIndex row(index.row());
  if (role == Qt::DisplayRole) return FRows.LogViewGetText(FRows.RowRecord(row), index.column());
  if (role == Qt::UserRole) return FRows.RowVisible(row);
  return {};
}

TLogViewModel::TLogViewModel(TLogRows& Rows, const std::vector<QIcon>& Images, QObject* Parent)
    : QAbstractTableModel(Parent), FRows(Rows), FImages(Images) {
  FRows.AddListener(this);
}

TLogViewModel::~TLogViewModel() { FRows.RemoveListener(this); }

// ToldRows rather than the rows' own count: Qt requires the count to change between the begin and
// end calls, so rows not yet announced must not show up here.
int TLogViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows.ToldRows(); }
int TLogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : MessageColumn() + 1; }

QVariant TLogViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows.ToldRows()) return {};
  const TRecordIndex rec = FRows.VisibleRecord(TVisibleRow(index.row()));
  // The rows' own columns: 0 the date, 1 the message.
  const bool duration = index.column() == DurationColumn();
  // With the duration shown the message is view column 2 but still column 1 of the rows. The
  // duration column itself also comes out as 1 here, so the roles below must deal with it before
  // they use column.
  const int column = index.column() == MessageColumn() ? 1 : index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (duration) return FRows.Pairs().Duration(FRows.MessageList(), rec);
      if (column == 0 && FTime) return FTime->Text(FRows, TVisibleRow(index.row()));
      return FRows.LogViewGetText(rec, column);
    case Qt::ToolTipRole: {
      if (index.column() != MessageColumn()) return {};
      QString wide;
      return TLogTexts::MessageToolTip(FRows.MessageList().Message(rec).Wide(wide));
    }
    case iBookmarkedRole: return index.column() == 0 ? QVariant(FRows.Bookmarks().Contains(rec)) : QVariant();
    case Qt::DecorationRole: {
      if (duration) return {};
      const int img = FRows.LogViewGetImageIndex(rec, column);
      // A negative or too large index means no picture, not an error.
      if (img >= 0 && size_t(img) < FImages.size()) return FImages[size_t(img)];
      return {};
    }
    case Qt::TextAlignmentRole:
      return index.column() == MessageColumn() ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                               : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::BackgroundRole: {
      if (!FHighlights || FHighlights->Empty()) return {};
      const std::optional<uint32_t> c = FHighlights->ColourOf(FRows.MessageList().Message(rec));
      if (!c) return {};
      // The colour is packed as 0xRRGGBB: 0xFF8000 gives 255, 128, 0.
      return QColor(int(*c >> 16 & 0xFF), int(*c >> 8 & 0xFF), int(*c & 0xFF));
    }
    case RepeatsRole: return FRows.Repeats(TVisibleRow(index.row()));
    default: return {};
  }
}

QVariant TLogViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (section == 0) return QString::fromLatin1("Date & Time");
    // While the column is hidden DurationColumn() is -1, which no section equals.
    if (section == DurationColumn()) return QString::fromLatin1("Duration");
    if (section == MessageColumn()) return QString::fromLatin1("Message");
  }
  // The date and the duration are right-justified, captions included.
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
    return int((section == MessageColumn() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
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

bool TLogViewModel::RowsStandAlone() const { return !FTime || FTime->Mode() == TLogTimeMode::TimeOfDay; }

void TLogViewModel::RowsRestyled() {
  // Without the test an empty list would ask for the index of row -1.
  if (FRows.ToldRows() > 0)
    emit dataChanged(index(0, 0), index(FRows.ToldRows() - 1, MessageColumn()), {Qt::BackgroundRole});
}

void TLogViewModel::RowRepeated(TVisibleRow Visible) {
  const int row = Visible.Value();
  // A row the view has not been told of needs no signal; its count is read when it is shown.
  if (row >= 0 && row < FRows.ToldRows())
    emit dataChanged(index(row, MessageColumn()), index(row, MessageColumn()), {RepeatsRole});
}
