// The list's look: the fitted date column, the width a cell needs, the last column over the width
// the others leave, the light base on any palette, pictures drawn pixel for pixel, and a screen
// held while a change ends.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include "TrelLogColumns.h"
#include "TrelLogLook.h"
#include "TrelLogScreenHold.h"
#include "TrelLogTexts.h"
#include "TrelLogViewPainter.h"

TEST(LogColumns, TheDateColumnFitsItsWidestText) {
  QTableView view;
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(10);
  const int width = TLogColumnWidths::DateColumnWidth(font, &view);
  EXPECT_GE(width, 175);
  // Any date text the list shows fits.
  for (int month = 1; month <= 12; ++month) {
    const QString text =
        TLogTexts::FormatDateTime(DateTimeToDays(QDateTime(QDate(2026, month, 17), QTime(23, 58, 48, 888))));
    EXPECT_LE(TLogColumnWidths::DateCellWidth(text, font, &view), width) << text.toStdString();
  }
  // A tiny font still gets the least width.
  QFont tiny = font;
  tiny.setPixelSize(4);
  EXPECT_EQ(TLogColumnWidths::DateColumnWidth(tiny, &view), 175);
}

// The date's text made from the locale's parts kept aside is the text made from the locale each
// time, in several locales, for dates of every field width and for ones out of range.
TEST(LogColumns, TheDateTextIsTheLocalesWhateverTheDate) {
  auto made = [](double dt) {
    const QLocale loc;
    auto sep = [](const QString& f, const char* fallback) {
      for (QChar c : f)
        if (!c.isLetter() && c != u'\'' && !c.isSpace()) return QString(c);
      return QString::fromLatin1(fallback);
    };
    const TDayAndMSec s = SplitDays(dt);
    const QDate d = QDate::fromJulianDay(s.FJulianDay);
    const QTime t = QTime::fromMSecsSinceStartOfDay(s.FMSec);
    auto pad = [](int v, int n) { return QString::number(v).rightJustified(n, QLatin1Char('0')); };
    const QString ds = sep(loc.dateFormat(QLocale::ShortFormat), "/"),
                  ts = sep(loc.timeFormat(QLocale::ShortFormat), ":");
    return loc.dayName(d.dayOfWeek(), QLocale::ShortFormat) + u' ' + pad(d.day(), 2) + ds +
           loc.monthName(d.month(), QLocale::ShortFormat) + ds + pad(d.year(), 4) + u' ' + pad(t.hour(), 2) + ts +
           pad(t.minute(), 2) + ts + pad(t.second(), 2) + u'.' + pad(t.msec(), 3);
  };
  const QLocale before;
  const double stamps[] = {-400000, 0,      0.5,     1.0 / 86400000, 46000.999999, 46022.123456789,
                           -700000, -1e300, 2958465, 5000000,        1e300,        std::nan("")};
  for (const char* name : {"C", "de_DE", "fr_FR", "ja_JP", "ar_EG", "en_US"}) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    for (double dt : stamps) EXPECT_EQ(TLogTexts::FormatDateTime(dt), made(dt)) << name << " " << dt;
  }
  QLocale::setDefault(before);
}

TEST(LogColumns, AMessageCellNeedsItsTokensWithKeywordsBold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(10);
  QFont bold = font;
  bold.setBold(true);
  // An empty message needs the image and its margins only.
  EXPECT_EQ(TLogColumnWidths::MessageCellWidth(u"", font), TLogViewPainter::iTextIndent + 5);
  const QString msg = QStringLiteral("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened");
  const int w = TLogColumnWidths::MessageCellWidth(msg, font);
  EXPECT_GT(w, QFontMetrics(font).horizontalAdvance(msg) + TLogViewPainter::iTextIndent);
  EXPECT_LE(w, QFontMetrics(bold).horizontalAdvance(msg) + TLogViewPainter::iTextIndent + 5);
}

TEST(LogColumns, TheLastColumnFillsTheRestItsOwnWidthAMinimum) {
  QStandardItemModel model(3, 2);
  QTableView view;
  view.setModel(&model);
  view.horizontalHeader()->resizeSection(0, 175);
  view.horizontalHeader()->resizeSection(1, 200);
  view.resize(800, 300);
  view.show();
  TLogColumns columns(&view);
  QApplication::processEvents();
  QHeaderView* header = view.horizontalHeader();
  const int room = view.viewport()->width() - 175;
  ASSERT_GT(room, 200);
  EXPECT_EQ(header->sectionSize(1), room);
  EXPECT_EQ(columns.Width(1), 200);
  // A drag of the divider sets the column's own width: wider than the room, the column is that wide.
  header->resizeSection(1, room + 300);
  EXPECT_EQ(columns.Width(1), room + 300);
  EXPECT_EQ(header->sectionSize(1), room + 300);
  // Narrower than the room: its own width, drawn over the room.
  header->resizeSection(1, 120);
  EXPECT_EQ(columns.Width(1), 120);
  EXPECT_EQ(header->sectionSize(1), room);
  // The first column widened: the last one keeps filling what is left.
  header->resizeSection(0, 300);
  EXPECT_EQ(columns.Width(0), 300);
  EXPECT_EQ(header->sectionSize(1), view.viewport()->width() - 300);
  // The list made wider: so is the last column.
  view.resize(1000, 300);
  QApplication::processEvents();
  EXPECT_EQ(header->sectionSize(1), view.viewport()->width() - 300);
  EXPECT_EQ(columns.Width(1), 120);
  columns.SetWidth(0, 175);
  EXPECT_EQ(header->sectionSize(0), 175);
  EXPECT_EQ(header->sectionSize(1), view.viewport()->width() - 175);
}

TEST(LogLook, TheLightBaseKeepsThePalettesSelection) {
  QPalette dark;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(g, QPalette::Base, QColor(30, 30, 30));
    dark.setColor(g, QPalette::Text, QColor(230, 230, 230));
    dark.setColor(g, QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(g, QPalette::HighlightedText, QColor(0, 0, 0));
  }
  const QPalette light = TLogLook::LightBase(dark);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    EXPECT_EQ(light.color(g, QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(light.color(g, QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(light.color(g, QPalette::Highlight), QColor(42, 130, 218));
    EXPECT_EQ(light.color(g, QPalette::HighlightedText), QColor(0, 0, 0));
  }
}

TEST(LogLook, PicturesAreDrawnPixelForPixel) {
  for (const QImage& img : {TLogViewPainter::CategoryBitmap(kivEditorNotifier), TLogLook::KeepFilterBitmap(),
                            TLogLook::PauseFollowingBitmap()}) {
    const QIcon icon = TLogLook::PixelIcon(img);
    for (int scale : {1, 2, 3}) {
      SCOPED_TRACE(scale);
      const QImage drawn = icon.pixmap(QSize(16, 16), qreal(scale)).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(drawn.size(), QSize(16, 16) * scale);
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
          const QColor want = img.pixelColor(x / scale, y / scale);
          const QColor got = drawn.pixelColor(x, y);
          if (want == QColor(0, 255, 0)) ASSERT_EQ(got.alpha(), 0) << x << "," << y;
          else ASSERT_EQ(got, want) << x << "," << y;
        }
    }
  }
}

// A screen kept and held: nothing is painted while it is held, however often the widget is asked
// to; at the release it is painted once when what it shows differs, not at all when it is the same.
TEST(LogScreenHold, PaintsAgainOnlyWhatDiffers) {
  struct TCounted : QWidget {
    int FPaints = 0;
    void paintEvent(QPaintEvent*) override { ++FPaints; }
  } w;
  w.resize(40, 40);
  w.show();
  QApplication::processEvents();
  const TLogScreen shown{{{7, 0, true, true}, {8, 19, false, false}}, 0, {185, 640}};
  TLogScreen moved = shown;
  moved.FRows[1].FSelected = true;
  for (const bool boolSame : {true, false}) {
    SCOPED_TRACE(boolSame);
    TLogScreenHold hold;
    hold.Hold({&w});
    EXPECT_TRUE(w.updatesEnabled()) << "nothing is held before a screen is kept";
    hold.Keep(shown);
    hold.Hold({&w});
    hold.Hold({&w});
    EXPECT_FALSE(w.updatesEnabled());
    const int before = w.FPaints;
    w.update();
    QApplication::processEvents();
    EXPECT_EQ(w.FPaints, before);
    EXPECT_EQ(hold.Release(boolSame ? shown : moved), !boolSame);
    EXPECT_TRUE(w.updatesEnabled());
    EXPECT_FALSE(hold.Kept());
    QApplication::processEvents();
    EXPECT_EQ(w.FPaints, before + (boolSame ? 0 : 1));
  }
  // Kept and never released: the widget is let go with the hold.
  {
    TLogScreenHold hold;
    hold.Keep(shown);
    hold.Hold({&w});
  }
  EXPECT_TRUE(w.updatesEnabled());
}
