#include "TrelLogModels.h"

#include "TrelLogTexts.h"
#include "TrelLogTimeDisplay.h"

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

int TLogViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows.ToldRows(); }
int TLogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TLogViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows.ToldRows()) return {};
  const TRecordIndex rec = FRows.VisibleRecord(TVisibleRow(index.row()));
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == 0 && FTime) return FTime->Text(FRows, TVisibleRow(index.row()));
      return FRows.LogViewGetText(rec, index.column());
    case Qt::ToolTipRole:
      return index.column() == 1 ? QVariant(TLogTexts::MessageToolTip(FRows.MessageList().Message(rec))) : QVariant();
    case iBookmarkedRole: return index.column() == 0 ? QVariant(FRows.Bookmarks().Contains(rec)) : QVariant();
    case Qt::DecorationRole: {
      const int img = FRows.LogViewGetImageIndex(rec, index.column());
      if (img >= 0 && size_t(img) < FImages.size()) return FImages[size_t(img)];
      return {};
    }
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                 : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default: return {};
  }
}

QVariant TLogViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (section == 0) return QString::fromLatin1("Date & Time");
    if (section == 1) return QString::fromLatin1("Message");
  }
  // The date column is right-justified, caption included.
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
    return int((section == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}
