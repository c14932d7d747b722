// The Qt models over the log's rows (TLogRows): one for the list, one for inspecting every row.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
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
// at most once a frame (FlushRows), not once per row: a stream of lines costs one update of the
// list every 16 ms. Whoever reads the list calls submit() first, which tells the pending rows at
// once: the list's own key presses and refresh do, and so does a host before it inspects it.
class TLogViewModel : public QAbstractTableModel {
 public:
  TLogViewModel(TLogRows& Rows, const std::vector<QIcon>& Images, QObject* Parent);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // A row was appended: it is told a frame after the last rows were, or at the next turn of the
  // event loop when that is past.
  void RowAppended();
  // Tells the view of the pending rows now.
  void FlushRows();
  bool submit() override {
    FlushRows();
    return true;
  }
  // Brackets a change of the rows as a whole; at its end the view has every row, pending ones
  // included.
  void BeginReset() { beginResetModel(); }
  void EndReset();

 private:
  TLogRows& FRows;
  const std::vector<QIcon>& FImages;
  static constexpr qint64 iFrameMs = 16;
  QTimer FFlushTimer;  // single shot: one frame after the last flush
  QElapsedTimer FSinceFlush;
};
