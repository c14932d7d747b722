// The Qt models over the log's rows (TLogRows): one for the list, one for inspecting every row.
// Each listens to the rows for itself, from its construction to its destruction.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <utility>
#include <vector>

#include "TrelLogRows.h"

class TLogTimeDisplay;
class TLogHighlights;

// Every row, hidden or not. Its object name is "LogRows" so that a host can inspect every row:
// column 0 and 1 give the texts, Qt::UserRole tells whether the row is visible. Rows appended are
// told as the rows announce them (submit() has them told at once), a change of the rows
// themselves as a reset, and a change of which are visible as a change of that role.
class TLogRowsModel : public QAbstractTableModel, private TLogRows::IListener {
 public:
  TLogRowsModel(TLogRows& Rows, QObject* Parent);
  ~TLogRowsModel() override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool submit() override {
    FRows.AnnounceRows();
    return true;
  }

 private:
  void BeginRowsChange() override;
  void EndRowsChange() override;
  void BeginRowsAdded(TRowIndex First, TRowIndex Last) override;
  void EndRowsAdded() override;
  TLogRows& FRows;
  int FCount = 0;  // the rows told
  int FAdding = 0;
};

// What the list view shows: the visible rows the view has been told of, in row order, with the
// category images (Images, indexed as TLogTexts::LogViewGetImageIndex says). Its columns are the
// date and the message, with the Duration column and then the Category column between them while
// they are shown; the message column is always the last. A row also tells how many records it stands for (RepeatsRole:
// more than 1 when repeats are folded into it) and the colour of the highlight rule it matches (Qt::BackgroundRole).
// New rows are told as the rows announce them, at most once a frame, not once per row; a change of the rows as a whole
// is a reset, except the end of a filter pass that showed its first screen: the rows before and after that screen are
// added to it. Whoever reads the list calls submit() first, which has the pending rows told at once: the list's own key
// presses and refresh do, and so does a host before it inspects it.
class TLogViewModel : public QAbstractTableModel, private TLogRows::IListener {
 public:
  // A date cell's Qt::UserRole + 1: whether its row's record carries a bookmark.
  static constexpr int iBookmarkedRole = Qt::UserRole + 1;
  TLogViewModel(TLogRows& Rows, const std::vector<QIcon>& Images, QObject* Parent);
  ~TLogViewModel() override;
  // What the date column shows (the time of day without one).
  void SetTimeDisplay(const TLogTimeDisplay* Time) { FTime = Time; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  static constexpr int RepeatsRole = Qt::UserRole + 2;
  // The Duration column, between the date and the message; off unless the user shows it.
  bool DurationShown() const { return FDuration; }
  void SetDurationShown(bool boolShown);
  int MessageColumn() const { return 1 + (FDuration ? 1 : 0) + (FCategory ? 1 : 0); }
  int DurationColumn() const { return FDuration ? 1 : -1; }
  // The Category column, the category's name as text, after the Duration column; off unless the
  // user shows it.
  bool CategoryShown() const { return FCategory; }
  void SetCategoryShown(bool boolShown);
  int CategoryColumn() const { return FCategory ? MessageColumn() - 1 : -1; }
  // Whether each row's cells depend on its record alone, not on the rows around it or on the
  // selection: true unless the date column shows times relative to other rows.
  bool RowsStandAlone() const;
  // The highlight rules the rows are drawn by; none until set.
  void SetHighlights(const TLogHighlights* Highlights) { FHighlights = Highlights; }
  // The rows in view drawn anew (new highlight rules).
  void RowsRestyled();
  // The date column reads otherwise (another time display): told as a change of its texts.
  void DatesChanged();

  bool submit() override {
    FRows.AnnounceRows();
    return true;
  }

 private:
  void BeginRowsChange() override { beginResetModel(); }
  // A pass's first screen is shown as a reset of its own; the whole result then adds the rows
  // around it, or is another reset.
  void RowsPreviewed() override;
  void EndRowsChange() override;
  void BeginRowsTold(TVisibleRow First, TVisibleRow Last) override;
  void EndRowsTold() override;
  void RowRepeated(TVisibleRow Visible) override;
  TLogRows& FRows;
  const std::vector<QIcon>& FImages;
  const TLogTimeDisplay* FTime = nullptr;
  const TLogHighlights* FHighlights = nullptr;
  bool FDuration = false;
  bool FCategory = false;
  bool FPreviewed = false;
  int FCount = 0;  // the visible rows told
  int FTelling = 0;
  // Rows First..Last (visible rows) added to those told.
  void Insert(int iFirst, int iLast);
};
