// Seeing one session whole, in the window: the "Sessions" tool button (pressed while a session is
// picked; its menu lists "All Sessions", then each session of the log shown, newest first, with its
// start, end and records) and the header's "Session Rules" (a rule above the first row of each
// session). The sessions are the log's (TLogSessions, beside its rows); picking one is a stage of
// the rows (TLogRows::ShowSession).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "TrelLogSessions.h"

class QAction;
class QMenu;
class QToolBar;
class TLogRows;
class TLogView;

class TLogSessionsMenu : public QObject {
 public:
  // The actions are children of Form.
  TLogSessionsMenu(TLogRows& Rows, TLogView* View, QWidget* Form);

  // The "Sessions" button, placed by the window after Fold Repeats; the header's item.
  void AddToolButtons(QToolBar* Bar);
  void AddHeaderItems(QMenu* Menu);

  // The sessions of the log shown as the menu lists them, oldest first; before it lists them the
  // window may read them again (another instance's begun since: OnRefresh).
  std::vector<TLogSessions::TListed> Listed() const;
  std::function<void()> OnRefresh;
  // Shows only the iListed-th of them (oldest first), or every one (none).
  void ShowSession(std::optional<int> iListed);
  // The log shown changed (another tab, or its sessions were read again): the button says so.
  void SessionsChanged();

  bool SessionRules() const;
  void SetSessionRules(bool boolOn);

  // A session as the menu's item reads: "START to END (N records)".
  static QString ItemText(const TLogSessions::TListed& Session);

 private:
  void FillMenu();

  TLogRows& FRows;
  TLogView* FView;
  QAction* actSessions;
  QAction* actSessionRules;
  QMenu* mnuSessions;
  std::optional<TLogTimeSpan> FLastPicked;  // what a click on the released button shows again
};
