// The timeline checked on pixels, in the window: each record a tick in its category's colour in
// its own lane, the lanes in the categories' order, and a pair a bar in the Durations lane below
// them, as wide as its time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <map>

#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLiveLog.h"
#include "TrelLogViewPainter.h"

namespace {
double GNow = 0;
double FakeNow() { return GNow; }

// Whether a pixel is Colour, or Colour under the light band that marks the rows the list shows.
bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 90;
}

// The rows of Shot's plot (from iLeft on) that hold Colour, each with its longest run of it.
std::map<int, int> RunsOf(const QImage& Shot, int iLeft, const QColor& Colour) {
  std::map<int, int> out;
  for (int y = 0; y < Shot.height(); ++y) {
    int run = 0, longest = 0;
    for (int x = iLeft; x < Shot.width(); ++x) {
      run = Near(Shot.pixelColor(x, y), Colour) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest > 0) out[y] = longest;
  }
  return out;
}
}  // namespace

TEST(TimelineLook, TicksInTheirLanesAndAPairAsABar) {
  const auto saved = TLiveLog::NowFunction;
  TLiveLog::NowFunction = FakeNow;
  TfrmDockableIDENotifications::CreateDockableBrowser();
  TfrmDockableIDENotifications* form = TfrmDockableIDENotifications::Instance();
  ASSERT_NE(form, nullptr);
  if (!form->Log().Capture()) form->actCaptureExecute(nullptr);
  form->actClearExecute(nullptr);
  form->resize(1000, 500);
  form->show();
  // Editor lines around a debug session of three seconds.
  const double start = 46447.375, second = 1.0 / 86400.0;
  const std::pair<double, const char*> lines[] = {
      {0, "IOTAEditorNotifier.ViewActivated = View: 1"},
      {1, "IOTADebufferNotifier90.ProcessCreated = Process: Shop.exe"},
      {2, "IOTAEditorNotifier.ViewActivated = View: 2"},
      {4, "IOTADebufferNotifier90.ProcessDestroyed = Process: Shop.exe"},
  };
  for (const auto& [at, text] : lines) {
    GNow = start + at * second;
    TfrmDockableIDENotifications::AddNotification(text[4] == 'E' ? kivEditorNotifier : kivDebuggerNotifier,
                                                  QString::fromLatin1(text));
  }
  form->Rows().AnnounceRows();
  auto* act = form->findChild<QAction*>(QStringLiteral("actTimeline"));
  ASSERT_NE(act, nullptr);
  act->trigger();
  QApplication::processEvents();
  auto* pane = form->findChild<QWidget*>(QStringLiteral("pnlTimeline"));
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pane->isVisible());
  const QImage shot = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(pane->property("timelineLanes").toStringList(),
            QStringList({QStringLiteral("Editor Notifications\t2"), QStringLiteral("Debugger Notifications\t2"),
                         QStringLiteral("Durations\t1")}));
  if (const char* keep = std::getenv("TREL_KEEP_SHOT")) shot.save(QString::fromLocal8Bit(keep));
  const QRect axis = pane->property("axisRect").toRect();
  ASSERT_FALSE(axis.isEmpty());

  // The editor's ticks, a pixel or two wide each, above the debugger's.
  const std::map<int, int> editor = RunsOf(shot, axis.left(), TLogViewPainter::CategoryColour(kivEditorNotifier));
  const std::map<int, int> debugger = RunsOf(shot, axis.left(), TLogViewPainter::CategoryColour(kivDebuggerNotifier));
  ASSERT_FALSE(editor.empty());
  ASSERT_FALSE(debugger.empty());
  for (const auto& [y, run] : editor) EXPECT_LE(run, 3) << "editor row " << y;
  // The debugger's rows: its ticks first, then the bar, lower and most of the axis wide (three of
  // the four seconds in view, less the fit's margin).
  int tickBottom = -1, barTop = -1;
  for (const auto& [y, run] : debugger) {
    if (run <= 3) {
      EXPECT_EQ(barTop, -1) << "a tick below the bar, row " << y;
      tickBottom = y;
    } else if (barTop < 0) {
      barTop = y;
      EXPECT_GE(run, axis.width() / 2) << "row " << y;
    }
  }
  EXPECT_GT(editor.rbegin()->first, 0);
  EXPECT_LT(editor.rbegin()->first, debugger.begin()->first);
  EXPECT_GE(tickBottom, 0);
  EXPECT_GT(barTop, tickBottom);

  act->trigger();
  form->actClearExecute(nullptr);
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  TLiveLog::NowFunction = saved;
}
