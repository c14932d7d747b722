// What the user can do with the list's rows beyond the toolbar: copy them (Ctrl+C, or the
// message alone), select them all, show only or hide a row's category, filter on the selected
// messages, clear the log, export the visible rows (CSV, JSON Lines or a trace); all in the list's
// context menu.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogExport.h"
#include "TrelLogIndex.h"

class QAction;
class QDateTime;
class QKeyEvent;
class QMenu;
class TLogRows;
class TLogTimeDisplay;
class TLogView;

class TLogCommands : public QObject {
 public:
  // The actions are children of Parent (the window), named as the menu's items are.
  TLogCommands(TLogRows& Rows, TLogView* View, QWidget* Parent);

  // The window's own answers: a new category set (the list rebuilt), and its Clear action.
  std::function<void(TTrelIDENotifications)> OnCategories;
  std::function<void()> OnClear;
  // Capture switched as the Capture button would (the menu's item and Ctrl+E), and whether it is on.
  std::function<void()> OnCapture;
  std::function<bool()> Capturing;
  // A key pressed in the list: Ctrl+E (capture) and Ctrl+L (clear) are taken (true). Elsewhere in
  // the window the actions' shortcuts take them.
  bool HandleKey(QKeyEvent* Event);
  // Undo Clear (the menu's item while there is something to undo, CanUndoClear, and Ctrl+Z in
  // the list).
  std::function<void()> OnUndoClear;
  std::function<bool()> CanUndoClear;
  // More items for the context menu on a visible row (none: not on a row), each after the ones
  // before.
  std::vector<std::function<void(QMenu* Menu, TVisibleRow Row)>> MenuItems;
  // Whether the Duration column is shown: CSV and JSON Lines exports then carry the durations.
  std::function<bool()> DurationsShown;
  // What the date column shows: copy takes the date as shown (the time of day without one).
  void SetTimeDisplay(const TLogTimeDisplay* Time) { FTime = Time; }

  // The selected rows, in row order, as the clipboard's text.
  void Copy(bool boolMessageOnly);
  // The expression set to the selected messages, each as literal text, any of them matching.
  void FilterOnSelection();
  // Writes the visible rows; empty on success, else what went wrong.
  QString Export(const QString& strFileName, TLogExportFormat eFormat) const;
  // Asks for a file (the dialog "dlgExport", suggesting a new name in the folder of the last
  // export), then exports; a failure is told in a message box ("msgExportFailed") and leaves no
  // file behind.
  void ExportWithDialog();
  // notifications-YYYYMMDD-HHMMSS.csv for the local time NOW.
  static QString SuggestedExportName(const QDateTime& Now);
  // The message of the row the menu was opened on, whole, with its time and category, in a
  // read-only view whose text can be selected ("dlgShowMessage").
  void ShowMessage();
  // The context menu at a point of the list's viewport.
  void ShowMenu(const QPoint& Pos);

  // Escapes every character that has a meaning in an expression.
  static QString EscapeRegEx(QStringView strText);

 private:
  // The selected rows of the list (visible rows), in row order.
  std::vector<TVisibleRow> SelectedRows() const;
  // Whether the context menu was opened on a row the list still shows.
  bool MenuOnRow() const;
  QAction* MakeAction(const char* strName, const char* strText, std::function<void()> Run);

  TLogRows& FRows;
  TLogView* FView;
  QWidget* FParent;
  TVisibleRow FMenuRow;   // the visible row the context menu was opened on
  QString FExportFolder;  // where the last export went; empty before the first
  const TLogTimeDisplay* FTime = nullptr;
  QAction* actCopy;
  QAction* actCopyMessage;
  QAction* actSelectAll;
  QAction* actShowOnlyCategory;
  QAction* actHideCategory;
  QAction* actShowAllCategories;
  QAction* actShowMessage;
  QAction* actFilterOnSelection;
  QAction* actCaptureLog;
  QAction* actClearLog;
  QAction* actUndoClear;
  QAction* actExport;
};
