/*
 * Builds a checkable tool button with a menu of sessions, and turns a pick into a time span handed
 * to the rows. The menu is filled afresh each time it opens; its items carry indexes into the
 * oldest-first list from Listed, which ShowSession reads again to find the span. An accepted pick
 * ends in SessionsChanged, which sets the button's pressed state and tooltip from what the rows
 * report. A separate toggle passes the session rules setting to the view's paint source.
 */
#include "TrelLogSessionsMenu.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include "TrelLogLook.h"
#include "TrelLogRows.h"
#include "TrelLogTexts.h"
#include "TrelLogView.h"

namespace {
// Three lines of a page with a rule across it, lime transparent: the log cut into sessions.
QImage SessionsBitmap() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(QRect(1, 1, 13, 13));
  p.setPen(QColor(128, 128, 128));
  for (int y : {4, 11}) p.drawLine(3, y, 12, y);
  p.fillRect(QRect(2, 7, 12, 2), QColor(211, 84, 0));
  p.end();
  return img;
}

QString Records(qsizetype n) {
  return QString::fromLatin1(n == 1 ? "%1 record" : "%1 records").arg(TLogTexts::FormatCount(double(n)));
}
}  // namespace

TLogSessionsMenu::TLogSessionsMenu(TLogRows& Rows, TLogView* View, QWidget* Form)
    : QObject(Form), FRows(Rows), FView(View) {
  actSessions = new QAction(QStringLiteral("Sessions"), Form);
  actSessions->setObjectName(QStringLiteral("actSessions"));
  actSessions->setIcon(TLogLook::PixelIcon(SessionsBitmap()));
  actSessions->setCheckable(true);
  mnuSessions = new QMenu(View);
  mnuSessions->setObjectName(QStringLiteral("mnuSessions"));
  QObject::connect(mnuSessions, &QMenu::aboutToShow, this, [this] { FillMenu(); });
  // A click on the pressed button shows every session; the next click the one shown before (at
  // first, the newest).
  QObject::connect(actSessions, &QAction::triggered, this, [this] {
    if (!FRows.SessionShown().All()) {
      // Saved before the rows go back to every session; ShowSession leaves FLastPicked alone when
      // it is given no index.
      FLastPicked = FRows.SessionShown();
      ShowSession(std::nullopt);
      return;
    }
    if (FLastPicked) {
      // The remembered span goes straight to the rows without an index, so it does not matter if
      // the list has grown since. SessionsChanged must then be called here.
      FRows.ShowSession(*FLastPicked);
      SessionsChanged();
      return;
    }
    // With nothing remembered, the last listed session is the newest. If none is listed,
    // SessionsChanged takes back the check mark that the click itself put on the action.
    const std::vector<TLogSessions::TListed> listed = Listed();
    if (!listed.empty()) ShowSession(int(listed.size()) - 1);
    else SessionsChanged();
  });
  actSessionRules = new QAction(QStringLiteral("Session Rules"), Form);
  actSessionRules->setObjectName(QStringLiteral("actSessionRules"));
  actSessionRules->setCheckable(true);
  QObject::connect(actSessionRules, &QAction::triggered, this, [this](bool boolOn) { SetSessionRules(boolOn); });
  SessionsChanged();
}

void TLogSessionsMenu::AddToolButtons(QToolBar* Bar) {
  auto* btn = new QToolButton(Bar);
  btn->setObjectName(QStringLiteral("tbtnSessions"));
  btn->setDefaultAction(actSessions);
  btn->setMenu(mnuSessions);
  btn->setPopupMode(QToolButton::MenuButtonPopup);
  btn->setIconSize(QSize(16, 16));
  Bar->addWidget(btn);
}

void TLogSessionsMenu::AddHeaderItems(QMenu* Menu) {
  actSessionRules->setChecked(SessionRules());
  Menu->addAction(actSessionRules);
}

std::vector<TLogSessions::TListed> TLogSessionsMenu::Listed() const {
  if (const TLogSessions* sessions = FRows.Sessions()) return sessions->List(FRows.MessageList());
  // A log without sessions of its own is one session.
  return TLogSessions().List(FRows.MessageList());
}

QString TLogSessionsMenu::ItemText(const TLogSessions::TListed& Session) {
  const QString start = TLogTexts::FormatDateTime(Session.FStart);
  QString end;
  if (Session.FRunning) {
    end = QStringLiteral("now");
  } else {
    end = TLogTexts::FormatDateTime(Session.FEnd);
    // The same day: the time alone ("hh:nn:ss.zzz", the last twelve characters).
    if (end.left(end.size() - 12) == start.left(start.size() - 12)) end = end.right(12);
    if (Session.FOpen) end += QStringLiteral(", not closed");
  }
  return QStringLiteral("%1 to %2 (%3)").arg(start, end, Records(Session.FRecords));
}

void TLogSessionsMenu::FillMenu() {
  // Runs before the shown span and the list are read, so that the items reflect whatever the
  // refresh changed.
  if (OnRefresh) OnRefresh();
  mnuSessions->clear();
  const TLogTimeSpan shown = FRows.SessionShown();
  QAction* all = mnuSessions->addAction(QStringLiteral("All Sessions"));
  all->setCheckable(true);
  all->setChecked(shown.All());
  QObject::connect(all, &QAction::triggered, this, [this] { ShowSession(std::nullopt); });
  mnuSessions->addSeparator();
  const std::vector<TLogSessions::TListed> listed = Listed();
  // Walks backwards to put the newest on top, while i stays the oldest-first index that
  // ShowSession expects: three sessions give items 2, 1, 0.
  for (int i = int(listed.size()) - 1; i >= 0; --i) {
    QAction* a = mnuSessions->addAction(ItemText(listed[size_t(i)]));
    a->setProperty("session", i);
    a->setCheckable(true);
    a->setChecked(!shown.All() && listed[size_t(i)].FSpan == shown);
    QObject::connect(a, &QAction::triggered, this, [this, i] { ShowSession(i); });
  }
}

void TLogSessionsMenu::ShowSession(std::optional<int> iListed) {
  TLogTimeSpan span;
  if (iListed) {
    const std::vector<TLogSessions::TListed> listed = Listed();
    // An index no longer in the list is ignored, leaving the rows, the button and FLastPicked as
    // they were.
    if (*iListed < 0 || size_t(*iListed) >= listed.size()) return;
    span = listed[size_t(*iListed)].FSpan;
    FLastPicked.reset();
  }
  // The list keeps the user's place through the rebuild, as for a category toggled.
  FRows.ShowSession(span);
  SessionsChanged();
}

void TLogSessionsMenu::SessionsChanged() {
  const TLogTimeSpan shown = FRows.SessionShown();
  actSessions->setChecked(!shown.All());
  QString hint = QStringLiteral("Sessions: all");
  if (!shown.All()) {
    // This text stays when no listed session has exactly the shown span.
    hint = QStringLiteral("Sessions: one shown");
    for (const TLogSessions::TListed& s : Listed())
      if (s.FSpan == shown) hint = QStringLiteral("Sessions: ") + ItemText(s);
  }
  actSessions->setToolTip(hint);
}

bool TLogSessionsMenu::SessionRules() const { return FView->PaintSource().SessionRules(); }

void TLogSessionsMenu::SetSessionRules(bool boolOn) {
  // setChecked does not emit triggered, so this does not call back into SetSessionRules.
  actSessionRules->setChecked(boolOn);
  FView->PaintSource().SetSessionRules(boolOn);
  FView->viewport()->update();
}
