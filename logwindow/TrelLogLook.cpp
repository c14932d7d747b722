#include "TrelLogLook.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <algorithm>
#include <cmath>

namespace {
const QColor clTransparent(0, 255, 0);  // clLime

QImage Blank() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(clTransparent);
  return img;
}

QPixmap Masked(const QImage& img) {
  QPixmap pm = QPixmap::fromImage(img);
  // The mask matches the colour exactly, so a pixel blended with lime by smoothing would stay
  // visible as a green fringe.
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

QPalette TLogLook::LightSelection(const QPalette& Palette) {
  QPalette pal = Palette;
  // A fifth of the highlight over white: about 3:1 for pure red even on a dark highlight.
  constexpr int iShare = 20;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Read from Palette, not pal: after the first pass pal's Active highlight is already blended
    // and would be blended again. Taking the Active group for all three keeps the selection the
    // same when the list loses focus.
    const QColor h = Palette.color(QPalette::Active, QPalette::Highlight);
    // A channel of 0 gives 20400 / 100 = 204 and 128 gives 22960 / 100 = 229, so navy (0, 0, 128)
    // becomes (204, 204, 229).
    const auto mix = [](int c) { return (c * iShare + 255 * (100 - iShare)) / 100; };
    pal.setColor(g, QPalette::Highlight, QColor(mix(h.red()), mix(h.green()), mix(h.blue())));
    pal.setColor(g, QPalette::HighlightedText, QColor(0, 0, 0));
  }
  return pal;
}

QColor TLogLook::SelectionFrame(const QPalette& Palette) {
  return Palette.color(QPalette::Active, QPalette::Highlight);
}

double TLogLook::Contrast(const QColor& a, const QColor& b) {
  const auto lum = [](const QColor& c) {
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  // The lighter colour goes on top, so the order of the arguments does not matter; white and black
  // give 1.05 / 0.05 = 21.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QIcon TLogLook::PixelIcon(const QImage& Image) {
  QIcon icon;
  icon.addPixmap(Masked(Image));
  // Screens of twice and three times the density get the picture's pixels doubled or tripled,
  // not smoothed.
  for (int scale : {2, 3}) {
    QPixmap pm = Masked(Image.scaled(Image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // A 32 x 32 pixmap at ratio 2 still counts as 16 x 16 in layout.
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
  // An outlined rectangle covers one pixel more than its size, here x 11 to 14 and y 8 to 11, so
  // the needle starts at y 12.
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

QImage TLogLook::FoldRepeatsBitmap() {
  QImage img = Blank();
  QPainter p(&img);
  // Three lines pressed into one: two grey ones behind a dark one, and the fold's bracket.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(1, 2, 9, 2);
  p.drawRect(1, 6, 9, 2);
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(1, 10, 9, 3);
  p.setPen(QColor(0, 0, 0));
  p.drawLine(12, 2, 14, 2);
  p.drawLine(14, 2, 14, 12);
  p.drawLine(12, 12, 14, 12);
  p.end();
  return img;
}

QImage TLogLook::DetailsBitmap() {
  QImage img = Blank();
  QPainter p(&img);
  // The list's grey rows over a black rule, and under it names in navy beside values in maroon.
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(1, 1, 13, 13);
  p.setPen(Qt::NoPen);
  const struct {
    QColor FColour;
    QRect FRect;
  } parts[] = {{QColor(160, 160, 160), QRect(3, 3, 9, 1)}, {QColor(160, 160, 160), QRect(3, 5, 9, 1)},
               {QColor(0, 0, 0), QRect(2, 7, 12, 1)},      {QColor(0, 0, 128), QRect(3, 9, 3, 1)},
               {QColor(0, 0, 128), QRect(3, 11, 3, 1)},    {QColor(128, 0, 0), QRect(7, 9, 5, 1)},
               {QColor(128, 0, 0), QRect(7, 11, 4, 1)}};
  for (const auto& part : parts) p.fillRect(part.FRect, part.FColour);
  p.end();
  return img;
}
