// The one dockable log window: the sink of every log line while it exists. It holds the live log
// (TLiveLog) and wires its rows (TLogRows) to the Qt models over them (TrelLogModels), the list
// (TLogView) and the status panels (TrelLogStatus), each of which listens to the rows for itself; builds the toolbar
// and the status bar (TrelDockableIDENotificationsToolbar.cpp); answers the actions; and reads and writes its settings
// (TrelLogSettings) and the log file (TrelLogPersistence) when it is made and when it goes.
#pragma once

#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

#include "HostForms.h"
#include "TrelIDENotificationTypes.h"
#include "TrelLiveLog.h"
#include "TrelLogRows.h"
#include "TrelLogSettings.h"
#include "TrelLogView.h"
#include "TrelLogViews.h"

class QAction;
class QFrame;
class QLabel;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;
class TLogCategoryHints;
class TLogCommands;
class TLogComparing;
class TLogFileKeeper;
class TLogFiltering;
class TLogFinding;
class TLogGlance;
class TLogReading;
class TLogRowsModel;
class TLogSessionRecorder;
class TLogSessionsMenu;
class TLogTabs;
class TLogStatusPanels;
class TLogViewModel;

class TfrmDockableIDENotifications : public TDockableForm, private INotificationSink {
 public:
  // Class-level operations, acting on the one window of the module.
  static void CreateDockableBrowser();
  static void ShowDockableBrowser();
  static void RemoveDockableBrowser();
  // Records one line through core's sink, which is the window while one exists.
  static void AddNotification(TTrelIDENotification iNotification, const QString& strMessage) {
    SendNotification(iNotification, strMessage);
  }
  // The window, or nullptr while none exists.
  static TfrmDockableIDENotifications* Instance();

  explicit TfrmDockableIDENotifications(QWidget* AOwner);
  ~TfrmDockableIDENotifications() override;

  // Capture and clear.
  void actCaptureExecute(QObject* Sender);
  void actCaptureUpdate(QObject* Sender);
  void actClearExecute(QObject* Sender);

  // The category filter: a category action's Tag is its ordinal; with no sender the list is only
  // rebuilt from the store.
  void actFilterExecute(QObject* Sender);
  void actFilterUpdate(QObject* Sender);

  // The live log: its store and rows, capture, Undo Clear and the status refresh
  // (UpdateTimerEvent); and its rows: the categories, the filters and the rows. The list
  // (LogViewKeyPress) and the status panels act on the rows directly.
  const TLiveLog& Log() const { return FLog; }
  TLiveLog& Log() { return FLog; }
  const TLogRows& Rows() const { return FRows; }
  TLogRows& Rows() { return FRows; }
  const std::vector<QIcon>& Images() const { return FImages; }
  // The tabs: the live log and the files opened beside it.
  TLogTabs& Tabs() const { return *FTabs; }
  QString LogFileName() const { return FLogFileName; }
  TLogView* LogView() const { return FLogView; }

 private:
  // INotificationSink: a line sent while the window exists.
  void RecordNotification(TTrelIDENotification iNotification, const QString& strMessage) override;
  // The IDE made a project active: a view tied to it is applied.
  void ActiveProjectChanged(const QString& strFileName) override;

  // Construction steps of the layout, list and toolbar (the layout and the toolbar's buttons in
  // TrelDockableIDENotificationsToolbar.cpp).
  void CreateLayout();
  void CreateVirtualStringTree();
  void CreateFilterButtons();
  // The opt-in toggles after the categories; the Pause Following button shows whether the list
  // follows.
  void CreateOptionButtons();
  void FollowChanged();
  // The tabs of the files opened and the Sessions button (TrelLogTabs, TrelLogSessionsMenu).
  void CreateTabs();
  // Set as Baseline and the comparisons (TrelLogComparing).
  void CreateComparing();

  // A view's parts that are the window's (TrelDockableIDENotificationsViews.cpp).
  void CaptureWindowView(TLogViewState& View) const;
  void ApplyWindowView(const TLogViewState& View);

  // Settings and log file; what the user must hear of them (a log not written over, the records
  // kept in a side file, a settings file left as it is, a folder not the user's alone) shows in a
  // line above the list, as well as on standard error. A passing notice (on what the user just
  // did) gives way after a while to what the line held before.
  void ShowNotice(const QString& strNotice, bool boolPassing = false);
  void LoadSettings();
  void SaveSettings();
  void LoadLogFile();
  void SaveLogFile();
  // Shows beside the retention box how many records the next start drops with its period.
  void RetentionChanged();

  // Components of the form, named as their objects are.
  TLogView* FLogView = nullptr;
  TLogRowsModel* FRowsModel = nullptr;
  TLogViewModel* FViewModel = nullptr;
  QStatusBar* stbStatusBar = nullptr;
  QLabel* FPanels[2] = {nullptr, nullptr};
  QFrame* pnlTop = nullptr;
  QToolBar* tbrMessageFilter = nullptr;
  QToolButton* tbtnCapture = nullptr;
  QToolButton* tbtnClear = nullptr;
  QFrame* pnlRetention = nullptr;
  QLabel* lblLogRetention = nullptr;
  QSpinBox* udLogRetention = nullptr;
  QLabel* lblRetentionDrops = nullptr;  // "Next start drops N records", while it would
  std::vector<QIcon> FImages;           // ilButtons: 0 capture, 1 clear, then category c at c + 2
  QAction* actCapture = nullptr;
  QAction* actClear = nullptr;
  std::vector<QAction*> FFilterActions;       // alButtons' category actions, by category
  QAction* actKeepFilter = nullptr;           // Keep Filter While Capturing
  QAction* actPauseFollowing = nullptr;       // Pause Following
  TLogCommands* FCommands = nullptr;          // copy, the context menu, export
  TLogFinding* FFinding = nullptr;            // find, bookmarks, hidden kinds, the time display
  TLogGlance* FGlance = nullptr;              // durations, Fold Repeats, highlight rules, the summary
  TLogReading* FReading = nullptr;            // the details pane, the category column
  TLogFiltering* FFiltering = nullptr;        // the filter field, named filters, views
  TLogTabs* FTabs = nullptr;                  // other logs opened beside the live one
  TLogSessionsMenu* FSessionsMenu = nullptr;  // the Sessions button and Session Rules
  TLogComparing* FComparing = nullptr;        // the baseline and the Comparison window
  // When this life of the window began, and its record in the sessions file beside the log.
  double FStarted = 0;
  std::unique_ptr<TLogSessionRecorder> FSessionRecorder;
  QString FTabsNotice;  // what the tabs said last in the notice line

  // The store, capture and the rows over it: the category set, the expression and the rows.
  TLiveLog FLog;
  TLogRows& FRows = FLog.Rows();
  // The status bar's panels and the category hints; they go before the rows they listen to.
  std::unique_ptr<TLogStatusPanels> FStatusPanels;
  std::unique_ptr<TLogCategoryHints> FCategoryHints;
  QString FLogFileName;
  TLogSettingsFile FSettingsFile;            // whether the settings file may be written over at the end
  std::unique_ptr<TLogFileKeeper> FLogFile;  // reads, merges and saves it, also in the background
};
