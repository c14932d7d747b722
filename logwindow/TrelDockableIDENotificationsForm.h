// The one dockable log window: the sink of every log line while it exists. It wires the log's
// rows (TLogRows), the Qt models over them (TrelLogModels) and the list (TLogView) together,
// builds the toolbar and the status bar (TrelDockableIDENotificationsToolbar.cpp), answers the
// actions, and reads and writes its settings (TrelLogSettings) and the log file
// (TrelLogPersistence) when it is made and when it goes.
#pragma once

#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

#include "HostForms.h"
#include "TrelIDENotificationTypes.h"
#include "TrelLogRefresh.h"
#include "TrelLogRows.h"

class QAction;
class QFrame;
class QLabel;
class QSpinBox;
class QStatusBar;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class TLogCommands;
class TLogFileKeeper;
class TLogRowsModel;
class TLogView;
class TLogViewModel;

class TfrmDockableIDENotifications : public TDockableForm, private INotificationSink, private TLogRows::IListener {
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
  // Applies the expression to the rows and writes status panel 1.
  void FilterMessages() { FRows.FilterMessages(); }
  // A character typed into the list; a character taken is set to NUL.
  void LogViewKeyPress(QObject* /*Sender*/, QChar& Key) { FRows.KeyPress(Key); }
  // The status refresh, at most 250 ms after the first row waiting for it: the newest row is
  // selected while the list follows, panel 0 counts the rows, the category hints their records.
  void UpdateTimerEvent();
  bool Following() const { return FFollow.Following(); }

  // The log's rows, and what tests and the host read of them.
  const TLogRows& Rows() const { return FRows; }
  int RowCount() const { return FRows.RowCount(); }
  int VisibleRowCount() const { return FRows.VisibleRowCount(); }
  int RowOfVisible(int iVisible) const { return FRows.RowOfVisible(iVisible); }
  bool RowVisible(int iRow) const { return FRows.RowVisible(iRow); }
  int32_t RowRecord(int iRow) const { return FRows.RowRecord(iRow); }
  QString LogViewGetText(int32_t iRecord, int iColumn) const { return FRows.LogViewGetText(iRecord, iColumn); }
  int LogViewGetImageIndex(int32_t iRecord, int iColumn, bool) const {
    return FRows.LogViewGetImageIndex(iRecord, iColumn);
  }
  const TMsgNotificationList& MessageList() const { return FRows.MessageList(); }
  const QString& RegExFilter() const { return FRows.RegExFilter(); }
  bool IsFiltering() const { return FRows.IsFiltering(); }
  TTrelIDENotifications MessageFilter() const { return FRows.MessageFilter(); }
  bool Capture() const { return FRows.Capture(); }

  const std::vector<QIcon>& Images() const { return FImages; }
  QString LogFileName() const { return FLogFileName; }
  QTableView* LogView() const;

 private:
  // INotificationSink: a line sent while the window exists.
  void RecordNotification(TTrelIDENotification iNotification, const QString& strMessage) override;
  // TLogRows::IListener: the models and panel 1 follow the rows.
  void BeginRowsChange() override;
  void EndRowsChange() override;
  void RowAppended() override;
  void FilterTextChanged() override;

  // Construction steps of the layout, list and toolbar (the layout and the toolbar's buttons in
  // TrelDockableIDENotificationsToolbar.cpp).
  void CreateLayout();
  void CreateVirtualStringTree();
  void CreateFilterButtons();
  int AddViewItem(int32_t iRecord) { return FRows.AddViewItem(iRecord); }
  void SetStatusPanel(int iPanel, const QString& strText);
  // The opt-in toggles after the categories, the category hints, and the refresh's timer.
  void CreateOptionButtons();
  void UpdateCategoryHints();
  void ArmRefresh();
  void FollowChanged();

  // Settings and log file.
  void LoadSettings();
  void SaveSettings();
  void LoadLogFile();
  void SaveLogFile();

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
  std::vector<QIcon> FImages;  // ilButtons: 0 capture, 1 clear, then category c at c + 2
  QAction* actCapture = nullptr;
  QAction* actClear = nullptr;
  std::vector<QAction*> FFilterActions;  // alButtons' category actions, by category
  QAction* actKeepFilter = nullptr;      // Keep Filter While Capturing
  QAction* actPauseFollowing = nullptr;  // Pause Following
  TLogCommands* FCommands = nullptr;     // copy, the context menu, export
  TLogFollow FFollow;

  // The store, capture, the category set, the expression and the rows.
  TLogRows FRows;
  QString FLogFileName;
  std::unique_ptr<TLogFileKeeper> FLogFile;  // reads, merges and saves it, also in the background
  std::unique_ptr<QTimer> FUpdateTimer;
};
