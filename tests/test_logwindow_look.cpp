// The window's look checked on pixels: the toolbar's category pictures exactly as the list shows
// them, and the list's light base under a dark palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>
#include <QTableView>
#include <QToolButton>

#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogLook.h"
#include "TrelLogViewPainter.h"

namespace {
// Where the picture's opaque pixels (all but lime) lie in Shot exactly, at any offset.
bool HoldsPicture(const QImage& Shot, const QImage& Picture) {
  // RGB32 carries no alpha, so each shot pixel compares as fully opaque; QColor's == looks at
  // alpha too.
  const QImage shot = Shot.convertToFormat(QImage::Format_RGB32);
  // Only offsets where the whole picture fits are tried: a picture 16 wide in a shot 24 wide gives
  // ox 0 to 8. A picture larger than the shot gives no offset, and so false.
  for (int oy = 0; oy + Picture.height() <= shot.height(); ++oy)
    for (int ox = 0; ox + Picture.width() <= shot.width(); ++ox) {
      bool all = true;
      for (int y = 0; y < Picture.height() && all; ++y)
        for (int x = 0; x < Picture.width() && all; ++x) {
          const QColor p = Picture.pixelColor(x, y);
          // Lime marks the see-through pixels. They are skipped because whatever lies behind the
          // picture shows there. The first mismatch clears all, which ends both inner loops and
          // moves on to the next offset.
          if (p != QColor(0, 255, 0)) all = shot.pixelColor(ox + x, oy + y) == p;
        }
      if (all) return true;
    }
  return false;
}

class WindowLook : public ::testing::Test {
 protected:
  // Also called from test bodies, to build a new window after the application palette has changed.
  void SetUp() override {
    TfrmDockableIDENotifications::CreateDockableBrowser();
    ASSERT_NE(Form(), nullptr);
    // actCaptureExecute toggles, so it is called only when capture is off; an unconditional call
    // could turn it off and the tests' lines would be dropped.
    if (!Form()->Log().Capture()) Form()->actCaptureExecute(nullptr);
    Form()->actClearExecute(nullptr);
    Form()->resize(900, 300);
    Form()->show();
    QApplication::processEvents();
  }
  void TearDown() override { TfrmDockableIDENotifications::RemoveDockableBrowser(); }
  static TfrmDockableIDENotifications* Form() { return TfrmDockableIDENotifications::Instance(); }
};
}  // namespace

TEST_F(WindowLook, ToolbarPicturesArePixelForPixelThoseOfTheList) {
  TfrmDockableIDENotifications::AddNotification(kivEditorNotifier, QStringLiteral("IOTAEditorNotifier.ViewActivated"));
  QApplication::processEvents();
  const QImage list = Form()->LogView()->viewport()->grab().toImage();
  // The same number c picks the button by object name and, cast, the category whose picture it
  // must show.
  for (int c = 0; c < iNotificationCount; ++c) {
    SCOPED_TRACE(c);
    auto* b = Form()->findChild<QToolButton*>(QStringLiteral("tbtnFilter%1").arg(c));
    ASSERT_NE(b, nullptr);
    const QImage picture = TLogViewPainter::CategoryBitmap(TTrelIDENotification(c));
    EXPECT_TRUE(HoldsPicture(b->grab().toImage(), picture)) << b->size().width() << "x" << b->size().height();
  }
  EXPECT_TRUE(HoldsPicture(list, TLogViewPainter::CategoryBitmap(kivEditorNotifier)));
}

namespace {
// setColor without a colour group sets the active, inactive and disabled groups alike, so the
// expected colours don't depend on whether the window has focus.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(53, 53, 53));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(53, 53, 53));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
  return p;
}
}  // namespace

TEST_F(WindowLook, TheListKeepsALightBaseOnADarkPalette) {
  // The fixture's window was built under the previous palette. It is removed so that the one
  // checked is created with the dark palette already in place.
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  const QPalette saved = QApplication::palette();
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  // The application takes ownership of the style, so it isn't deleted here.
  QApplication::setStyle(fusion);
  QApplication::setPalette(DarkPalette());
  SetUp();
  TFakeTick tick;
  for (int i = 0; i < 3; ++i)
    TfrmDockableIDENotifications::AddNotification(kivIDENotifier, QStringLiteral("IOTAIDENotifier.FileNotification"));
  tick.Advance(250);
  // Called directly, so the test needn't wait for a real timer. The checks below need row 2
  // selected and row 0 not.
  Form()->Log().UpdateTimerEvent();  // the newest row selected
  QApplication::processEvents();
  QTableView* view = Form()->LogView();
  const QImage shot = view->viewport()->grab().toImage();
  // Below the rows: the list's own white, not the palette's dark base.
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 3), QColor(255, 255, 255));
  // An unselected row: white around its date text, and the text itself dark.
  const QRect date = view->visualRect(view->model()->index(0, 0)).adjusted(0, 0, -1, -1);
  int dark = 0;
  for (int y = date.top(); y < date.bottom(); ++y)
    for (int x = date.left(); x < date.right(); ++x) {
      // Lightness runs from 0 to 255. Text in the palette's (230, 230, 230) would have 230 and not
      // count, so only truly dark text passes.
      if (shot.pixelColor(x, y).lightness() < 100) ++dark;
    }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(shot.pixelColor(date.left() + 2, date.top() + 1), QColor(255, 255, 255));
  // The selected row in the palette's highlight.
  const QRect sel = view->visualRect(view->model()->index(2, 0));
  EXPECT_EQ(shot.pixelColor(sel.left() + 2, sel.top() + 1), QColor(42, 130, 218));
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  QApplication::setPalette(saved);
}

// A selected row keeps every token colour readable on the light and on the dark palette: its base
// has a contrast of at least 3:1 with each, and it is framed in the palette's own highlight.
TEST_F(WindowLook, TheSelectionKeepsTheTokenColoursReadable) {
  const QPalette saved = QApplication::palette();
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  QApplication::setStyle(fusion);
  struct {
    const char* FName;
    QPalette FPalette;
  } const cases[] = {{"light", fusion->standardPalette()}, {"dark", DarkPalette()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    TfrmDockableIDENotifications::RemoveDockableBrowser();
    QApplication::setPalette(c.FPalette);
    SetUp();
    TfrmDockableIDENotifications::AddNotification(kivIDENotifier, QStringLiteral("IOTAIDENotifier.AfterSave"));
    Form()->Rows().AnnounceRows();
    QTableView* view = Form()->LogView();
    // The Rows flag widens the selection from column 0 to the whole row, which matters because the
    // pixels are read in column 1.
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    const QImage shot = view->viewport()->grab().toImage();
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    // Sampled near the right edge to hit the row's background; this relies on the text ending
    // before that point.
    const QColor base = shot.pixelColor(cell.right() - 6, cell.center().y());
    for (const QColor& token : {QColor(0, 0, 128), QColor(0, 0, 0), QColor(128, 0, 0), QColor(255, 0, 0),
                                view->palette().color(QPalette::Text)})
      EXPECT_GE(TLogLook::Contrast(token, base), 3.0)
          << token.name().toStdString() << " on " << base.name().toStdString();
    // The middle of the cell's top pixel line belongs to the frame, not to the base sampled above.
    EXPECT_EQ(shot.pixelColor(cell.center().x(), cell.top()), c.FPalette.color(QPalette::Active, QPalette::Highlight));
  }
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  QApplication::setPalette(saved);
  // Leaves a window built under the restored palette for TearDown to remove.
  SetUp();
}
