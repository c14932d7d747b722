// The one dockable log window: the record store, the list that shows it, the capture and clear
// commands, the category and expression filters, the log file and the window settings.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "HostForms.h"
#include "TrelIDENotificationTypes.h"
#include "TrelMsgNotificationList.h"

class QAction;
class QFrame;
class QLabel;
class QSpinBox;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTableView;
class TfrmDockableIDENotifications;
class TLogViewDelegate;
struct TRegExFilterEngine;

// The list's rows: each holds only the index of its record in the store. All rows, hidden or not,
// are kept here; the view's model (TLogViewModel) shows the visible ones. Its object name is
// "LogRows" so that a host can inspect every row: column 0 and 1 give the texts, Qt::UserRole
// tells whether the row is visible.
class TLogRowsModel : public QAbstractTableModel {
 public:
  explicit TLogRowsModel(TfrmDockableIDENotifications* Form);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Reset();

 private:
  TfrmDockableIDENotifications* FForm;
};

// The model the list view shows: the rows that are visible, in row order.
class TLogViewModel : public QAbstractTableModel {
 public:
  explicit TLogViewModel(TfrmDockableIDENotifications* Form);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Row operations, bracketed as Qt's models require.
  void BeginAppend(int iFirst, int iLast) { beginInsertRows(QModelIndex(), iFirst, iLast); }
  void EndAppend() { endInsertRows(); }
  void BeginReset() { beginResetModel(); }
  // The view learns the rows as they are now, pending appends included.
  void EndReset();

 private:
  TfrmDockableIDENotifications* FForm;
};

class TfrmDockableIDENotifications : public TDockableForm {
 public:
  // Class-level operations, acting on the one window of the module.
  static void CreateDockableBrowser();
  static void ShowDockableBrowser();
  static void RemoveDockableBrowser();
  static void AddNotification(TTrelIDENotification iNotification, const QString& strMessage);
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
  // Applies FRegExFilter to the rows and writes status panel 1.
  void FilterMessages();
  // A character typed into the list; a character taken is set to NUL.
  void LogViewKeyPress(QObject* Sender, QChar& Key);

  // Rows: each holds a store index.
  int RowCount() const { return int(FRows.size()); }
  int VisibleRowCount() const { return FAllVisible ? int(FRows.size()) : int(FVisibleRows.size()); }
  int RowOfVisible(int iVisible) const { return FAllVisible ? iVisible : FVisibleRows[size_t(iVisible)]; }
  bool RowVisible(int iRow) const;
  int32_t RowRecord(int iRow) const { return FRows[size_t(iRow)]; }
  // The text of a cell of the record at a store index (column 0 the date, 1 the message).
  QString LogViewGetText(int32_t iRecord, int iColumn) const;
  // The image of a cell: -1 or the index into FImages.
  int LogViewGetImageIndex(int32_t iRecord, int iColumn, bool boolSelected) const;

  const TMsgNotificationList& MessageList() const { return FMessageList; }
  const std::vector<QIcon>& Images() const { return FImages; }
  const QString& RegExFilter() const { return FRegExFilter; }
  bool IsFiltering() const { return FIsFiltering; }
  TTrelIDENotifications MessageFilter() const { return FMessageFilter; }
  bool Capture() const { return FCapture; }
  QString LogFileName() const { return FLogFileName; }
  QTableView* LogView() const { return FLogView; }

  // The clock of time stamps and retention; tests may set it.
  static double (*NowFunction)();
  // Milliseconds of a monotonic clock, never 0 (FLastUpdate's 0 means no refresh is due).
  static uint64_t TickCount();

 protected:
  // The list's key presses reach LogViewKeyPress through here.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TLogRowsModel;
  friend class TLogViewModel;

  // Construction steps of the layout, list and toolbar.
  void CreateLayout();
  void CreateVirtualStringTree();
  void CreateFilterButtons();
  // Appends a row for a store index and arms the status refresh. The view is told of new rows
  // once per turn of the event loop (FlushRows), not once per row: a burst of lines costs one
  // update of the list.
  int AddViewItem(int32_t iRecord);
  void FlushRows();
  void UpdateTimerEvent();
  void ClearRows();
  // Brackets a change of the rows: the list and the row inspector learn the new rows when it
  // ends, also when the change fails part-way.
  class TRowsChange {
   public:
    explicit TRowsChange(TfrmDockableIDENotifications* Form);
    ~TRowsChange();
    TRowsChange(const TRowsChange&) = delete;
    TRowsChange& operator=(const TRowsChange&) = delete;

   private:
    TfrmDockableIDENotifications* FForm;
  };
  void SetStatusPanel(int iPanel, const QString& strText);

  // Settings and log file.
  void LoadSettings();
  void SaveSettings();
  void LoadLogFile();
  void SaveLogFile();

  // Components of the form, named as their objects are.
  QTableView* FLogView = nullptr;
  TLogRowsModel* FRowsModel = nullptr;
  TLogViewModel* FViewModel = nullptr;
  TLogViewDelegate* FDelegate = nullptr;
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

  // State, in the order the window keeps it.
  TMsgNotificationList FMessageList;
  TTrelIDENotifications FMessageFilter = TTrelIDENotifications::All();
  bool FCapture = true;
  QString FLogFileName;
  QString FRegExFilter;
  bool FIsFiltering = false;
  std::unique_ptr<TRegExFilterEngine> FRegExEng;
  uint64_t FLastUpdate = 0;
  std::unique_ptr<QTimer> FUpdateTimer;
  std::unique_ptr<QTimer> FFlushTimer;  // single shot, 0 ms: the next turn of the event loop
  int FModelRows = 0;                   // the visible rows the view has been told of

  // Rows of the list and which of them are visible.
  std::vector<int32_t> FRows;
  std::vector<int32_t> FVisibleRows;  // row numbers, when not every row is visible
  bool FAllVisible = true;
};
