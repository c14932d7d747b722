// The list: a QTableView over the log's view model, styled as the log view, painted by the
// token painter, handing typed characters to the expression filter.
#pragma once

#include <QTableView>
#include <functional>
#include <vector>

class TLogRows;
class TLogViewDelegate;

class TLogView : public QTableView {
 public:
  // The list over Model with its look, header and columns (185 and 640 pixels until the settings
  // say otherwise) and the token painter over Rows.
  TLogView(const TLogRows& Rows, QAbstractItemModel* Model, QWidget* Parent);

  // A character typed into the list goes here first (Backspace and Escape as U+0008 and U+001B);
  // a character set to NUL is taken and does not reach the list.
  std::function<void(QChar& Key)> OnKeyPress;

  // The newest row after a burst: selected, then made current and scrolled to; with iRow -1
  // nothing is selected.
  void SelectNewest(int iRow);
  // The last row of a rebuilt list: made current, then selected and scrolled to.
  void FocusRow(int iRow);

  // Qt lays a table view out again, and repaints all of it, whenever its row count changes; rows
  // appended after the last one change nothing shown but the scroll bar and the rows that land on
  // screen, so such a layout repaints only those. Anything else that may move or change the shown
  // rows (a reset, another model, another size, font or scroll position) takes the full layout.
  void doItemsLayout() override;
  void reset() override;
  void setModel(QAbstractItemModel* model) override;

 protected:
  bool event(QEvent* event) override;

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
  TLayout FLast;
  bool FValid = false;
  bool FFull = true;
};
