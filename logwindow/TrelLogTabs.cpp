/*
 * Keeps several logs behind one set of rows, FShown, which the window's views listen to. Open
 * builds a file's store, sessions and rows and adds its tab; Show then swaps logs between FShown
 * and the tabs, and the live log's rows wait in the shown file's tab meanwhile. FCurrent tells
 * where each log is, so it changes only once the exchanges are done. The tab bar and FTabs share
 * their indexes, and the bar's signals are blocked while the code changes it, so that Show is not
 * entered halfway through.
 */
#include "TrelLogTabs.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QUrl>
#include <algorithm>

#include "TrelLiveLog.h"
#include "TrelLogNamedFilters.h"
#include "TrelLogReader.h"
#include "TrelLogRows.h"
#include "TrelLogSessions.h"
#include "TrelLogSessionsFile.h"
#include "TrelMsgNotificationList.h"

namespace {
constexpr int iRecentFiles = 10;

// A path as a menu item's text: an ampersand is not a mnemonic.
QString MenuText(QString strPath) { return strPath.replace(QLatin1Char('&'), QLatin1String("&&")); }

// The local files of a drag, if it brings any.
QStringList LocalFiles(const QMimeData* Data) {
  QStringList files;
  if (!Data || !Data->hasUrls()) return files;
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

// Filters with the switches Switches has for their names; one it lacks comes switched off.
TLogNamedFilters WithSwitchesOf(const TLogNamedFilters& Filters, const TLogNamedFilters& Switches) {
  // The names and their order come from Filters, the on and off from Switches: A and B, both on,
  // against switches that hold only A switched off, come out both off.
  std::vector<TLogNamedFilter> filters = Filters.Filters();
  for (TLogNamedFilter& f : filters) {
    const auto& own = Switches.Filters();
    const auto it = std::find_if(own.begin(), own.end(), [&](const TLogNamedFilter& o) { return o.FName == f.FName; });
    f.FOn = it != own.end() && it->FOn;
  }
  TLogNamedFilters named;
  named.SetFilters(filters);
  return named;
}
}  // namespace

TLogTabs::TLogTabs(TLiveLog& Live, TLogView* View, QWidget* Form)
    : QObject(Form), FLive(Live), FShown(Live.Rows()), FView(View), FForm(Form), FTabBar(new QTabBar(Form)) {
  // Tab 0 is the live log throughout and has no path, store or rows of its own, so loops over
  // files start at 1.
  FTabs.emplace_back();
  FTabs.back().FCaption = QStringLiteral("Live");
  FTabBar->setObjectName(QStringLiteral("tabLogs"));
  FTabBar->setDocumentMode(true);
  FTabBar->setExpanding(false);
  FTabBar->setTabsClosable(true);
  FTabBar->setElideMode(Qt::ElideMiddle);
  // Many tabs share the width, their names cut in the middle, rather than scrolling away.
  FTabBar->setUsesScrollButtons(false);
  FTabBar->addTab(QStringLiteral("Live"));
  // The live log's tab cannot be closed.
  FTabBar->setTabButton(0, QTabBar::RightSide, nullptr);
  // The style decides which side carries the close button, so both sides are cleared.
  FTabBar->setTabButton(0, QTabBar::LeftSide, nullptr);
  FTabBar->hide();
  FTabBar->installEventFilter(this);
  // Connected after the first tab is in, because adding a tab to an empty bar already changes its
  // current index.
  QObject::connect(FTabBar, &QTabBar::currentChanged, this, [this](int iTab) { Show(iTab); });
  QObject::connect(FTabBar, &QTabBar::tabCloseRequested, this, [this](int iTab) { Close(iTab); });

  actOpenLog = new QAction(QStringLiteral("Open Log File..."), Form);
  actOpenLog->setObjectName(QStringLiteral("actOpenLogFile"));
  QObject::connect(actOpenLog, &QAction::triggered, this, [this] { OpenWithDialog(); });
  actCloseTab = new QAction(QStringLiteral("Close Tab"), Form);
  actCloseTab->setObjectName(QStringLiteral("actCloseTab"));
  actCloseTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  actCloseTab->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Form->addAction(actCloseTab);
  QObject::connect(actCloseTab, &QAction::triggered, this, [this] { Close(FCurrent); });
  // A file dropped on the window opens as if picked.
  Form->setAcceptDrops(true);
  Form->installEventFilter(this);
}

TLogTabs::~TLogTabs() = default;

QString TLogTabs::Caption(int iTab) const {
  return iTab >= 0 && iTab < Count() ? FTabs[size_t(iTab)].FCaption : QString();
}

void TLogTabs::SetLiveFile(const QString& strFile) { FTabBar->setTabToolTip(0, strFile); }

void TLogTabs::SetRecent(const QStringList& Files) {
  FRecent.clear();
  // Keeps the given order; empty paths, repeats and whatever comes after the tenth are dropped.
  for (const QString& f : Files)
    if (!f.isEmpty() && !FRecent.contains(f) && FRecent.size() < iRecentFiles) FRecent << f;
}

void TLogTabs::Remember(const QString& strPath) {
  // Removed first, so that a file opened again moves to the front: A, B, C becomes C, A, B.
  FRecent.removeAll(strPath);
  FRecent.prepend(strPath);
  while (FRecent.size() > iRecentFiles) FRecent.removeLast();
}

void TLogTabs::AddMenuItems(QMenu* Menu) {
  Menu->addSeparator();
  Menu->addAction(actOpenLog);
  QMenu* recent = Menu->addMenu(QStringLiteral("Recent Log Files"));
  recent->setObjectName(QStringLiteral("mnuRecentLogFiles"));
  // The path is captured by value, since opening it reorders FRecent.
  for (const QString& path : FRecent)
    QObject::connect(recent->addAction(MenuText(path)), &QAction::triggered, this, [this, path] { Open(path); });
  recent->setEnabled(!FRecent.isEmpty());
}

bool TLogTabs::HandleKey(QKeyEvent* Event) {
  // The whole combination must match, so Ctrl+Shift+W is not taken. On the live tab the key is
  // taken too, though Close then does nothing.
  if (actCloseTab->shortcut() != QKeySequence(Event->keyCombination())) return false;
  actCloseTab->trigger();
  return true;
}

void TLogTabs::OpenWithDialog() {
  // Qt's own dialog, opened without blocking: the IDE keeps running while the user picks.
  auto* dlg = new QFileDialog(FForm, QStringLiteral("Open Log File"));
  dlg->setObjectName(QStringLiteral("dlgOpenLog"));
  // open() returns at once, so the dialog has to delete itself when it closes.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  dlg->setAcceptMode(QFileDialog::AcceptOpen);
  dlg->setFileMode(QFileDialog::ExistingFile);
  dlg->setNameFilters({QStringLiteral("Logs and exports (*.log *.csv *.jsonl)"), QStringLiteral("All files (*)")});
  if (!FRecent.isEmpty()) dlg->setDirectory(QFileInfo(FRecent.front()).absolutePath());
  QObject::connect(dlg, &QFileDialog::fileSelected, this, [this](const QString& strFile) { Open(strFile); });
  dlg->open();
}

QString TLogTabs::CaptionFor(const QString& strPath) const {
  const QString name = QFileInfo(strPath).fileName();
  auto used = [&](const QString& strCaption) {
    for (const TTab& t : FTabs)
      if (t.FCaption == strCaption) return true;
    return false;
  };
  if (!used(name)) return name;
  // Counts up to the first free number: a second "a.log" becomes "a.log (2)", a third "a.log (3)".
  // A number freed by a closed tab is given out again.
  for (int n = 2;; ++n)
    if (const QString c = QStringLiteral("%1 (%2)").arg(name).arg(n); !used(c)) return c;
}

bool TLogTabs::Open(const QString& strPath) {
  // Made absolute so that a relative and a full path to one file find the same tab.
  const QString path = QFileInfo(strPath).absoluteFilePath();
  for (int i = 1; i < Count(); ++i)
    if (FTabs[size_t(i)].FPath == path) {
      Show(i);
      return true;
    }
  // Built aside and added to FTabs only once the file is read, so a failed open leaves the tabs
  // and the recent files as they were.
  TTab tab;
  tab.FPath = path;
  tab.FCaption = CaptionFor(path);
  tab.FStore = std::make_unique<TMsgNotificationList>();
  tab.FSessions = std::make_unique<TLogSessions>();
  const TLogOpened opened = OpenLogFile(path, *tab.FStore);
  if (!opened.FOpened) {
    if (OnNotice) OnNotice(opened.FNotice);
    return false;
  }
  // Its sessions, when a file of its name lies beside it; else it is one session.
  std::vector<TLogSessions::TSession> recorded;
  QString why;
  const QString sessions = TLogSessionsFile::PathFor(path);
  // A sessions file that cannot be read does not stop the log from opening.
  if (TLogSessionsFile::Read(sessions, recorded, why)) tab.FSessions->SetRecorded(std::move(recorded));
  else if (OnNotice)
    OnNotice(QStringLiteral("the sessions file \"%1\" is not read: %2; \"%3\" is one session")
                 .arg(sessions, why, QFileInfo(path).fileName()));
  // Store and sessions are on the heap, so their addresses hold when the tab is moved into FTabs
  // and when FTabs grows.
  tab.FRows = std::make_unique<TLogRows>(*tab.FStore, nullptr, tab.FSessions.get());
  // An export's durations shown as it gives them.
  if (opened.FDurationsGiven) tab.FRows->Pairs().SetGivenDurations(opened.FDurations);
  tab.FRows->SetMessageFilter(FShown.MessageFilter());
  // Against an empty set of switches, each of the window's named filters starts switched off here.
  tab.FRows->SetNamedFilters(WithSwitchesOf(FShown.NamedFilters(), TLogNamedFilters()));
  tab.FRows->RebuildRows();
  FTabs.push_back(std::move(tab));
  {
    const QSignalBlocker quiet(FTabBar);
    const int at = FTabBar->addTab(FTabs.back().FCaption);
    FTabBar->setTabToolTip(at, path);
  }
  Remember(path);
  UpdateBar();
  // Comes after both FTabs and the bar have the new tab, as Show uses its index in both.
  Show(Count() - 1);
  // Nothing to say clears what an earlier open said.
  if (OnNotice) OnNotice(opened.FNotice);
  return true;
}

TLogRows& TLogTabs::RowsOf(int iTab) {
  // With file 2 shown, RowsOf(2) is FShown, RowsOf(0) is the rows object of tab 2, and RowsOf(1)
  // is tab 1's own.
  if (iTab == FCurrent) return FShown;
  // The live log's rows are kept by the tab shown while its file's are the window's.
  return *FTabs[size_t(iTab == 0 ? FCurrent : iTab)].FRows;
}

void TLogTabs::ShareNamedFilters(const TLogNamedFilters& Filters) {
  for (int i = 0; i < Count(); ++i) {
    if (i == FCurrent) continue;
    TLogRows& rows = RowsOf(i);
    const TLogNamedFilters named = WithSwitchesOf(Filters, rows.NamedFilters());
    // Rows whose filters would not change are left alone.
    if (named.Filters() != rows.NamedFilters().Filters()) rows.SetNamedFilters(named);
  }
}

void TLogTabs::Exchange(int iTab) {
  TTab& tab = FTabs[size_t(iTab)];
  // A swap, so a second call for the same tab undoes the first.
  FShown.ExchangeLog(*tab.FRows);
  // Capture goes on into the live log wherever its rows are now.
  FLive.SetLiveRows(&FShown.MessageList() == &FLive.Store() ? FShown : *tab.FRows);
}

void TLogTabs::Show(int iTab) {
  // Nothing to change, but the bar may have moved, so it is put back on the tab shown.
  if (iTab < 0 || iTab >= Count() || iTab == FCurrent) {
    const QSignalBlocker quiet(FTabBar);
    FTabBar->setCurrentIndex(FCurrent);
    return;
  }
  // What the tab left keeps for its return: its place, its find, whether it followed.
  TTab& from = FTabs[size_t(FCurrent)];
  // Read before the exchange, while the view still shows the log being left.
  from.FPlace = FView->PlaceNow();
  from.FFollow = FView->Follow();
  from.FLeft = true;
  if (FindState) from.FFind = FindState();
  // Also read before the exchange, which brings in the other log's own filter and folding.
  const TTrelIDENotifications shown = FShown.MessageFilter();
  const bool boolFolded = FShown.Visible().Folded();
  // The live log passes through FShown between two files. From tab 2 to tab 1, the first exchange
  // returns file 2 to its tab and the second brings in file 1, leaving the live rows in tab 1.
  // Without the first, file 2's rows would end up in tab 1.
  if (FCurrent != 0) Exchange(FCurrent);
  if (iTab != 0) Exchange(iTab);
  FCurrent = iTab;
  // The window's own: the categories shown and Fold Repeats, on every log shown.
  if (FShown.MessageFilter() != shown) {
    FShown.SetMessageFilter(shown);
    FShown.RecordsReplaced();
  }
  if (FShown.Visible().Folded() != boolFolded) FShown.SetFoldRepeats(boolFolded);
  TTab& to = FTabs[size_t(iTab)];
  if (SetFindState) SetFindState(to.FFind);
  // A log shown for the first time, or left following, shows its newest row.
  FView->Follow() = to.FLeft ? to.FFollow : TLogFollow();
  if (FView->Follow().Following()) {
    FView->PauseFollowing(false);
  } else {
    FView->PutPlace(to.FPlace);
    if (FView->OnFollowChanged) FView->OnFollowChanged();
  }
  {
    // Needed when Show was called by code such as Open, where the bar has not moved yet.
    const QSignalBlocker quiet(FTabBar);
    FTabBar->setCurrentIndex(iTab);
  }
  if (OnShown) OnShown();
}

void TLogTabs::Close(int iTab) {
  if (iTab <= 0 || iTab >= Count()) return;
  // Must come before the erase: while a file is shown, its tab holds the live log's rows, and
  // erasing it then would destroy them.
  if (FCurrent == iTab) Show(iTab - 1);
  {
    // Removing a tab can change the bar's current index while FTabs still has the old numbering,
    // so the signal must not reach Show.
    const QSignalBlocker quiet(FTabBar);
    FTabBar->removeTab(iTab);
  }
  // Its records go with it.
  FTabs.erase(FTabs.begin() + iTab);
  // The tabs after the closed one move down by one: with tab 3 shown, closing tab 1 makes it tab
  // 2.
  if (FCurrent > iTab) --FCurrent;
  {
    const QSignalBlocker quiet(FTabBar);
    FTabBar->setCurrentIndex(FCurrent);
  }
  UpdateBar();
  if (OnShown) OnShown();
}

void TLogTabs::CloseAll() {
  // The live log comes back first, so the closes that follow, from the last tab down, need no
  // exchange.
  Show(0);
  while (Count() > 1) Close(Count() - 1);
}

void TLogTabs::UpdateBar() { FTabBar->setVisible(Count() > 1); }

bool TLogTabs::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTabBar && Event->type() == QEvent::MouseButtonRelease) {
    auto* e = static_cast<QMouseEvent*>(Event);
    if (e->button() == Qt::MiddleButton) {
      // A click beside the tabs gives -1, which Close ignores.
      Close(FTabBar->tabAt(e->position().toPoint()));
      return true;
    }
  }
  if (Watched == FForm && (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove)) {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
    auto* e = static_cast<QDragMoveEvent*>(Event);
    if (!LocalFiles(e->mimeData()).isEmpty()) {
      e->acceptProposedAction();
      return true;
    }
  }
  if (Watched == FForm && Event->type() == QEvent::Drop) {
    auto* e = static_cast<QDropEvent*>(Event);
    const QStringList files = LocalFiles(e->mimeData());
    if (!files.isEmpty()) {
      e->acceptProposedAction();
      // One file that fails does not stop the rest; the last that opens is the one left shown.
      for (const QString& f : files) Open(f);
      return true;
    }
  }
  return QObject::eventFilter(Watched, Event);
}
