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

QImage TLogViewPainter::CategoryBitmap(TTrelIDENotification eCategory) {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  const QColor fill = eCategory < iNotificationCount ? ColorOf(iNotificationColour[eCategory]) : QColor(0, 0, 0);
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

namespace {
QColor TokenColour(TKoTokenType eTokenType, const QPalette& pal) {
  switch (eTokenType) {
    case ttIdentifier: return QColor(0, 0, 128);                       // clNavy
    case ttKeyword: return QColor(0, 0, 0);                            // clBlack
    case ttSymbol: return QColor(128, 0, 0);                           // clMaroon
    case ttSpace: return pal.color(QPalette::Active, QPalette::Text);  // clWindowText
    case ttUnknown:
    default: return QColor(255, 0, 0);  // clRed
  }
}

QColor GridLineColour() { return QColor(0, 0, 0); }

// Whether the text holds a character of a right-to-left script or a direction mark.
bool HasRightToLeft(QStringView strText) {
  for (const QChar c : strText) {
    const char16_t u = c.unicode();
    if (u < 0x0590) continue;
    if (u <= 0x08FF || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF) || u == 0x200E || u == 0x200F ||
        (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || (u >= 0xD802 && u <= 0xD803) ||
        (u >= 0xD83A && u <= 0xD83B))
      return true;
  }
  return false;
}
QColor MatchColour() { return QColor(0, 255, 255); }  // clAqua
QColor FindColour() { return QColor(255, 255, 0); }   // yellow, apart from the filter's aqua

// A bookmark's marker at the left of the date cell (whose text is right-justified): a small blue
// flag, visible on the light base and on the selection alike.
void DrawBookmark(QPainter* painter, const QRect& Cell) {
  const int h = std::max(4, Cell.height() - 6);
  const QRect flag(Cell.left() + 3, Cell.top() + (Cell.height() - h) / 2, 7, h);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(QColor(0, 0, 96));
  painter->setBrush(QColor(30, 110, 230));
  painter->drawRect(flag.adjusted(0, 0, -1, -1));
  painter->restore();
}
QColor RepeatsColour() { return QColor(128, 128, 128); }  // clGray
}  // namespace

TLogViewDelegate::TLogViewDelegate(const TLogRows& Rows, QObject* Parent) : QStyledItemDelegate(Parent), FRows(Rows) {}

QSize TLogViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const {
  // The same for every row, so that the list never asks the rows: the image or a line of text,
  // a pixel above and below, and the grid line.
  const int h = std::max(TLogViewPainter::iImageWidth, option.fontMetrics.height()) + 2 + 1;
  return QSize(option.rect.width() > 0 ? option.rect.width() : 100, h);
}

void TLogViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The grid lines own the right and bottom pixel of every cell.
  QStyleOptionViewItem opt = option;
  opt.rect.adjust(0, 0, -1, -1);
  // The message column is the last, whichever columns are shown.
  if (index.model() && index.column() == index.model()->columnCount() - 1) PaintMessageCell(painter, opt, index);
  else QStyledItemDelegate::paint(painter, opt, index);
  if (index.column() == 0 && index.data(TLogViewModel::iBookmarkedRole).toBool()) DrawBookmark(painter, opt.rect);
  if (option.state & QStyle::State_Selected) {
    // The frame of a selected row, two pixels of the palette's own highlight around the light tint.
    const QColor frame = TLogLook::SelectionFrame(QApplication::palette(option.widget));
    const QRect& c = opt.rect;
    painter->fillRect(QRect(c.left(), c.top(), c.width(), 2), frame);
    painter->fillRect(QRect(c.left(), c.bottom() - 1, c.width(), 2), frame);
    if (index.column() == 0) painter->fillRect(QRect(c.left(), c.top(), 2, c.height()), frame);
    if (index.model() && index.column() == index.model()->columnCount() - 1)
      painter->fillRect(QRect(c.right() - 1, c.top(), 2, c.height()), frame);
  }
  painter->save();
  painter->setPen(GridLineColour());
  const QRect& r = option.rect;
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
  painter->restore();
}

void TLogViewDelegate::PaintMessageCell(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QIcon icon = opt.icon;
  // The list's own drawing: its background (selection included); the plain text is left out
  // because the tokens cover exactly its place.
  opt.text.clear();
  opt.icon = QIcon();
  opt.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  // The category image after the column margin, in its own colours in selected rows too.
  const QRect& r = opt.rect;
  if (!icon.isNull())
    icon.paint(painter,
               QRect(r.left() + 4, r.top() + (r.height() - TLogViewPainter::iImageWidth) / 2,
                     TLogViewPainter::iImageWidth, TLogViewPainter::iImageWidth),
               Qt::AlignCenter, QIcon::Normal, QIcon::Off);
  // The colour the list's drawing left under the text.
  QColor clBackground;
  if (opt.state & QStyle::State_Selected) clBackground = opt.palette.color(QPalette::Active, QPalette::Highlight);
  else if (opt.backgroundBrush.style() != Qt::NoBrush) clBackground = opt.backgroundBrush.color();
  else clBackground = opt.palette.color(QPalette::Active, QPalette::Base);
  const int row = index.row();
  if (row < 0 || row >= FRows.VisibleRowCount()) return;
  LogViewAfterCellPaint(painter, option, clBackground, FRows.VisibleRecord(TVisibleRow(row)),
                        FRows.Repeats(TVisibleRow(row)));
}

void TLogViewDelegate::LogViewAfterCellPaint(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QColor& clBackground, TRecordIndex Record, int iRepeats) const {
  const TMsgNotificationList& list = FRows.MessageList();
  if (!Record.Valid() || Record.Value() >= list.Count()) return;
  QRect r = option.rect;
  r.setLeft(r.left() + TLogViewPainter::iTextIndent);
  if (r.width() <= 0 || r.height() <= 0) return;
  // The record's text as it lies in the store, and the filter's compiled expression: no copy for
  // the tokenizer to read, no compiling per cell.
  const QStringView msg = list.Message(Record);
  const TRegExFilterEngine* engine = FRows.RegExEng();
  const TTrelRegEx* regEx = engine ? &engine->FRegEx : nullptr;

  painter->save();
  painter->setClipRect(r, Qt::IntersectClip);
  QFont fonts[2] = {option.font, option.font};
  fonts[0].setBold(false);
  fonts[1].setBold(true);
  const qreal right = r.left() + r.width();
  // A message much longer than the cell shows is tokenized, highlighted and drawn only up to a
  // limit well past the right edge; when its text is so narrow that the limit falls short of the
  // edge, it is drawn again with a larger one. Right-to-left text may be laid out from its end, so
  // a message with any is drawn whole.
  const qreal slack = 2 * option.fontMetrics.height();
  qsizetype limit = qsizetype(r.width()) / 2 + 64;
  qreal x = r.left();
  for (;;) {
    if (!FClipLongMessages || limit >= msg.size() || HasRightToLeft(msg.left(limit))) limit = -1;
    // Not between the halves of a surrogate pair.
    if (limit > 0 && QChar::isHighSurrogate(msg[limit - 1].unicode())) ++limit;
    const TKoMessageTokenizer tokenizer(msg, regEx, limit);
    const QStringView text = tokenizer.Text();
    // The find's occurrences, in order: a token they cover part of is drawn in pieces.
    const std::vector<std::pair<qsizetype, qsizetype>> found =
        FFind ? FFind->Occurrences(text) : std::vector<std::pair<qsizetype, qsizetype>>();
    size_t next = 0;
    painter->fillRect(r, clBackground);
    int current = -1;
    x = r.left();
    // Each token is drawn with an opaque background, which also gives its width: one shaping of
    // the text a token, not one to measure and one to draw.
    painter->setBackgroundMode(Qt::OpaqueMode);
    constexpr int iFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    int i = 0;
    for (; i < tokenizer.Count(); ++i) {
      // Tokens that start beyond the cell's right edge draw nothing.
      if (x >= right) break;
      const TKoTokenSpan& token = tokenizer.Span(i);
      const int f = token.FTokenType == ttKeyword ? 1 : 0;
      if (f != current) {
        painter->setFont(fonts[f]);
        current = f;
      }
      // An opaque background: yellow for what the find found, aqua for a match, else the cell's own.
      const QColor tokenBackground = token.FRegExMatch ? MatchColour() : clBackground;
      painter->setPen(TokenColour(token.FTokenType, option.palette));
      auto piece = [&](qsizetype iPos, qsizetype iLength, const QColor& clPiece) {
        painter->setBackground(clPiece);
        QRectF drawn;
        painter->drawText(QRectF(x, r.top(), right - x, r.height()), iFlags,
                          QString::fromRawData(text.data() + iPos, iLength), &drawn);
        x += drawn.width();
      };
      qsizetype pos = token.FPos;
      const qsizetype end = token.FPos + token.FLength;
      do {
        while (next < found.size() && found[next].first + found[next].second <= pos) ++next;
        if (next == found.size() || found[next].first >= end) {
          piece(pos, end - pos, tokenBackground);
          break;
        }
        const bool inside = found[next].first <= pos;
        const qsizetype to = std::min(end, inside ? found[next].first + found[next].second : found[next].first);
        piece(pos, to - pos, inside ? FindColour() : tokenBackground);
        pos = to;
      } while (pos < end && x < right);
    }
    if (limit < 0 || i < tokenizer.Count() || x >= right + slack) break;
    limit *= 4;
  }
  // The records folded into the row, in grey after the message; over its end when it is cut.
  if (iRepeats > 1) {
    const QString count = QString::fromLatin1("  x%1").arg(iRepeats);
    painter->setFont(fonts[0]);
    const qreal w = QFontMetricsF(fonts[0]).horizontalAdvance(count);
    painter->setBackground(clBackground);
    painter->setPen(RepeatsColour());
    painter->drawText(QRectF(std::max<qreal>(r.left(), std::min(x, right - w)), r.top(), w, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, count);
  }
  painter->restore();
}
