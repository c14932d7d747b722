// The list: a QTableView over the log's view model, styled as the log view, painted by the
// token painter, handing typed characters to the rows' expression filter, and following the
// newest row at each status refresh.
#pragma once

#include <QTableView>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "TrelLogPaintSource.h"
#include "TrelLogRefresh.h"
#include "TrelLogRows.h"
#include "TrelLogScreenHold.h"

class QMenu;
class TLogColumns;
class TLogViewDelegate;

class TLogView : public QTableView, private TLogRows::IListener {
 public:
  // The list over Model with its look, header and columns (185 and 640 pixels until the settings
  // say otherwise) and the token painter over Rows.
  TLogView(TLogRows& Rows, QAbstractItemModel* Model, QWidget* Parent);
  // The column keeper goes first: it watches the viewport, which outlives this part of the view.
  ~TLogView() override;

  // A character typed into the list goes to the rows (Backspace and Escape as U+0008 and
  // U+001B); a character they set to NUL is taken and does not reach the list. Keys held with
  // Ctrl, Alt or Meta are shortcuts, never characters of the expression.
  // The rows are given the list's place, so that a long pass shows the matches around it at once
  // (RowsPreviewed) and leaves them as they are when it ends.
  void LogViewKeyPress(QChar& Key);
  // The expression replaced as a whole (the filter field's text), filtered as a key press's is.
  void FilterTo(const QString& strRegEx);
  // Ctrl+C, the platform's copy key; Ctrl+Z, its undo key.
  std::function<void()> OnCopy;
  std::function<void()> OnUndo;

  // Whether the list follows the newest row. It pauses by itself when the user moves the
  // selection away from the newest row or scrolls up (OnFollowChanged tells the window, whose
  // Pause Following button shows it); PauseFollowing is that button.
  const TLogFollow& Follow() const { return FFollow; }
  TLogFollow& Follow() { return FFollow; }
  std::function<void()> OnFollowChanged;
  // Pressed pauses; released resumes and goes back to the newest row at once.
  void PauseFollowing(bool boolPaused);
  // A key pressed in the list before the list acts on it (find, bookmarks): true when taken.
  std::function<bool(QKeyEvent*)> OnShortcutKey;
  // The header's context menu on column iColumn: each adds its items; an empty menu is not shown.
  std::vector<std::function<void(QMenu* Menu, int iColumn)>> HeaderMenuItems;

  // The columns' own widths, the last column stretched over the rest of the list.
  TLogColumns& Columns() const { return *FColumns; }
  // What the token painter draws: the rows, with the find's occurrences and the highlight rules
  // the window sets.
  TLogPaintSource& PaintSource() { return FPaintSource; }

  // The place in the list: the current record, its distance in rows from the top of the list, and
  // the other selected records (none when too many to keep). Kept across a change of the rows
  // while paused, and by each tab while another is shown.
  struct TPlace {
    TRecordIndex FCurrent;
    int FFromTop = 0;
    std::vector<TRecordIndex> FSelected;
    int FScrolled = 0;  // the scroll bar's value
  };
  TPlace PlaceNow() const;
  // The place put back on the rows as they are now (with no current record, the scroll position).
  void PutPlace(const TPlace& Place);

  // The newest row after a burst: selected, then made current and scrolled to; with iRow -1
  // nothing is selected.
  void SelectNewest(TVisibleRow Row);
  // The last row of a rebuilt list: made current, then selected and scrolled to.
  void FocusRow(TVisibleRow Row);
  // A row gone to (a match, a bookmark, a pair's other row): selected alone, made current and scrolled into view; as
  // the user's move (boolAsUser), it pauses following unless it is the newest row.
  void GoToRow(TVisibleRow Row, bool boolAsUser = true);

  // Qt lays a table view out again, and repaints all of it, whenever its row count changes; rows
  // appended after the last one change nothing shown but the scroll bar and the rows that land on
  // screen, so such a layout repaints only those. Anything else that may move or change the shown
  // rows (a reset, another model, another size, font or scroll position) takes the full layout.
  void doItemsLayout() override;
  void reset() override;
  // Rows added anywhere but after the last take the full layout.
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void setModel(QAbstractItemModel* model) override;
  // What a column needs for its widest text among the rows in view (the divider's double-click).
  int sizeHintForColumn(int iColumn) const override;

 protected:
  bool event(QEvent* event) override;
  // A message cell's tooltip, where the message is cut in the cell: its message as plain text,
  // wrapped at half the screen's width and cut at its height; no markup in it is read.
  bool viewportEvent(QEvent* event) override;
  // While the list follows, the newest row stays in view whatever the list's new height.
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The cells' grid lines are drawn in one call after the cells.
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Home and End go to the first and the last row, not the row's first and last column; the Page
  // keys a screen of rows up and down.
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

 private:
  struct TLayout {
    const QAbstractItemModel* FModel = nullptr;
    int FRows = 0, FColumns = 0, FRowHeight = 0, FH = 0, FV = 0, FOffset = 0;
    QSize FViewport, FIcons;
    QFont FFont;
    std::vector<int> FWidths;
    bool SameExceptRows(const TLayout& o) const;
  };
  TLayout Current() const;
  // Rows appended to a long list: what the table view's updateGeometries would do, without it
  // asking the row header for a position, which makes the header sum the heights of every row
  // (once a frame in a stream). False when the list is not one this holds for.
  bool UpdateRowRange(const TLayout& Now);
  // TLogRows::IListener: each refresh selects the newest row while the list follows; while it is
  // paused, the window hears how many rows came since (OnFollowChanged).
  void RowsRefreshed() override;
  void RowAppended() override { FFollow.RowArrived(); }
  // While paused, a change of the rows as a whole (a category, an expression, a hidden kind)
  // keeps the user's place: the selected records stay selected where they are still visible, the current one (or
  // the nearest visible row before it) current, at the same height in the list.
  void BeginRowsChange() override;
  void EndRowsChange() override;
  // A pass's first screen: laid out as its end will be, and painted now.
  void RowsPreviewed() override;
  // The user moved the selection (a click, a key) or scrolled the list: to the newest row (the
  // last row alone selected, or the list's bottom) or away from it.
  void UserMoved(bool boolAtNewest);
  // After a click or a key: the user moved when the current row or the selection changed.
  void UserActed(const QModelIndex& Before, qsizetype iSelectedBefore);
  bool AtNewestRow() const;
  qsizetype SelectedRowCount() const;
  TLogRows& FRowsOf;
  TLogPaintSource FPaintSource;
  TLogColumns* FColumns = nullptr;
  TLogViewDelegate* FDelegate = nullptr;
  TLogFollow FFollow;
  TLayout FLast;
  bool FValid = false;
  bool FFull = true;
  TPlace FPlace;
  int FChanges = 0;  // changes of the rows begun and not ended
  // The place kept put on the rows as they are now: the current row, the selection and the scroll
  // position.
  void ApplyPlace(const TPlace& Place);
  // Where the list is, for a key press's pass to show the matches around it first; none when the
  // list could not show them exactly as it will once the pass is done.
  std::optional<TLogPreviewPlace> PreviewPlace() const;
  // What the viewport shows now.
  TLogScreen Screen() const;
  // A pass's first screen, painted by RowsPreviewed and kept until the change ends; the list's
  // updates held from the first notice of the whole result.
  TLogScreenHold FFirstScreen;
  void HoldFirstScreen();
};
