#include "TrelLogLook.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>

namespace {
const QColor clTransparent(0, 255, 0);  // clLime

QImage Blank() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(clTransparent);
  return img;
}

QPixmap Masked(const QImage& img) {
  QPixmap pm = QPixmap::fromImage(img);
  pm.setMask(pm.createMaskFromColor(clTransparent, Qt::MaskInColor));
  return pm;
}
}  // namespace

QPalette TLogLook::LightBase(const QPalette& Palette) {
  QPalette pal = Palette;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(g, QPalette::Base, QColor(255, 255, 255));
    pal.setColor(g, QPalette::AlternateBase, QColor(245, 245, 245));
    pal.setColor(g, QPalette::Text, g == QPalette::Disabled ? QColor(120, 120, 120) : QColor(0, 0, 0));
  }
  return pal;
}

QIcon TLogLook::PixelIcon(const QImage& Image) {
  QIcon icon;
  icon.addPixmap(Masked(Image));
  // Screens of twice and three times the density get the picture's pixels doubled or tripled,
  // not smoothed.
  for (int scale : {2, 3}) {
    QPixmap pm = Masked(Image.scaled(Image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    pm.setDevicePixelRatio(scale);
    icon.addPixmap(pm);
  }
  return icon;
}

namespace {
class TFlatToolBarStyle : public QProxyStyle {
 public:
  // No base given: the application's style, whichever it is.
  int pixelMetric(PixelMetric eMetric, const QStyleOption* Option, const QWidget* Widget) const override {
    if (eMetric == PM_ToolBarFrameWidth || eMetric == PM_ToolBarItemMargin) return 0;
    return QProxyStyle::pixelMetric(eMetric, Option, Widget);
  }
};
}  // namespace

QStyle* TLogLook::FlatToolBarStyle(QObject* Owner) {
  auto* style = new TFlatToolBarStyle;
  style->setParent(Owner);
  return style;
}

QImage TLogLook::KeepFilterBitmap() {
  QImage img = Blank();
  QPainter p(&img);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(0, 160, 220));
  // The funnel of the filter...
  const QPoint funnel[] = {{1, 2}, {12, 2}, {8, 7}, {8, 13}, {5, 11}, {5, 7}};
  p.drawPolygon(funnel, 6);
  // ...held by a pin.
  p.setBrush(QColor(220, 0, 0));
  p.drawRect(11, 8, 3, 3);
  p.drawLine(12, 12, 12, 15);
  p.end();
  return img;
}

QImage TLogLook::PauseFollowingBitmap() {
  QImage img = Blank();
  QPainter p(&img);
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 160, 0));
  p.drawRect(3, 2, 3, 11);
  p.drawRect(9, 2, 3, 11);
  p.end();
  return img;
}
