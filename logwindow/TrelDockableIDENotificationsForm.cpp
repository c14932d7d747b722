#include "TrelDockableIDENotificationsForm.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "TrelLogColumns.h"
#include "TrelLogCommands.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogModels.h"
#include "TrelLogPersistence.h"
#include "TrelLogSettings.h"
#include "TrelLogView.h"

namespace {
// The module-level reference to the one window.
TfrmDockableIDENotifications* FormInstance = nullptr;

const char* const strFormName = "frmDockableIDENotifications";
const char* const strFormClassName = "TfrmDockableIDENotifications";
}  // namespace

// ---------------------------------------------------------------------------------------------
// Class-level operations
// ---------------------------------------------------------------------------------------------

TfrmDockableIDENotifications* TfrmDockableIDENotifications::Instance() { return FormInstance; }

void TfrmDockableIDENotifications::CreateDockableBrowser() {
  if (FormInstance) return;
  auto* form = new TfrmDockableIDENotifications(nullptr);
  // Set only now, so that lines sent during construction are not recorded.
  FormInstance = form;
  SetNotificationSink(form);
  if (HasFieldAddressHooks()) RegisterFieldAddress(QString::fromLatin1(strFormName), &FormInstance);
  RegisterDesktopFormClass(QString::fromLatin1(strFormClassName), QString::fromLatin1(strFormName),
                           QString::fromLatin1(strFormName));
}

void TfrmDockableIDENotifications::ShowDockableBrowser() {
  CreateDockableBrowser();
  if (!FormInstance) return;
  if (!FormInstance->Floating()) {
    FormInstance->ForceShow();
    FocusWindow(FormInstance);
  } else {
    FormInstance->show();
  }
  FormInstance->setFocus();
}

void TfrmDockableIDENotifications::RemoveDockableBrowser() {
  if (!FormInstance) return;
  if (HasFieldAddressHooks()) UnregisterFieldAddress(&FormInstance);
  // Cleared first, so that lines sent while the window goes are not recorded.
  TfrmDockableIDENotifications* form = std::exchange(FormInstance, nullptr);
  if (NotificationSink() == form) SetNotificationSink(nullptr);
  delete form;
}

void TfrmDockableIDENotifications::RecordNotification(TTrelIDENotification iNotification, const QString& strMessage) {
  FRows.AddNotification(iNotification, strMessage);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

TfrmDockableIDENotifications::TfrmDockableIDENotifications(QWidget* AOwner)
    : TDockableForm(QString::fromLatin1(strFormClassName), AOwner) {
  setObjectName(QString::fromLatin1(strFormName));
  SetCaption(QString::fromLatin1("IDE Notifications"));
  CreateLayout();
  DeskSection = QString::fromLatin1(strFormName);
  AutoSave = true;
  SaveStateNecessary = true;
  CreateVirtualStringTree();
  FRows.SetMessageFilter(TTrelIDENotifications::All());
  CreateFilterButtons();
  CreateOptionButtons();
  LoadSettings();
  actCaptureUpdate(actCapture);
  for (QAction* a : FFilterActions) actFilterUpdate(a);
  LoadLogFile();
  // Armed for the moment the next refresh is due, to the millisecond: a steady stream of rows
  // must not keep pushing it back.
  FUpdateTimer = std::make_unique<QTimer>();
  FUpdateTimer->setSingleShot(true);
  FUpdateTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(FUpdateTimer.get(), &QTimer::timeout, this, [this] { UpdateTimerEvent(); });
  ArmRefresh();
  UpdateCategoryHints();
}

TfrmDockableIDENotifications::~TfrmDockableIDENotifications() {
  FUpdateTimer.reset();
  SaveSettings();
  SaveLogFile();
  // The view goes with the store: no paint may read a record after this.
  FLogView->setModel(nullptr);
  FRows.SetListener(nullptr);
  FRows.Clear();
  SaveStateNecessary = true;
}

void TfrmDockableIDENotifications::CreateVirtualStringTree() {
  FRowsModel = new TLogRowsModel(FRows, this);
  FViewModel = new TLogViewModel(FRows, FImages, this);
  FLogView = new TLogView(FRows, FViewModel, this);
  FLogView->OnKeyPress = [this](QChar& Key) { LogViewKeyPress(FLogView, Key); };
  FLogView->OnUserMoved = [this](bool boolAtNewest) {
    FFollow.UserMoved(boolAtNewest);
    FollowChanged();
  };
  FCommands = new TLogCommands(FRows, FLogView, this);
  FCommands->OnCategories = [this](TTrelIDENotifications Shown) {
    FRows.SetMessageFilter(Shown);
    actFilterExecute(nullptr);
    for (QAction* a : FFilterActions) actFilterUpdate(a);
  };
  FCommands->OnClear = [this] { actClearExecute(actClear); };
  FRows.SetListener(this);
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->addWidget(FLogView, 1);
    layout->addWidget(stbStatusBar);
  }
}

QTableView* TfrmDockableIDENotifications::LogView() const { return FLogView; }

// ---------------------------------------------------------------------------------------------
// Actions, the timer and the status bar
// ---------------------------------------------------------------------------------------------

void TfrmDockableIDENotifications::actCaptureExecute(QObject*) { FRows.SetCapture(!FRows.Capture()); }

void TfrmDockableIDENotifications::actCaptureUpdate(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender)) a->setChecked(FRows.Capture());
}

void TfrmDockableIDENotifications::actClearExecute(QObject*) {
  FRows.Clear();
  FFollow.RowsCleared();
  FollowChanged();
  UpdateCategoryHints();
}

void TfrmDockableIDENotifications::actFilterExecute(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender)) FRows.ToggleCategory(TTrelIDENotification(a->data().toInt()));
  const int lastRow = FRows.RebuildRows();
  if (lastRow >= 0) FLogView->FocusRow(lastRow);
}

void TfrmDockableIDENotifications::actFilterUpdate(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender))
    a->setChecked(FRows.MessageFilter().Contains(TTrelIDENotification(a->data().toInt())));
}

void TfrmDockableIDENotifications::UpdateTimerEvent() {
  if (!FRows.RefreshDue()) {
    ArmRefresh();
    return;
  }
  FViewModel->FlushRows();
  if (FFollow.Following()) FLogView->SelectNewest(FRows.VisibleRowCount() - 1);
  SetStatusPanel(0, FRows.CountsText());
  if (FRows.KeepFilter()) FRows.RecountFilterText();
  UpdateCategoryHints();
  FRows.RefreshDone();
}

void TfrmDockableIDENotifications::ArmRefresh() {
  if (!FUpdateTimer || !FRows.RefreshPending()) return;
  const uint64_t now = TLogRows::TickFunction(), due = FRows.RefreshDueAt();
  FUpdateTimer->start(due > now ? int(std::min<uint64_t>(due - now, TLogRefreshSchedule::iInterval)) : 0);
}

void TfrmDockableIDENotifications::SetStatusPanel(int iPanel, const QString& strText) {
  stbStatusBar->clearMessage();
  FPanels[iPanel]->setText(strText);
}

void TfrmDockableIDENotifications::BeginRowsChange() { FViewModel->BeginReset(); }

void TfrmDockableIDENotifications::EndRowsChange() {
  FViewModel->EndReset();
  FRowsModel->Reset();
  ArmRefresh();
}

void TfrmDockableIDENotifications::RowAppended() {
  FViewModel->RowAppended();
  if (FUpdateTimer && !FUpdateTimer->isActive()) ArmRefresh();
}
void TfrmDockableIDENotifications::FilterTextChanged() { SetStatusPanel(1, FRows.FilterText()); }

// ---------------------------------------------------------------------------------------------
// Settings and log file
// ---------------------------------------------------------------------------------------------

void TfrmDockableIDENotifications::LoadSettings() {
  const TLogSettings v = LoadLogSettings(FLogView->horizontalHeader()->minimumSectionSize(),
                                         TLogColumnWidths::DateColumnWidth(FLogView->font(), FLogView));
  FRows.SetCapture(v.FCapture);
  FRows.SetMessageFilter(v.FMessageFilter);
  udLogRetention->setValue(v.FRetention);
  FLogView->Columns().SetWidth(0, v.FDateTimeWidth);
  FLogView->Columns().SetWidth(1, v.FMessageWidth);
  actKeepFilter->setChecked(v.FKeepFilter);
  FFollow.SetPaused(v.FPauseFollowing);
  FollowChanged();
}

void TfrmDockableIDENotifications::SaveSettings() {
  TLogSettings v;
  v.FCapture = FRows.Capture();
  v.FMessageFilter = FRows.MessageFilter();
  v.FRetention = udLogRetention->value();
  v.FDateTimeWidth = FLogView->Columns().Width(0);
  v.FMessageWidth = FLogView->Columns().Width(1);
  v.FKeepFilter = FRows.KeepFilter();
  v.FPauseFollowing = FFollow.PausedByUser();
  SaveLogSettings(v);
}

void TfrmDockableIDENotifications::LoadLogFile() {
  FLogFileName = LogFilePath();
  if (FLogFileName.isEmpty()) return;
  FLogFile = std::make_unique<TLogFileKeeper>(FLogFileName);
  // The loader says how far it is; the host's splash screen shows it.
  std::function<void(const QString&)> progress;
  if (TComPtr<IOTASplashScreenServices> splash = SplashScreenServices())
    progress = [splash](const QString& strMessage) { splash->StatusMessage(strMessage); };
  if (LoadLogRecords(*FLogFile, FRows.MessageList(), udLogRetention->value(), TLogRows::NowFunction, progress))
    actFilterExecute(nullptr);
  // A crash loses no more than the last few seconds.
  FLogFile->StartBackgroundSaves(FRows.MessageList());
}

void TfrmDockableIDENotifications::SaveLogFile() {
  if (FLogFile) SaveLogRecords(*FLogFile, FRows.MessageList());
}
