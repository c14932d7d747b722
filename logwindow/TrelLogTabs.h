// Other logs beside the live one, in the window: "Open Log File..." (the context menu; the last ten
// files opened offered again under it) opens a log read-only in a tab of its own, as does a file
// dropped on the window. The tab bar shows only once a file is open: "Live" first, then each file
// by its name (" (2)", " (3)"... where one would repeat another), its full path in its tooltip;
// Ctrl+W or a middle click closes one (never "Live"). Each opened log is a store, its rows and its
// sessions (those of a ".sessions" file of its name beside it, or one session), with no capture,
// clock or keeper; closing its tab frees them. The window's list, find, summary and status act on
// the tab shown: its log is exchanged into the rows the window's views listen to
// (TLogRows::ExchangeLog), while capture goes on into the live log wherever its rows are kept.
// What each tab keeps of its own beside its rows (its expression, named filters' switches, hidden
// kinds, bookmarks, session picked) is its place in the list and its find; the categories shown,
// the named filters themselves and Fold Repeats are the window's, put on each log as it is shown.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TrelLogView.h"

class QAction;
class QKeyEvent;
class QMenu;
class QTabBar;
class TLiveLog;
class TLogNamedFilters;
class TLogRows;
class TLogSessions;
class TMsgNotificationList;

class TLogTabs : public QObject {
 public:
  // The tab bar and the actions are children of Form, which takes the files dropped on it.
  TLogTabs(TLiveLog& Live, TLogView* View, QWidget* Form);
  // The window shows the live log again (CloseAll) before its list goes.
  ~TLogTabs() override;

  // The tab bar, for the window to put above the list (hidden while only the live log is there).
  QTabBar* TabBar() const { return FTabBar; }
  // The context menu's items: "Open Log File..." and the files opened last.
  void AddMenuItems(QMenu* Menu);
  // A key pressed in the list: Ctrl+W closes the tab shown (true: taken).
  bool HandleKey(QKeyEvent* Event);

  // Opens the file at Path in a tab of its own and shows it; one already open is shown. False
  // when no tab opens (OnNotice says why). Lines left out are told to OnNotice too.
  bool Open(const QString& strPath);
  // Asks for a file (the dialog "dlgOpenLog") and opens it.
  void OpenWithDialog();
  int Count() const { return int(FTabs.size()); }
  int Current() const { return FCurrent; }
  QString Caption(int iTab) const;
  // Shows tab iTab; closes it (not the live log's, tab 0).
  void Show(int iTab);
  void Close(int iTab);
  // The live log shown again, and every other tab closed: as the window goes.
  void CloseAll();

  // The files opened last, newest first, at most ten: kept with the settings.
  const QStringList& Recent() const { return FRecent; }
  void SetRecent(const QStringList& Files);
  // The live log's file, the tooltip of its tab.
  void SetLiveFile(const QString& strFile);

  // The rows of tab iTab, wherever they are kept now (the window's while it is shown).
  TLogRows& RowsOf(int iTab);
  // The named filters are the window's, their switches each tab's: the filters of the tab shown
  // put on every other tab, each keeping its switches (one it lacks comes switched off).
  void ShareNamedFilters(const TLogNamedFilters& Filters);

  // What the user must hear (a file that is no log, lines left out), in the window's notice line.
  std::function<void(const QString&)> OnNotice;
  // The tab shown changed: the window's buttons say what its log holds.
  std::function<void()> OnShown;
  // Each tab's find (the window's find bar), handed over as the tab changes.
  std::function<std::pair<QString, bool>()> FindState;
  std::function<void(const std::pair<QString, bool>&)> SetFindState;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct TTab {
    QString FPath;
    QString FCaption;
    // A file's log; the live log's tab (0) has none of its own.
    std::unique_ptr<TMsgNotificationList> FStore;
    std::unique_ptr<TLogSessions> FSessions;
    // The file's rows while another tab is shown; while this one is shown, the live log's.
    std::unique_ptr<TLogRows> FRows;
    // Where it was left: its place in the list, whether the list followed, its find.
    TLogView::TPlace FPlace;
    TLogFollow FFollow;
    bool FLeft = false;
    std::pair<QString, bool> FFind;
  };
  // The tab's log into the window's rows (or back out of them).
  void Exchange(int iTab);
  void Remember(const QString& strPath);
  QString CaptionFor(const QString& strPath) const;
  void UpdateBar();

  TLiveLog& FLive;
  TLogRows& FShown;  // the rows the window's views listen to
  TLogView* FView;
  QWidget* FForm;
  QTabBar* FTabBar;
  QAction* actOpenLog;
  QAction* actCloseTab;
  std::vector<TTab> FTabs;
  int FCurrent = 0;
  QStringList FRecent;
};
