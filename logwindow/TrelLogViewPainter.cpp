#include "TrelLogViewPainter.h"

#include <QBitmap>
#include <QLocale>
#include <QPainter>

#include "TrelDockableIDENotificationsForm.h"

namespace {
QColor ColorOf(uint32_t iColour) { return QColor(iColour & 0xFF, (iColour >> 8) & 0xFF, (iColour >> 16) & 0xFF); }

// The first character of a format that is not a letter or a quote: the locale's separator.
QString SeparatorOf(const QString& strFormat, const char* strFallback) {
  for (QChar c : strFormat)
    if (!c.isLetter() && c != u'\'' && !c.isSpace()) return QString(c);
  return QString::fromLatin1(strFallback);
}
}  // namespace

QString TLogViewPainter::FormatDateTime(double dtDateTime) {
  const QLocale loc;
  const QDateTime dt = DaysToDateTime(dtDateTime);
  const QString dateSep = SeparatorOf(loc.dateFormat(QLocale::ShortFormat), "/");
  const QString timeSep = SeparatorOf(loc.timeFormat(QLocale::ShortFormat), ":");
  const QDate d = dt.date();
  const QTime t = dt.time();
  auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  return loc.dayName(d.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + two(d.day()) + dateSep +
         loc.monthName(d.month(), QLocale::ShortFormat) + dateSep + QString::number(d.year()).rightJustified(4, QLatin1Char('0')) +
         QLatin1Char(' ') + two(t.hour()) + timeSep + two(t.minute()) + timeSep + two(t.second()) + QLatin1Char('.') +
         QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
}

QString TLogViewPainter::FormatCount(double dValue) {
  QLocale loc;
  loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
  return loc.toString(dValue, 'f', 0);
}

QImage TLogViewPainter::CategoryBitmap(TTrelIDENotification eCategory) {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(eCategory < iNotificationCount ? ColorOf(iNotificationColour[eCategory]) : QColor(0, 0, 0));
  // The ellipse of (2, 2)-(14, 14), right and bottom edges excluded: a 12-pixel circle.
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  p.end();
  return img;
}

namespace {
QIcon Masked(const QImage& img) {
  QPixmap pm = QPixmap::fromImage(img);
  pm.setMask(pm.createMaskFromColor(QColor(0, 255, 0), Qt::MaskInColor));
  return QIcon(pm);
}
}  // namespace

QIcon TLogViewPainter::CategoryImage(TTrelIDENotification eCategory) { return Masked(CategoryBitmap(eCategory)); }

QIcon TLogViewPainter::CaptureImage() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(64, 0, 0), 1));
  p.setBrush(QColor(220, 0, 0));
  p.drawEllipse(QRectF(2, 2, 12, 12));
  p.setBrush(QColor(255, 160, 160));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(5, 5, 4, 4));
  p.end();
  return Masked(img);
}

QIcon TLogViewPainter::ClearImage() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  QPainter p(&img);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(3, 1, 10, 14);
  p.setPen(QPen(QColor(200, 0, 0), 2));
  p.drawLine(4, 4, 12, 12);
  p.drawLine(12, 4, 4, 12);
  p.end();
  return Masked(img);
}

TLogViewDelegate::TLogViewDelegate(TfrmDockableIDENotifications* Form) : QStyledItemDelegate(Form), FForm(Form) {}

void TLogViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
}
