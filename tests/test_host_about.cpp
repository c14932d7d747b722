// The host's about dialog and splash picture for the entries the plug-in module makes when the
// host loads it, and the saved picture of the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <memory>

#include "HostAboutBox.h"
#include "TestHost.h"

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Whether the picture holds the plug-in bitmaps' badge colour somewhere.
bool HasBadge(const QImage& Picture) {
  const QImage img = Picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == qRgb(0xF0, 0x8C, 0x00)) return true;
  return false;
}

// The real module, loaded by a host with its GUI on the offscreen platform.
class HostAbout : public THostedTest {
 protected:
  HostAbout() : THostedTest(S(TREL_PLUGIN_FILE), false) {}
  void SetUp() override { ASSERT_TRUE(FHost.Load()); }
};

TEST_F(HostAbout, DialogListsTheEntry) {
  ASSERT_EQ(FHost.FAboutEntries.size(), 1u);
  std::unique_ptr<QDialog> dlg(CreateAboutDialog(FHost.FAboutEntries, nullptr));
  EXPECT_EQ(dlg->windowTitle(), S("About IDE Host"));
  QStringList texts;
  for (const QLabel* l : dlg->findChildren<QLabel*>()) texts << l->text();
  for (const char* t : {"Trel IDE Notifications 1.1b for IDE Host", "An IDE expert to log IDE notifications.",
                        "Build 1.1.2.464", "SKU Build 1.1.2.464"})
    EXPECT_TRUE(texts.contains(S(t))) << t;
  const QLabel* pic = dlg->findChild<QLabel*>(S("AboutEntryPicture"));
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->pixmap().size(), QSize(48, 48));
}

TEST_F(HostAbout, SavedPictureShowsTheEntry) {
  QTemporaryDir dir;
  const QString path = dir.filePath(S("about.png"));
  ASSERT_TRUE(SaveAboutPicture(FHost, path));
  const QImage picture(path);
  ASSERT_FALSE(picture.isNull());
  EXPECT_GE(picture.width(), 480);
  EXPECT_TRUE(HasBadge(picture));
}

TEST_F(HostAbout, SplashPictureShowsTheEntriesOfThisLoad) {
  ASSERT_FALSE(FHost.FSplashEntries.empty());
  EXPECT_EQ(FHost.FSplashEntries.back().FTitle, S("Trel IDE Notifications 1.1b for IDE Host"));
  EXPECT_EQ(FHost.FSplashEntries.back().FImage.size(), QSize(24, 24));
  const size_t last = FHost.FSplashEntries.size() - 1;
  const QPixmap one = DrawSplashPicture(FHost.FSplashEntries, last);
  const QPixmap none = DrawSplashPicture(FHost.FSplashEntries, last + 1);
  EXPECT_GT(one.height(), none.height());
  EXPECT_TRUE(HasBadge(one.toImage()));
  EXPECT_FALSE(HasBadge(none.toImage()));
}

// A host with its GUI and a splash screen open, as a load has it.
class HostSplash : public THostedTest {
 protected:
  HostSplash() : THostedTest(QString(), false) {}
  QSplashScreen* Open() {
    FHost.FSplashEntries.push_back({S("Plug-in"), S("A plug-in."), QImage(), false, S("Registered"), QString(), 0});
    FHost.SplashEntryAdded();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == S("SplashScreen") && w->isVisible()) return qobject_cast<QSplashScreen*>(w);
    return nullptr;
  }
};

// Messages posted faster than the screen repaints are kept, and the screen shows the last one
// before it closes.
TEST_F(HostSplash, ShowsTheLastMessagePosted) {
  QSplashScreen* splash = Open();
  ASSERT_TRUE(splash);
  for (int i = 0; i < 1000; ++i) FHost.SplashMessage(S("Loading %1").arg(i));
  FHost.FlushSplashMessage();
  EXPECT_EQ(splash->message(), S("Loading 999"));
  EXPECT_EQ(FHost.FSplashMessages.size(), 1000);
  EXPECT_EQ(FHost.FSplashMessages.back(), S("Loading 999"));
}

}  // namespace
