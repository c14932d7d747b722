#include "TrelDockableIDENotificationsForm.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "TrelLogColumns.h"
#include "TrelLogCommands.h"
#include "TrelLogComparing.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogFilterField.h"
#include "TrelLogFiltering.h"
#include "TrelLogFindBar.h"
#include "TrelLogFinding.h"
#include "TrelLogGlance.h"
#include "TrelLogModels.h"
#include "TrelLogPersistence.h"
#include "TrelLogReading.h"
#include "TrelLogSessionsFile.h"
#include "TrelLogSessionsMenu.h"
#include "TrelLogSettings.h"
#include "TrelLogStatus.h"
#include "TrelLogTabs.h"
#include "TrelLogTexts.h"

namespace {
// The module-level reference to the one window.
TfrmDockableIDENotifications* FormInstance = nullptr;

const char* const strFormName = "frmDockableIDENotifications";
const char* const strFormClassName = "TfrmDockableIDENotifications";
// How long a notice on what the user just did stays in the notice line.
constexpr int iPassingNoticeMs = 10000;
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
  // The address of the static pointer is registered, not the window's own address;
  // RemoveDockableBrowser has to pass the same address to undo it.
  if (HasFieldAddressHooks()) RegisterFieldAddress(QString::fromLatin1(strFormName), &FormInstance);
  RegisterDesktopFormClass(QString::fromLatin1(strFormClassName), QString::fromLatin1(strFormName),
                           QString::fromLatin1(strFormName));
}

void TfrmDockableIDENotifications::ShowDockableBrowser() {
  CreateDockableBrowser();
  if (!FormInstance) return;
  // A docked window is brought up through ForceShow and FocusWindow, while a floating one only
  // needs show(). Both then take the keyboard focus.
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
  // The sink is withdrawn only if it is still this window, so another sink set in the meantime
  // stays in place. This has to come before the delete, or later lines would go to a destroyed
  // object.
  if (NotificationSink() == form) SetNotificationSink(nullptr);
  delete form;
}

void TfrmDockableIDENotifications::RecordNotification(TTrelIDENotification iNotification, const QString& strMessage) {
  FLog.AddNotification(iNotification, strMessage);
}

void TfrmDockableIDENotifications::ActiveProjectChanged(const QString& strFileName) {
  FFiltering->ProjectActivated(strFileName);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

TfrmDockableIDENotifications::TfrmDockableIDENotifications(QWidget* AOwner)
    : TDockableForm(QString::fromLatin1(strFormClassName), AOwner), FStarted(TLiveLog::NowFunction()) {
  setObjectName(QString::fromLatin1(strFormName));
  SetCaption(QString::fromLatin1("IDE Notifications"));
  CreateLayout();
  DeskSection = QString::fromLatin1(strFormName);
  AutoSave = true;
  SaveStateNecessary = true;
  CreateVirtualStringTree();
  FRows.SetMessageFilter(TTrelIDENotifications::All());
  CreateFilterButtons();
  FCategoryHints = std::make_unique<TLogCategoryHints>(FRows, FFilterActions);
  CreateOptionButtons();
  LoadSettings();
  actCaptureUpdate(actCapture);
  for (QAction* a : FFilterActions) actFilterUpdate(a);
  LoadLogFile();
}

TfrmDockableIDENotifications::~TfrmDockableIDENotifications() {
  // The live log shown again, the files opened closed: what is kept is the live log's.
  FTabs->CloseAll();
  FLog.StopTimers();
  SaveSettings();
  SaveLogFile();
  // The list, its models and the status panels go before the store: no paint may read a record
  // after this, and nothing is left listening to the rows.
  delete FCommands;
  delete FFiltering;
  delete FLogView;
  delete FViewModel;
  delete FRowsModel;
  FCategoryHints.reset();
  FStatusPanels.reset();
  FLog.Clear();
  SaveStateNecessary = true;
}

void TfrmDockableIDENotifications::CreateVirtualStringTree() {
  FRowsModel = new TLogRowsModel(FRows, this);
  FViewModel = new TLogViewModel(FRows, FImages, this);
  FLogView = new TLogView(FRows, FViewModel, this);
  FLogView->OnFollowChanged = [this] { FollowChanged(); };
  FCommands = new TLogCommands(FRows, FLogView, this);
  FCommands->OnCategories = [this](TTrelIDENotifications Shown) {
    FRows.SetMessageFilter(Shown);
    actFilterExecute(nullptr);
    for (QAction* a : FFilterActions) actFilterUpdate(a);
  };
  FCommands->OnClear = [this] { actClearExecute(actClear); };
  // Ctrl+E as the Capture button.
  FCommands->OnCapture = [this] { actCapture->trigger(); };
  FCommands->Capturing = [this] { return FLog.Capture(); };
  FCommands->OnUndoClear = [this] {
    if (!FLog.UndoClear()) return;
    // The log on disk kept the cleared records; it is written whole again, not appended to.
    if (FLogFile) FLogFile->RecordsRestored();
  };
  FStatusPanels = std::make_unique<TLogStatusPanels>(FRows, stbStatusBar, FPanels[0], FPanels[1]);
  FFinding = new TLogFinding(FRows, FLogView, FViewModel, this);
  FLogView->OnShortcutKey = [this](QKeyEvent* Event) {
    return FFinding->HandleKey(Event) || FCommands->HandleKey(Event) || (FReading && FReading->HandleKey(Event)) ||
           (FTabs && FTabs->HandleKey(Event));
  };
  FCommands->MenuItems.push_back([this](QMenu* Menu, TVisibleRow Row) { FFinding->AddMenuItems(Menu, Row); });
  FCommands->SetTimeDisplay(&FFinding->TimeDisplay());
  FGlance = new TLogGlance(FRows, FLogView, FViewModel, this);
  FCommands->MenuItems.push_back([this](QMenu* Menu, TVisibleRow Row) { FGlance->AddRowItems(Menu, Row); });
  FLogView->HeaderMenuItems.push_back([this](QMenu* Menu, int) { FGlance->AddHeaderItems(Menu); });
  FCommands->DurationsShown = [this] { return FGlance->DurationShown(); };
  FGlance->OnNotice = [this](const QString& strNotice) { ShowNotice(strNotice, true); };
  FGlance->OnFilter = [this](const QString& strRegEx) {
    FRows.SetRegExFilter(strRegEx);
    FRows.FilterMessages();
  };
  FReading = new TLogReading(FRows, FLogView, FViewModel, this);
  FLogView->HeaderMenuItems.push_back([this](QMenu* Menu, int) { FReading->AddHeaderItems(Menu); });
  FFiltering = new TLogFiltering(FRows, FLogView, this);
  FCommands->MenuItems.push_back([this](QMenu* Menu, TVisibleRow Row) { FFiltering->AddMenuItems(Menu, Row); });
  FFiltering->OnCaptureView = [this](TLogViewState& View) { CaptureWindowView(View); };
  FFiltering->OnApplyView = [this](const TLogViewState& View) { ApplyWindowView(View); };
  CreateTabs();
  CreateComparing();
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->addWidget(FTabs->TabBar());
    layout->addWidget(FFiltering->Field());
    layout->addWidget(FReading->ListAndDetails(), 1);
    layout->addWidget(FFinding->FindBar());
    layout->addWidget(stbStatusBar);
  }
}

// ---------------------------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------------------------

void TfrmDockableIDENotifications::actCaptureExecute(QObject*) { FLog.SetCapture(!FLog.Capture()); }

void TfrmDockableIDENotifications::actCaptureUpdate(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender)) a->setChecked(FLog.Capture());
}

void TfrmDockableIDENotifications::actClearExecute(QObject*) {
  // An opened file is read-only: Clear is the live log's.
  if (FTabs->Current() != 0) return;
  FLog.Clear();
  FLogView->Follow().RowsCleared();
  FollowChanged();
}

void TfrmDockableIDENotifications::actFilterExecute(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender)) FRows.ToggleCategory(TTrelIDENotification(a->data().toInt()));
  // While the filter field is shown the expression stays, applied to the rebuilt rows.
  bool rebuilt;
  if (FFiltering->FieldShown() && !FRows.Expression().Text().isEmpty()) {
    FRows.RecordsReplaced();
    rebuilt = FRows.Visible().VisibleCount() > 0;
  } else {
    rebuilt = FRows.RebuildRows().Valid();
  }
  // The last row of the rebuilt list is the last visible one. While paused the rebuilt list keeps
  // the user's place instead (the list's own doing).
  if (rebuilt && FLogView->Follow().Following()) FLogView->FocusRow(FRows.Visible().LastVisible());
}

void TfrmDockableIDENotifications::actFilterUpdate(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender))
    a->setChecked(FRows.MessageFilter().Contains(TTrelIDENotification(a->data().toInt())));
}

// ---------------------------------------------------------------------------------------------
// Settings and log file
// ---------------------------------------------------------------------------------------------

void TfrmDockableIDENotifications::LoadSettings() {
  const TLogSettings v = LoadLogSettings(FLogView->horizontalHeader()->minimumSectionSize(),
                                         TLogColumnWidths::DateColumnWidth(FLogView->font(), FLogView), &FSettingsFile);
  for (const QString& n : FSettingsFile.FNotices) ShowNotice(n);
  FLog.SetCapture(v.FCapture);
  FRows.SetMessageFilter(v.FMessageFilter);
  udLogRetention->setValue(v.FRetention);
  FLogView->Columns().SetWidth(0, v.FDateTimeWidth);
  FLogView->Columns().SetWidth(1, v.FMessageWidth);
  actKeepFilter->setChecked(v.FKeepFilter);
  FLogView->Follow().SetPaused(v.FPauseFollowing);
  FollowChanged();
  FRows.SetHiddenKinds(v.FHiddenKinds);
  FFinding->KindsChanged();
  FFinding->SetTimeMode(TLogTimeMode(v.FTimeDisplay));
  FGlance->ApplySettings(v);
  FReading->ApplySettings(v);
  FTabs->SetRecent(v.FRecentLogFiles);
  FSessionsMenu->SetSessionRules(v.FSessionRules);
  FComparing->SetIgnored(v.FCompareIgnore);
  FFiltering->ApplySettings(v);
}

void TfrmDockableIDENotifications::SaveSettings() {
  TLogSettings v;
  v.FCapture = FLog.Capture();
  v.FMessageFilter = FRows.MessageFilter();
  v.FRetention = udLogRetention->value();
  v.FDateTimeWidth = FLogView->Columns().Width(0);
  v.FMessageWidth = FLogView->Columns().Width(1);
  v.FKeepFilter = FLog.KeepFilter();
  v.FPauseFollowing = FLogView->Follow().PausedByUser();
  v.FHiddenKinds = FRows.HiddenKinds().Kinds();
  v.FTimeDisplay = int(FFinding->TimeMode());
  FGlance->StoreSettings(v);
  FReading->StoreSettings(v);
  v.FRecentLogFiles = FTabs->Recent();
  v.FSessionRules = FSessionsMenu->SessionRules();
  v.FCompareIgnore = FComparing->Ignored();
  FFiltering->StoreSettings(v);
  SaveLogSettings(v, &FSettingsFile);
}

void TfrmDockableIDENotifications::LoadLogFile() {
  FLogFileName = LogFilePath();
  if (FLogFileName.isEmpty()) {
    // No log kept: this session alone, in memory.
    FLog.Sessions().SetRecorded({TLogSessions::TSession{FStarted, QStringLiteral("0000000000000000"), 0, {}}});
    FLog.Sessions().SetRunning(QStringLiteral("0000000000000000"));
    return;
  }
  FTabs->SetLiveFile(FLogFileName);
  FComparing->SetLogFile(FLogFileName);
  FLogFile = std::make_unique<TLogFileKeeper>(FLogFileName);
  // The loader says how far it is; the host's splash screen shows it.
  std::function<void(const QString&)> progress;
  if (TComPtr<IOTASplashScreenServices> splash = SplashScreenServices())
    progress = [splash](const QString& strMessage) { splash->StatusMessage(strMessage); };
  // What the keeper must tell the user (a log that is not written over, the records kept in a
  // side file, a lock that cannot be used) shows in a line above the list, as well as on standard
  // error.
  FLogFile->OnNotice = [this](const QString& strNotice) { ShowNotice(strNotice); };
  const bool boolRead =
      LoadLogRecords(*FLogFile, FLog.Store(), udLogRetention->value(), TLiveLog::NowFunction, progress);
  // This life of the window in the sessions file, before the rows (and their pairs) are built.
  FSessionRecorder = std::make_unique<TLogSessionRecorder>(*FLogFile, FLog.Sessions());
  FSessionRecorder->OnNotice = [this](const QString& strNotice) { ShowNotice(strNotice); };
  FSessionRecorder->Begin(FStarted, FLog.Store());
  if (boolRead) actFilterExecute(nullptr);
  FSessionsMenu->SessionsChanged();
  QObject::connect(udLogRetention, &QSpinBox::valueChanged, this, [this] { RetentionChanged(); });
  FLogFile->DeliverNotices();
  // A crash loses no more than the last few seconds.
  FLogFile->StartBackgroundSaves(FLog.Store());
}

void TfrmDockableIDENotifications::ShowNotice(const QString& strNotice, bool boolPassing) {
  auto* label = findChild<QLabel*>(QString::fromLatin1("lblLogFileNotice"));
  if (!label) {
    label = new QLabel(this);
    label->setObjectName(QString::fromLatin1("lblLogFileNotice"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFrameShape(QFrame::StyledPanel);
    // Above the list, or above what holds it in the window's layout.
    QWidget* list = FLogView;
    while (list->parentWidget() && list->parentWidget() != this) list = list->parentWidget();
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout()))
      layout->insertWidget(std::max(0, layout->indexOf(list)), label);
  }
  // A passing notice gives way to what the line held before, on a timer of the line's own (gone
  // with the window, so that nothing of the module waits on the event loop once it is unloaded).
  auto* timer = label->findChild<QTimer*>();
  if (!timer) {
    timer = new QTimer(label);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, label, [label] {
      const QString before = label->property("trelNoticeBefore").toString();
      label->setText(before);
      label->setVisible(!before.isEmpty());
    });
  }
  if (boolPassing) {
    if (!timer->isActive()) label->setProperty("trelNoticeBefore", label->isHidden() ? QString() : label->text());
    label->setText(strNotice);
    label->show();
    timer->start(iPassingNoticeMs);
    return;
  }
  timer->stop();
  label->setText(strNotice);
  label->setToolTip(label->toolTip().isEmpty() ? strNotice : label->toolTip() + u'\n' + strNotice);
  label->show();
}

void TfrmDockableIDENotifications::RetentionChanged() {
  const qsizetype n = RecordsBeyondRetention(FLog.Store(), udLogRetention->value(), TLiveLog::NowFunction());
  lblRetentionDrops->setText(
      QString::fromLatin1("Next start drops %1 record%2").arg(TLogTexts::FormatCount(double(n)), n == 1 ? "" : "s"));
  lblRetentionDrops->setToolTip(
      QString::fromLatin1("%1 of the records in the log are older than %2 days: the next start drops them from the "
                          "log (keeping them in \"%3.expired\")")
          .arg(TLogTexts::FormatCount(double(n)))
          .arg(udLogRetention->value())
          .arg(QFileInfo(FLogFileName).fileName()));
  lblRetentionDrops->setVisible(n > 0);
}

void TfrmDockableIDENotifications::SaveLogFile() {
  if (!FLogFile) return;
  SaveLogRecords(*FLogFile, FLog.Store());
  if (FSessionRecorder) FSessionRecorder->End(TLiveLog::NowFunction());
}

void TfrmDockableIDENotifications::CreateTabs() {
  FSessionsMenu = new TLogSessionsMenu(FRows, FLogView, this);
  FLogView->HeaderMenuItems.push_back([this](QMenu* Menu, int) { FSessionsMenu->AddHeaderItems(Menu); });
  // The live log's sessions read again before the menu lists them: another instance's begun since.
  FSessionsMenu->OnRefresh = [this] {
    if (FTabs->Current() == 0 && FSessionRecorder && FSessionRecorder->Refresh()) FSessionsMenu->SessionsChanged();
  };
  FTabs = new TLogTabs(FLog, FLogView, this);
  FCommands->MenuItems.push_back([this](QMenu* Menu, TVisibleRow) { FTabs->AddMenuItems(Menu); });
  FTabs->FindState = [this] { return FFinding->FindState(); };
  FTabs->SetFindState = [this](const std::pair<QString, bool>& State) { FFinding->SetFindState(State); };
  FTabs->OnNotice = [this](const QString& strNotice) {
    // Nothing to say: what the tabs said last goes.
    auto* label = findChild<QLabel*>(QString::fromLatin1("lblLogFileNotice"));
    if (strNotice.isEmpty()) {
      if (label && !FTabsNotice.isEmpty() && label->text() == FTabsNotice) label->hide();
    } else {
      ShowNotice(strNotice);
    }
    FTabsNotice = strNotice;
  };
  FTabs->OnShown = [this] {
    // What the buttons say is of the log shown; Clear and Undo Clear are the live log's.
    FFinding->KindsChanged();
    FSessionsMenu->SessionsChanged();
    FFiltering->FiltersChanged();
    const bool live = FTabs->Current() == 0;
    actClear->setEnabled(live);
    if (auto* clearLog = findChild<QAction*>(QString::fromLatin1("actClearLog"))) clearLog->setEnabled(live);
  };
  FCommands->CanUndoClear = [this] { return FTabs->Current() == 0 && FLog.CanUndoClear(); };
  FFiltering->OnNamedFilters = [this](const TLogNamedFilters& Filters) { FTabs->ShareNamedFilters(Filters); };
  FFiltering->KeptNamedFilters = [this]() -> const TLogNamedFilters& { return FTabs->RowsOf(0).NamedFilters(); };
}

void TfrmDockableIDENotifications::CreateComparing() {
  FComparing = new TLogComparing(FRows, *FTabs, FLogView, this);
  FCommands->MenuItems.push_back([this](QMenu* Menu, TVisibleRow) { FComparing->AddMenuItems(Menu); });
  FComparing->OnNotice = [this](const QString& strNotice) { ShowNotice(strNotice); };
  FComparing->UnderLogLock = [this](const std::function<bool(QString&)>& Change, QString& strError) {
    if (!FLogFile) return Change(strError);
    return FLogFile->UnderLock(TLogSessionRecorder::iLockWaitMs, Change, strError);
  };
}
