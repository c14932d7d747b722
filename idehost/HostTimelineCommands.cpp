// The user's commands and the expectation for seeing a session at a glance: the timeline printed as
// drawn, a click on it, a zoom as the wheel would, a fit as a double-click would, and a time range
// kept by rows as a Shift+drag and "Show Only This Time Range" would.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QWheelEvent>
#include <cmath>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// The names the plug-in gives the pane and the action, and what the pane publishes of its last
// paint: its lanes ("LANE\tN", top to bottom) and its time axis's extent.
const char* const strPane = "pnlTimeline";
const char* const strShowOnly = "actShowOnlyTimeRange";
// The wheel zooms by 2 every four notches.
constexpr double dWheelPerDoubling = 480.0;

QWidget* Pane(const TWindowProbe& probe) {
  auto* pane = probe.Form()->findChild<QWidget*>(QLatin1String(strPane));
  if (!pane) ScriptFail(QStringLiteral("the plug-in's window has no timeline"));
  return pane;
}

// The pane, drawn as it is now; a script error while it is hidden.
QWidget* ShownPane(const TWindowProbe& probe) {
  QWidget* pane = Pane(probe);
  if (pane->isHidden()) ScriptFail(QStringLiteral("the timeline is hidden (click \"Timeline\" shows it)"));
  return pane;
}

// Each lane the pane draws, from the top, with its count; none while it is hidden.
QList<std::pair<QString, QString>> Lanes(QWidget* pane) {
  QList<std::pair<QString, QString>> out;
  if (pane->isHidden()) return out;
  // Drawn now, at its size: what it publishes is what it drew.
  (void)pane->grab();
  for (const QString& l : pane->property("timelineLanes").toStringList()) {
    const qsizetype tab = l.indexOf(u'\t');
    out.append({l.left(tab), l.mid(tab + 1)});
  }
  return out;
}

double ParseNumber(const TWord& w, const QString& strWhat) {
  bool ok = false;
  const double v = w.FText.toDouble(&ok);
  if (!ok || !std::isfinite(v))
    ScriptFail(QStringLiteral("expected a number for %1, got %2").arg(strWhat, Quoted(w.FText)));
  return v;
}

double ParseFraction(const TWord& w) {
  const double f = ParseNumber(w, QStringLiteral("FRACTION"));
  if (f < 0 || f > 1) ScriptFail(QStringLiteral("expected FRACTION from 0 to 1, got %1").arg(w.FText));
  return f;
}

// The point at a fraction of the time axis, half way down its lanes.
QPoint AxisPoint(QWidget* pane, double dFraction) {
  (void)pane->grab();
  const QRect axis = pane->property("axisRect").toRect();
  if (axis.isEmpty()) ScriptFail(QStringLiteral("the timeline has drawn no time axis"));
  return QPoint(axis.left() + int(std::lround(dFraction * (axis.width() - 1))), axis.top() + axis.height() / 2);
}
}  // namespace

void RegisterTimelineCommands() {
  using G = TCommandGroup;
  AddCommand("timeline", "timeline",
             "prints the timeline as drawn, one line a lane from top to bottom: `timeline: LANE`, a tab, `N` (LANE a "
             "category's display name, or Durations; N the records, or the pairs, in the timeline's view); nothing "
             "while it is hidden",
             G::User, 0, 0, [](TScriptRunner& r, const TWords&) {
               TWindowProbe::SubmitRows(r.Host());
               QStringList out;
               for (const auto& [lane, n] : Lanes(Pane(TWindowProbe(r.Host()))))
                 out << QStringLiteral("timeline: %1\t%2").arg(lane, n);
               if (!out.isEmpty()) r.Out(out.join(QLatin1Char('\n')));
             });
  AddCommand("timeline-click", "timeline-click FRACTION",
             "clicks the timeline at FRACTION (0 to 1) of its time axis's width: the visible row nearest in time is "
             "selected and scrolled into view (following pauses, as picking an older row does)",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               const double f = ParseFraction(w[1]);
               TWindowProbe::SubmitRows(r.Host());
               QWidget* pane = ShownPane(TWindowProbe(r.Host()));
               const QPoint at = AxisPoint(pane, f);
               for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 QMouseEvent e(t, QPointF(at), QPointF(pane->mapToGlobal(at)), Qt::LeftButton,
                               t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                 QApplication::sendEvent(pane, &e);
               }
               QApplication::processEvents();
             });
  AddCommand("timeline-zoom", "timeline-zoom FACTOR FRACTION",
             "zooms the timeline by FACTOR (2 shows half the time, 0.5 twice) around FRACTION (0 to 1) of its axis, "
             "as the wheel would (four notches double it)",
             G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
               const double factor = ParseNumber(w[1], QStringLiteral("FACTOR"));
               if (!(factor > 0)) ScriptFail(QStringLiteral("expected FACTOR above 0, got %1").arg(w[1].FText));
               const double f = ParseFraction(w[2]);
               TWindowProbe::SubmitRows(r.Host());
               QWidget* pane = ShownPane(TWindowProbe(r.Host()));
               const QPoint at = AxisPoint(pane, f);
               const int delta = int(std::lround(std::log2(factor) * dWheelPerDoubling));
               QWheelEvent e(QPointF(at), QPointF(pane->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
               QApplication::sendEvent(pane, &e);
               QApplication::processEvents();
             });
  AddCommand("timeline-fit", "timeline-fit", "fits every visible row into the timeline, as a double-click on it would",
             G::User, 0, 0, [](TScriptRunner& r, const TWords&) {
               TWindowProbe::SubmitRows(r.Host());
               QWidget* pane = ShownPane(TWindowProbe(r.Host()));
               // Home fits as a double-click does, without the click that goes before a double-click.
               QKeyEvent press(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
               QApplication::sendEvent(pane, &press);
               QApplication::processEvents();
             });
  AddCommand("time-range", "time-range N M",
             "keeps only the rows whose time lies from the N-th to the M-th row that is not hidden (both included; "
             "negative from the end), as a Shift+drag across them on the timeline and \"Show Only This Time Range\" "
             "would; whether the timeline is shown or not",
             G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
               TWindowProbe::SubmitRows(r.Host());
               const TWindowProbe probe(r.Host());
               QVariantList rows;
               for (size_t i = 1; i <= 2; ++i) {
                 const int row = probe.VisibleRow(ParseInteger(w[i], QStringLiteral("the row")));
                 if (row < 0) ScriptFail(QStringLiteral("the list has no row %1").arg(w[i].FText));
                 rows << row;
               }
               auto* act = probe.Form()->findChild<QAction*>(QLatin1String(strShowOnly));
               if (!act) ScriptFail(QStringLiteral("the plug-in's window has no \"Show Only This Time Range\""));
               act->setProperty("timeRangeRows", rows);
               act->trigger();
               QApplication::processEvents();
             });

  AddCommand("timeline", "expect timeline LANE N", "`timeline` would print LANE with N", G::Expectation, 2, 3,
             [](TScriptRunner& r, const TWords& w) {
               TWindowProbe::SubmitRows(r.Host());
               QWidget* pane = Pane(TWindowProbe(r.Host()));
               const QString what = QStringLiteral("timeline %1").arg(Quoted(w[2].FText));
               QString shown;
               Matches(w, 3, QString(), &shown);
               if (pane->isHidden())
                 ExpectFail(what, shown, QStringLiteral("the timeline hidden (\"Timeline\" shows it)"));
               QStringList drawn;
               for (const auto& [lane, n] : Lanes(pane)) {
                 if (lane == w[2].FText) {
                   if (!Matches(w, 3, n, &shown)) ExpectFail(what, shown, n);
                   return;
                 }
                 drawn << Quoted(lane);
               }
               ExpectFail(what, shown,
                          QStringLiteral("no such lane: the timeline draws %1")
                              .arg(drawn.isEmpty() ? QStringLiteral("none") : drawn.join(QStringLiteral(", "))));
             });
}
