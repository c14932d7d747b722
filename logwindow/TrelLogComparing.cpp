/*
 * Compares what the log list shows with a baseline, the session before it or another log file, and
 * leads from a line of the comparison back to its row. CompareWith has MakeSides build side A, the
 * reference, and side B, the list as shown, and hands both to one comparison window that is kept
 * and reused. The window calls back for a repeated comparison, which runs MakeSides again, and for
 * a jump, which GoTo answers. What goes wrong while setting a baseline or comparing is told
 * through Notice.
 */
#include "TrelLogComparing.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>

#include "TrelLogBaseline.h"
#include "TrelLogKinds.h"
#include "TrelLogNamedFilters.h"
#include "TrelLogReader.h"
#include "TrelLogRows.h"
#include "TrelLogSessions.h"
#include "TrelLogTabs.h"
#include "TrelLogView.h"
#include "TrelMsgNotificationList.h"

namespace {
QString L1(const char* p) { return QString::fromLatin1(p); }

// The records of the visible rows (those Fold Repeats folds included), within Span.
std::vector<int32_t> VisibleRecords(const TLogRows& Rows, const TLogTimeSpan& Span = {}) {
  // Walks the matched rows and not the visible ones, which is how folded records get in. A default
  // span holds everything, and then the dates are not read.
  std::vector<int32_t> records;
  const TLogVisibleRows& v = Rows.Visible();
  const int count = v.MatchedCount();
  records.reserve(size_t(count));
  for (int m = 0; m < count; ++m) {
    const TRecordIndex r = v.RecordOf(TMatchedRow(m));
    if (Span.All() || Span.Holds(Rows.MessageList().DateTime(r))) records.push_back(r.Value());
  }
  return records;
}

// The records of Store within Span that Rows' categories, hidden kinds, named filters and
// expression leave, as they would leave them as rows.
std::vector<int32_t> FilteredRecords(const TMsgNotificationList& Store, const TLogRows& Rows,
                                     const TLogTimeSpan& Span = {}) {
  // Unlike VisibleRecords this does not need the records to be rows: it puts the list's filters to
  // a store directly, be it an earlier session or a file just read. A filter added to the list has
  // to be added here too, or the two sides are no longer chosen alike.
  std::vector<int32_t> records;
  const bool expression = Rows.Expression().IsFiltering();
  for (qsizetype i = 0; i < Store.Count(); ++i) {
    const TRecordIndex r{int32_t(i)};
    // A record has to pass all the tests. The category comes first and the expression last, so
    // that text is matched for as few records as possible.
    if (!Rows.MessageFilter().Contains(Store.NotificationType(r))) continue;
    if (!Span.All() && !Span.Holds(Store.DateTime(r))) continue;
    if (!Rows.HiddenKinds().IsEmpty() && Rows.HiddenKinds().HidesRecord(Store, r)) continue;
    if (Rows.NamedFilters().AnyOn() && !Rows.NamedFilters().Leaves(Store.Message(r))) continue;
    if (expression && !Rows.Expression().Matches(Store.Message(r))) continue;
    records.push_back(int32_t(i));
  }
  return records;
}
}  // namespace

TLogComparing::TLogComparing(TLogRows& Shown, TLogTabs& Tabs, TLogView* View, QWidget* Form)
    : QObject(Form), FShown(Shown), FTabs(Tabs), FView(View), FForm(Form) {
  // The actions are not kept in members: the form owns them, and AddMenuItems finds them again by
  // object name.
  auto add = [&](const char* name, const char* text, auto&& run) {
    auto* a = new QAction(L1(text), Form);
    a->setObjectName(L1(name));
    connect(a, &QAction::triggered, this, run);
  };
  add("actSetBaseline", "Set as Baseline", [this] { SetBaseline(); });
  add("actCompareBaseline", "Compare with Baseline", [this] { CompareWith(TWith::Baseline); });
  add("actComparePrevious", "Compare with Previous Session", [this] { CompareWith(TWith::Previous); });
  add("actCompareLogFile", "Compare with Log File...", [this] {
    auto* dlg = new QFileDialog(FForm, L1("Compare with Log File"));
    dlg->setObjectName(L1("dlgCompareLog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setNameFilter(L1("Logs and exports (*.log *.csv *.jsonl *.baseline);;All files (*)"));
    // Emitted when a file is accepted; a cancelled dialog starts no comparison.
    connect(dlg, &QFileDialog::fileSelected, this, [this](const QString& f) { CompareWith(TWith::File, f); });
    dlg->open();
  });
}

void TLogComparing::AddMenuItems(QMenu* Menu) {
  Menu->addSeparator();
  // These names must match those given in the constructor, as an action not found is left out
  // without notice. Their order here is the order in the menu.
  for (const char* name : {"actSetBaseline", "actCompareBaseline", "actComparePrevious", "actCompareLogFile"})
    if (auto* a = FForm->findChild<QAction*>(L1(name), Qt::FindDirectChildrenOnly)) Menu->addAction(a);
}

// Kept here as well as passed on, so that a window created later starts with the same names.
void TLogComparing::SetIgnored(const QStringList& Names) {
  FIgnored = Names;
  if (FWindow) FWindow->SetIgnored(Names);
}

void TLogComparing::Notice(const QString& strText) const {
  if (OnNotice) OnNotice(strText);
}

void TLogComparing::SetBaseline() {
  // The baseline's path is derived from the log's own, so without a log file there is nowhere to
  // write it.
  if (FLogFile.isEmpty()) return Notice(L1("The baseline is not set: the live log has no file"));
  const QString path = TLogBaseline::PathFor(FLogFile);
  const std::vector<int32_t> records = VisibleRecords(FShown);
  const TMsgNotificationList& store = FShown.MessageList();
  // The reason for a failure comes back in strError, the same way for the write alone and for one
  // run through UnderLogLock.
  auto write = [&](QString& strError) { return TLogBaseline::Write(path, store, records, strError); };
  QString why;
  // With UnderLogLock set, the write runs through it; otherwise it runs directly. Path and reason
  // go in with one arg call, so a "%2" within the path is not taken for a place marker.
  if (!(UnderLogLock ? UnderLogLock(write, why) : write(why)))
    Notice(QString::fromLatin1("The baseline \"%1\" is not set: %2").arg(path, why));
}

// On false strWhy tells the reason, and the sides must not be used, although OriginB is already
// filled. An origin's tab of -1 means that the side's records are not rows of an open tab.
bool TLogComparing::MakeSides(TWith eWith, const QString& strFile, TLogCompareSide& A,
                              TLogComparisonWindow::TOrigin& OriginA, TLogCompareSide& B,
                              TLogComparisonWindow::TOrigin& OriginB, QString& strWhy) const {
  const TMsgNotificationList& store = FShown.MessageList();
  const int tab = FTabs.Current();
  const QString caption = FTabs.Caption(tab);
  OriginB = {tab, caption};
  if (eWith == TWith::Previous) {
    // Stands in for a tab without sessions and has to live as long as the reference to it.
    TLogSessions none;
    const TLogSessions& sessions = FShown.Sessions() ? *FShown.Sessions() : none;
    const std::vector<TLogSessions::TListed> listed = sessions.List(store);
    // B the session shown, the newest while all are shown; A the one before it.
    int at = int(listed.size()) - 1;
    if (!FShown.SessionShown().All())
      for (int i = 0; i < int(listed.size()); ++i)
        if (listed[size_t(i)].FSpan == FShown.SessionShown()) at = i;
    // Covers an empty list, where at is -1, and the first session, where it is 0.
    if (at < 1) {
      strWhy = L1("There is no session before the one shown to compare with");
      return false;
    }
    const TLogTimeSpan spanB = listed[size_t(at)].FSpan, spanA = listed[size_t(at - 1)].FSpan;
    B = TLogCompareSide::FromRecords(store, VisibleRecords(FShown, spanB),
                                     QString::fromLatin1("%1, session %2").arg(caption).arg(at));
    // The earlier session may not be among the rows while a single session is shown, so its
    // records are filtered from the store.
    A = TLogCompareSide::FromRecords(store, FilteredRecords(store, FShown, spanA),
                                     QString::fromLatin1("%1, session %2").arg(caption).arg(at - 1));
    OriginA = {tab, caption};
    return true;
  }
  B = TLogCompareSide::FromRecords(store, VisibleRecords(FShown), caption);
  // Gone when this method returns, while side A lives on in the window, so A must not refer to it.
  TMsgNotificationList other;
  if (eWith == TWith::Baseline) {
    const QString path = TLogBaseline::PathFor(FLogFile);
    if (FLogFile.isEmpty() || !TLogBaseline::Read(path, other, strWhy)) {
      strWhy = QString::fromLatin1("There is no baseline to compare with: %1").arg(strWhy);
      return false;
    }
    // The baseline was written from the rows visible at that time, so it is taken whole; the
    // filters now set are not applied to it.
    std::vector<int32_t> all(size_t(other.Count()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int32_t(i);
    A = TLogCompareSide::FromRecords(other, all, QFileInfo(path).fileName());
    OriginA = {-1, L1("the baseline")};
    return true;
  }
  const TLogOpened opened = OpenLogFile(strFile, other);
  if (!opened.FOpened) {
    strWhy = opened.FNotice;
    return false;
  }
  const QString name = QFileInfo(strFile).fileName();
  // The file goes through the list's present filters, so that a message hidden on side B does not
  // turn up as a difference from side A.
  A = TLogCompareSide::FromRecords(other, FilteredRecords(other, FShown), name);
  // Its records are rows only where the file is open in a tab (its full path in the tab's
  // tooltip): there the same reading gives them the same numbers.
  OriginA = {-1, name};
  const QString path = QFileInfo(strFile).absoluteFilePath();
  // Tab 0 is left out of the search; if several tabs have this path, the last one is taken.
  for (int i = 1; i < FTabs.Count(); ++i)
    if (FTabs.TabBar()->tabToolTip(i) == path) OriginA.FTab = i;
  return true;
}

// Both sides are built before the window is touched, so a failed comparison leaves the one on
// display as it was.
bool TLogComparing::CompareWith(TWith eWith, const QString& strFile) {
  TLogCompareSide a, b;
  TLogComparisonWindow::TOrigin originA, originB;
  QString why;
  if (!MakeSides(eWith, strFile, a, originA, b, originB, why)) {
    Notice(why);
    return false;
  }
  if (!FWindow) {
    FWindow = new TLogComparisonWindow(FForm);
    FWindow->SetIgnored(FIgnored);
    // Names changed in the window come back here, which keeps FIgnored in step with it.
    FWindow->OnIgnoredChanged = [this](const QStringList& Names) { FIgnored = Names; };
    FWindow->OnGoTo = [this](int iTab, int32_t iRecord, const QString& strMessage) {
      return GoTo(iTab, iRecord, strMessage);
    };
  }
  // Set anew for each comparison and holding copies, since it runs after this call has returned.
  // It repeats the kind and the file, but takes the tab, the filters and the rows as they are at
  // that time.
  FWindow->OnCompareAgain = [this, eWith, strFile](TLogCompareSide& A, TLogComparisonWindow::TOrigin& OriginA,
                                                   TLogCompareSide& B, TLogComparisonWindow::TOrigin& OriginB,
                                                   QString& strWhy) {
    return MakeSides(eWith, strFile, A, OriginA, B, OriginB, strWhy);
  };
  FWindow->Show(std::move(a), originA, std::move(b), originB);
  return true;
}

bool TLogComparing::GoTo(int iTab, int32_t iRecord, const QString& strMessage) {
  if (iTab >= FTabs.Count()) return false;
  // Comes before the rows are read: the record number belongs to this tab, and FShown has to hold
  // its log by then.
  FTabs.Show(iTab);
  // The record is the line's only while the log still holds it (a Clear reuses the numbers).
  const TMsgNotificationList& store = FShown.MessageList();
  if (iRecord >= store.Count() || !(store.Message(TRecordIndex(iRecord)) == strMessage)) return false;
  const TVisibleRow row = FShown.Visible().VisibleOf(TRecordIndex(iRecord));
  // A record that the filters hide has no row to go to. The result is false, though the tab has
  // been switched.
  if (!row.Valid()) return false;
  FView->GoToRow(row);
  FForm->activateWindow();
  return true;
}
