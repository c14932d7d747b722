// Reading one notification whole, in the window: the details pane under the list (the "Details"
// toggle; Return or a double-click on a row shows it and never hides it) and the header's
// "Category Column". Both are hidden until the user shows them, and kept with the settings.
#pragma once

#include <QObject>

class QAction;
class QKeyEvent;
class QMenu;
class QSplitter;
class QToolBar;
class TLogDetailsPane;
class TLogRows;
class TLogView;
class TLogViewModel;
struct TLogSettings;

class TLogReading : public QObject {
 public:
  // The actions are children of Form; the list goes into a splitter with the pane under it.
  TLogReading(TLogRows& Rows, TLogView* View, TLogViewModel* Model, QWidget* Form);

  // The list with the details pane under it: what the window lays out in the list's place.
  QWidget* ListAndDetails() const;
  // The "Details" toggle, after the toolbar's other buttons.
  void AddToolButtons(QToolBar* Bar);
  // The header's "Category Column".
  void AddHeaderItems(QMenu* Menu);
  // A key pressed in the list: Return and Enter show the pane (true: taken). What a key gives the
  // expression is the list's, before this.
  bool HandleKey(QKeyEvent* Event);

  void SetDetailsShown(bool boolShown);
  bool DetailsShown() const;
  void SetCategoryShown(bool boolShown);

  // From and into the window's settings; ApplySettings after the other columns have their widths.
  void ApplySettings(const TLogSettings& Values);
  void StoreSettings(TLogSettings& Values) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The pane at FDetailsHeight, once it and the splitter are on screen.
  void ApplyPaneHeight();
  // The Category column's width with no width of the user's: as wide as the widest name.
  int FittedCategoryWidth() const;

  TLogView* FView;
  TLogViewModel* FModel;
  QSplitter* FSplitter;
  TLogDetailsPane* FPane;
  QAction* actDetails;
  QAction* actCategoryColumn;
  int FDetailsHeight;
  bool FHeightPending = false;  // the pane shown and not yet given its height
  int FCategoryWidth = 0;       // the column's own width while it is not shown; 0: fitted
};
