// Finding one's way through a long session, in the window: find (Ctrl+F, F3, Shift+F3, the find
// bar), bookmarks (Ctrl+F2, F2, Shift+F2), Hide Lines Like This with the Hidden Kinds tool button,
// and the date column's time display from the header's context menu. The data is the log's
// (TLogFind, the rows' bookmarks and hidden kinds, TLogTimeDisplay); this wires it to the list.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "TrelLogFind.h"
#include "TrelLogTimeDisplay.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolBar;
class QToolButton;
class TLogFindBar;
class TLogRows;
class TLogView;
class TLogViewModel;

class TLogFinding : public QObject {
 public:
  // The actions are children of Form, which takes their shortcuts while it has the focus.
  TLogFinding(TLogRows& Rows, TLogView* View, TLogViewModel* Model, QWidget* Form);

  // The find bar, for the window to put under the list.
  TLogFindBar* FindBar() const { return FFindBar; }
  // Adds the Hidden Kinds tool button to the toolbar.
  void AddToolButtons(QToolBar* Bar);
  // The context menu's items for a visible row (none: not on a row).
  void AddMenuItems(QMenu* Menu, TVisibleRow Row);
  // A key pressed in the list or the find bar: the find and bookmark keys are taken (true).
  bool HandleKey(QKeyEvent* Event);

  // The time display, kept with the settings.
  TLogTimeMode TimeMode() const { return FTime.Mode(); }
  void SetTimeMode(TLogTimeMode eMode);
  const TLogTimeDisplay& TimeDisplay() const { return FTime; }
  // The hidden kinds changed outside (the settings): the button shows them.
  void KindsChanged();

  // Find; its text and Match Case are each tab's own (the window hands them over as the tab
  // shown changes).
  std::pair<QString, bool> FindState() const { return {FFind.Text(), FFind.MatchCase()}; }
  void SetFindState(const std::pair<QString, bool>& State);
  void OpenFind();
  void CloseFind();
  void FindNext(bool boolForward);
  // Bookmarks
  void ToggleBookmark();
  void GoToBookmark(bool boolForward);
  void ClearBookmarks();
  // Hides the kind of a visible row (the current row with none); in every file, its interface and
  // method whatever the instance.
  void HideKind(TVisibleRow Row, bool boolEveryInstance = false);

 private:
  QAction* MakeAction(const char* strName, const char* strText, const QKeySequence& Key, std::function<void()> Run);
  // Selects visible row iRow alone, makes it current and scrolls to it, as picking it would: the
  // list pauses following unless it is the newest row.
  void GoTo(TVisibleRow Row);
  TVisibleRow CurrentRow() const;
  std::vector<TVisibleRow> SelectedRows() const;
  void UpdateFindStatus();
  // The same, once for a burst of changes, when the window next has a moment.
  void UpdateFindStatusSoon();
  void FindHighlightChanged();
  void UpdateAnchor();
  void FillKindsMenu();

  TLogRows& FRows;
  TLogView* FView;
  TLogViewModel* FModel;
  QWidget* FForm;
  TLogFindBar* FFindBar;
  TLogFind FFind;
  TLogTimeDisplay FTime;
  QStringList FKindsShownByButton;  // what a click on the pressed button showed, for the next click
  bool FStatusPending = false;
  TVisibleRow FMenuRow;  // the visible row the context menu was opened on
  QAction* actFind;
  QAction* actFindNext;
  QAction* actFindPrevious;
  QAction* actToggleBookmark;
  QAction* actNextBookmark;
  QAction* actPreviousBookmark;
  QAction* actClearBookmarks;
  QAction* actHideKind;
  QAction* actHideKindEveryFile;
  QAction* actShowAllKinds;
  QAction* actHiddenKinds;
  QMenu* mnuHiddenKinds;
  std::vector<QAction*> FTimeActions;  // by TLogTimeMode
};
