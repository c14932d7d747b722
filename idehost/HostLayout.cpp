/*
 * Saves and restores the window's geometry and dock state through QSettings and shares the
 * window's height among its docks. The constructor installs the event filter, so the bottom docks
 * are rescaled as the height changes, whether Restore() or Arrange() set their sizes.
 */
#include "HostLayout.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QResizeEvent>
#include <QSettings>

namespace {
QSettings Kept() { return QSettings(QStringLiteral("idehost"), QStringLiteral("idehost")); }
}  // namespace

THostLayout::THostLayout(QMainWindow* Window) : QObject(Window), FWindow(Window) { Window->installEventFilter(this); }

bool THostLayout::Restore() {
  QSettings s = Kept();
  const QByteArray geometry = s.value(QStringLiteral("Window/Geometry")).toByteArray();
  const QByteArray state = s.value(QStringLiteral("Window/State")).toByteArray();
  // Either value alone is enough to restore from and to return true.
  if (geometry.isEmpty() && state.isEmpty()) return false;
  if (!geometry.isEmpty()) FWindow->restoreGeometry(geometry);
  if (!state.isEmpty()) FWindow->restoreState(state);
  return true;
}

void THostLayout::Arrange(QWidget* LogForm) {
  auto* dock = LogForm ? qobject_cast<QDockWidget*>(LogForm->parentWidget()) : nullptr;
  // The property marks a dock already sized, so that a later call leaves its size alone.
  if (!dock || dock->property("sized").toBool()) return;
  // In a window 800 high the dock asks for 440.
  FWindow->resizeDocks({dock}, {FWindow->height() * 11 / 20}, Qt::Vertical);
  if (auto* console = FWindow->findChild<QDockWidget*>(QStringLiteral("ConsoleDock")))
    FWindow->resizeDocks({console}, {FWindow->width() * 9 / 20}, Qt::Horizontal);
  dock->setProperty("sized", true);
}

void THostLayout::Save() const {
  QSettings s = Kept();
  s.setValue(QStringLiteral("Window/Geometry"), FWindow->saveGeometry());
  s.setValue(QStringLiteral("Window/State"), FWindow->saveState());
}

bool THostLayout::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FWindow && Event->type() == QEvent::Resize) {
    const auto* e = static_cast<QResizeEvent*>(Event);
    const int before = e->oldSize().height(), after = e->size().height();
    // Without an earlier height there is no ratio, and a change of width alone moves nothing.
    if (before > 0 && after > 0 && before != after) {
      QList<QDockWidget*> docks;
      QList<int> heights;
      for (QDockWidget* d : FWindow->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (d->isVisible() && !d->isFloating() && FWindow->dockWidgetArea(d) == Qt::BottomDockWidgetArea) {
          docks << d;
          // A dock 300 high goes to 450 as the window goes from 600 to 900; qint64 holds the
          // product before the division.
          heights << int(qint64(d->height()) * after / before);
        }
      if (!docks.isEmpty()) FWindow->resizeDocks(docks, heights, Qt::Vertical);
    }
  }
  return QObject::eventFilter(Watched, Event);
}
