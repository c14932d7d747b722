#include "TrelLogViewPainter.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QBitmap>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "TrelIDENotifiersMessageTokens.h"
#include "TrelLogFind.h"
#include "TrelLogLook.h"
#include "TrelLogModels.h"
#include "TrelLogRows.h"
#include "TrelRegExFilter.h"

namespace {
QColor ColorOf(uint32_t iColour) { return QColor(iColour & 0xFF, (iColour >> 8) & 0xFF, (iColour >> 16) & 0xFF); }
}  // namespace

QColor TLogViewPainter::CategoryColour(TTrelIDENotification eCategory) {
  return eCategory < iNotificationCount ? ColorOf(iNotificationColour[eCategory]) : QColor(0, 0, 0);
}

QImage TLogViewPainter::CategoryBitmap(TTrelIDENotification eCategory) {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  const QColor fill = CategoryColour(eCategory);
  // The ellipse of (2, 2)-(14, 14), right and bottom edges excluded: a 12-pixel circle with a
  // one-pixel black outline. Rasterized here because the painter's aliased ellipse is lopsided;
  // a pixel is inside when its centre lies within the circle, and outline when a side neighbour
  // is not.
  auto inside = [](int x, int y) {
    if (x < 2 || y < 2 || x > 13 || y > 13) return false;
    const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
    return dx * dx + dy * dy <= 36.0;
  };
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      img.setPixelColor(x, y, edge ? QColor(0, 0, 0) : fill);
    }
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

void TLogViewPainter::StyleLogView(QTableView* LogView) {
  QFont font(QString::fromLatin1("Tahoma"));
  font.setPointSize(10);
  font.setStyle(QFont::StyleNormal);
  font.setBold(false);
  LogView->setFont(font);
  // Every row has the same height, so that the list never asks the rows for theirs.
  QHeaderView* rows = LogView->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(std::max(iImageWidth, QFontMetrics(font).height()) + 2 + 1);
  // The delegate draws the grid lines, as the cells' own right and bottom pixels.
  LogView->setShowGrid(false);
  LogView->setWordWrap(false);
  LogView->setCornerButtonEnabled(false);
  // A selected row looks the same whether or not the list has the focus.
  QPalette pal = LogView->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
  LogView->setPalette(pal);
  QHeaderView* header = LogView->horizontalHeader();
  header->setFont(font);
  header->setFixedHeight(17);
  header->setHighlightSections(false);
  // Flat header buttons: no bevel, one line between the captions.
  header->setStyleSheet(
      QString::fromLatin1("QHeaderView::section { background-color: palette(button); color: palette(window-text);"
                          " border: none; border-right: 1px solid palette(mid); border-bottom: 1px solid palette(mid);"
                          " padding: 0px 4px; }"));
}
