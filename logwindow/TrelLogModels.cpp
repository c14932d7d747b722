#include "TrelLogModels.h"

#include <algorithm>

#include "TrelLogRows.h"

TLogRowsModel::TLogRowsModel(const TLogRows& Rows, QObject* Parent) : QAbstractTableModel(Parent), FRows(Rows) {
  setObjectName(QString::fromLatin1("LogRows"));
}

int TLogRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows.RowCount(); }
int TLogRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TLogRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows.RowCount()) return {};
  if (role == Qt::DisplayRole) return FRows.LogViewGetText(FRows.RowRecord(index.row()), index.column());
  if (role == Qt::UserRole) return FRows.RowVisible(index.row());
  return {};
}

void TLogRowsModel::Reset() {
  beginResetModel();
  endResetModel();
}

TLogViewModel::TLogViewModel(TLogRows& Rows, const std::vector<QIcon>& Images, QObject* Parent)
    : QAbstractTableModel(Parent), FRows(Rows), FImages(Images) {
  FFlushTimer.setSingleShot(true);
  FFlushTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FFlushTimer, &QTimer::timeout, this, [this] { FlushRows(); });
}

int TLogViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows.ToldRows(); }
int TLogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TLogViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows.ToldRows()) return {};
  const int32_t rec = FRows.VisibleRecord(index.row());
  switch (role) {
    case Qt::DisplayRole: return FRows.LogViewGetText(rec, index.column());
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

void TLogViewModel::RowAppended() {
  if (FFlushTimer.isActive()) return;
  // At most one update of the list a frame: a stream of lines costs the list no more than a
  // screen's refresh rate, however the lines come.
  const qint64 since = FSinceFlush.isValid() ? FSinceFlush.elapsed() : iFrameMs;
  FFlushTimer.start(int(std::max<qint64>(0, iFrameMs - since)));
}

void TLogViewModel::FlushRows() {
  FFlushTimer.stop();
  if (!FRows.HasPendingRows()) return;
  FSinceFlush.start();
  const int first = FRows.ToldRows();
  beginInsertRows(QModelIndex(), first, FRows.VisibleRowCount() - 1);
  FRows.MarkRowsTold();
  endInsertRows();
}

void TLogViewModel::EndReset() {
  FFlushTimer.stop();
  endResetModel();
}
