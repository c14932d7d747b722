// The Qt models over the log's rows (TLogRows): one for the list, one for inspecting every row.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <vector>

class TLogRows;

// Every row, hidden or not. Its object name is "LogRows" so that a host can inspect every row:
// column 0 and 1 give the texts, Qt::UserRole tells whether the row is visible.
class TLogRowsModel : public QAbstractTableModel {
 public:
  TLogRowsModel(const TLogRows& Rows, QObject* Parent);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Reset();

 private:
  const TLogRows& FRows;
};

// What the list view shows: the visible rows the view has been told of, in row order, with the
// category images (Images, indexed as TLogRows::LogViewGetImageIndex says). New rows are told
// once per turn of the event loop (FlushRows), not once per row: a burst of lines costs one
// update of the list.
class TLogViewModel : public QAbstractTableModel {
 public:
  TLogViewModel(TLogRows& Rows, const std::vector<QIcon>& Images, QObject* Parent);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // A row was appended: it is told at the next turn of the event loop.
  void RowAppended();
  // Tells the view of the pending rows now.
  void FlushRows();
  // Brackets a change of the rows as a whole; at its end the view has every row, pending ones
  // included.
  void BeginReset() { beginResetModel(); }
  void EndReset();

 private:
  TLogRows& FRows;
  const std::vector<QIcon>& FImages;
  QTimer FFlushTimer;  // single shot, 0 ms: the next turn of the event loop
};
