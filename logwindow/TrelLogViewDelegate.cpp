// The list's cells: the grid, the date cell's text drawn from a kept layout, and the message cell's
// tokens in colour, the filter's matches and the find's occurrences as rectangles behind them.
#include <algorithm>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include "TrelIDENotifiersMessageTokens.h"
#include "TrelLogCellLayouts.h"
#include "TrelLogLook.h"
#include "TrelLogModels.h"
#include "TrelLogPaintSource.h"
#include "TrelLogViewPainter.h"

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
// Session Rules: a dark orange, apart from the selection's frame, on the list's light base.
QColor SessionRuleColour() { return QColor(211, 84, 0); }

}  // namespace

TLogViewDelegate::TLogViewDelegate(const TLogPaintSource& Source, QObject* Parent)
    : QStyledItemDelegate(Parent), FSource(Source), FLayouts(std::make_unique<TLogCellLayouts>()) {}

TLogViewDelegate::~TLogViewDelegate() = default;

QSize TLogViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const {
  // The same for every row, so that the list never asks the rows: the image or a line of text,
  // a pixel above and below, and the grid line.
  const int h = std::max(TLogViewPainter::iImageWidth, option.fontMetrics.height()) + 2 + 1;
  return QSize(option.rect.width() > 0 ? option.rect.width() : 100, h);
}

void TLogViewDelegate::BeginGrid() {
  FGridLines.clear();
  FGathering = true;
}

namespace {
// The cells' edges join into one line a row and one a column; each is a one-pixel-wide
// rectangle, filled, where a line would be stroked pixel by pixel through the paint's clip.
void FillGridLines(QPainter* painter, std::vector<QLine>& Lines) {
  if (Lines.empty()) return;
  painter->save();
  std::vector<QLine> across, down;
  for (const QLine& l : Lines) (l.y1() == l.y2() ? across : down).push_back(l);
  auto joined = [&](std::vector<QLine>& lines, bool boolAcross) {
    // Ordered by the line they lie on, then from their start.
    auto at = [boolAcross](const QLine& l) { return boolAcross ? l.y1() : l.x1(); };
    auto from = [boolAcross](const QLine& l) {
      return boolAcross ? std::min(l.x1(), l.x2()) : std::min(l.y1(), l.y2());
    };
    auto to = [boolAcross](const QLine& l) { return boolAcross ? std::max(l.x1(), l.x2()) : std::max(l.y1(), l.y2()); };
    std::sort(lines.begin(), lines.end(),
              [&](const QLine& a, const QLine& b) { return at(a) != at(b) ? at(a) < at(b) : from(a) < from(b); });
    for (size_t i = 0; i < lines.size();) {
      const int line = at(lines[i]), start = from(lines[i]);
      int end = to(lines[i]);
      size_t j = i + 1;
      for (; j < lines.size() && at(lines[j]) == line && from(lines[j]) <= end + 1; ++j)
        end = std::max(end, to(lines[j]));
      painter->fillRect(
          boolAcross ? QRect(QPoint(start, line), QPoint(end, line)) : QRect(QPoint(line, start), QPoint(line, end)),
          GridLineColour());
      i = j;
    }
  };
  joined(across, true);
  joined(down, false);
  painter->restore();
  Lines.clear();
}
}  // namespace

void TLogViewDelegate::EndGrid(QPainter* painter) {
  FGathering = false;
  FillGridLines(painter, FGridLines);
}

void TLogViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The grid lines own the right and bottom pixel of every cell.
  QStyleOptionViewItem opt = option;
  opt.rect.adjust(0, 0, -1, -1);
  // The message column is the last, whichever columns are shown.
  if (index.model() && index.column() == index.model()->columnCount() - 1) PaintMessageCell(painter, opt, index);
  else PaintTextCell(painter, opt, index);
  if (index.column() == 0 && FSource.Bookmarked(FSource.Record(TVisibleRow(index.row()))))
    DrawBookmark(painter, opt.rect);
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
  // Session Rules: a rule across the top of the first row of a session.
  if (FSource.StartsSession(TVisibleRow(index.row())))
    painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 2), SessionRuleColour());
  const QRect& r = option.rect;
  const QLine lines[2] = {QLine(r.left(), r.bottom(), r.right(), r.bottom()),
                          QLine(r.right(), r.top(), r.right(), r.bottom())};
  if (FGathering) {
    FGridLines.insert(FGridLines.end(), std::begin(lines), std::end(lines));
    return;
  }
  // Painted alone (not from the list's paint): its own lines now.
  std::vector<QLine> own(std::begin(lines), std::end(lines));
  FillGridLines(painter, own);
}

void TLogViewDelegate::PaintTextCell(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The style's own drawing where it does more than a line of plain text: an image, a check box,
  // text cut with an ellipsis or on several lines, a keyboard focus frame.
  const bool plain = opt.icon.isNull() && !(opt.features & QStyleOptionViewItem::HasCheckIndicator) &&
                     !(opt.features & QStyleOptionViewItem::WrapText) && !(opt.state & QStyle::State_Editing) &&
                     !((opt.state & QStyle::State_HasFocus) && (opt.state & QStyle::State_KeyboardFocusChange)) &&
                     !opt.text.isEmpty() && opt.text.size() <= TLogCellCache<TLogTextLayout>::iLongestKept &&
                     !opt.text.contains(QChar::LineSeparator);
  if (!plain) {
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    return;
  }
  // The text as the style lays it out: inside the focus frame's margins, one line as wide as
  // that, aligned in it, and the line's box aligned in the cell.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
  const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
  const TLogCellCache<TLogTextLayout>::TKey key{FSource.Record(TVisibleRow(index.row())).Value(), index.column(), -1};
  const qint64 parameters = qint64(textRect.width()) | qint64(align) << 32 | qint64(opt.direction) << 48;
  TLogTextLayout* kept = FLayouts->FTexts.Find(key, opt.text, opt.font, parameters);
  if (!kept) {
    auto item = std::make_unique<TLogTextLayout>(opt.text, opt.font);
    QTextLayout* made = &item->FLayout;
    QTextOption to;
    to.setWrapMode(QTextOption::ManualWrap);
    to.setTextDirection(opt.direction);
    to.setAlignment(align);
    made->setTextOption(to);
    made->setCacheEnabled(true);
    made->beginLayout();
    QTextLine line = made->createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    made->endLayout();
    kept = FLayouts->FTexts.Keep(key, std::move(item), parameters);
  }
  QTextLayout* layout = &kept->FLayout;
  if (layout->lineCount() != 1 || layout->lineAt(0).naturalTextWidth() > textRect.width()) {
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    return;
  }
  // The list's own drawing without the text: the background, the selection.
  QStyleOptionViewItem back = opt;
  back.text.clear();
  back.features &= ~QStyleOptionViewItem::HasDisplay;
  style->drawControl(QStyle::CE_ItemViewItem, &back, painter, widget);
  QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
  const QRect box =
      QStyle::alignedRect(opt.direction, opt.displayAlignment, layout->boundingRect().size().toSize(), textRect);
  painter->save();
  painter->setPen(
      opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  layout->draw(painter, QPointF(textRect.x(), box.top()));
  painter->restore();
}

void TLogViewDelegate::PaintMessageCell(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  // The list's own drawing: its background (selection included). The item's options without its
  // text, which the tokens draw, nor its image, drawn below in its own colours: the model gives
  // the message no font, foreground or check box.
  QStyleOptionViewItem opt = option;
  opt.index = index;
  const TVisibleRow row(index.row());
  const TRecordIndex record = FSource.Record(row);
  const std::optional<uint32_t> c = record.Valid() ? FSource.Highlight(record) : std::nullopt;
  opt.backgroundBrush = c ? QBrush(QColor(int(*c >> 16 & 0xFF), int(*c >> 8 & 0xFF), int(*c & 0xFF))) : QBrush();
  const QVariant decoration = index.data(Qt::DecorationRole);
  const QIcon icon = decoration.userType() == QMetaType::QIcon ? qvariant_cast<QIcon>(decoration) : QIcon();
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
  if (!record.Valid()) return;
  LogViewAfterCellPaint(painter, option, clBackground, record, FSource.Repeats(row));
}

void TLogViewDelegate::LogViewAfterCellPaint(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QColor& clBackground, TRecordIndex Record, int iRepeats) const {
  QRect r = option.rect;
  r.setLeft(r.left() + TLogViewPainter::iTextIndent);
  if (r.width() <= 0 || r.height() <= 0) return;
  painter->save();
  painter->setClipRect(r, Qt::IntersectClip);
  QFont regular = option.font;
  regular.setBold(false);
  const qreal right = r.left() + r.width();
  // A message much longer than the cell shows is tokenized, highlighted and drawn only up to a
  // limit well past the right edge; when its text is so narrow that the limit falls short of the
  // edge, it is drawn again with a larger one.
  const qreal slack = 2 * option.fontMetrics.height();
  qsizetype limit = FClipLongMessages ? qsizetype(r.width()) / 2 + 64 : -1;
  qreal x = r.left();
  TLogPaintSource::TLine& line = FLine;
  for (;;) {
    if (!FSource.Line(Record, limit, line)) break;
    const QStringView text = line.FText;
    painter->fillRect(r, clBackground);
    x = r.left();
    // The tokens drawn whole or in part before the cell's right edge: runs that start beyond it
    // draw nothing.
    int drawn = line.FTokens;
    for (size_t k = 0; k < line.FRuns.size(); ++k) {
      const TLogPaintSource::TRun& run = line.FRuns[k];
      if (x >= right) {
        drawn = k > 0 && line.FRuns[k - 1].FToken == run.FToken ? run.FToken + 1 : run.FToken;
        break;
      }
      // Each run on its own background (yellow for what the find found, aqua for a match, else
      // the cell's own), as wide as its glyphs advance, then its glyphs, laid out once and kept.
      const QColor back = run.FBack == TLogPaintSource::TBack::Found   ? FindColour()
                          : run.FBack == TLogPaintSource::TBack::Match ? MatchColour()
                                                                       : clBackground;
      painter->setPen(TokenColour(run.FType, option.palette));
      const TLogGlyphPiece& p =
          FLayouts->FPieces.Piece(text.mid(run.FPos, run.FLength), run.FType == ttKeyword, regular, painter->device());
      const qreal y = r.top() + (r.height() - p.FHeight) / 2;
      painter->fillRect(QRectF(x, y, p.FAdvance, p.FHeight), back);
      for (const QGlyphRun& glyphs : p.FRuns) painter->drawGlyphRun(QPointF(x, y), glyphs);
      x += p.FWidth;
    }
    if (line.FLimit < 0 || drawn < line.FTokens || x >= right + slack) break;
    limit = line.FLimit * 4;
  }
  // The records folded into the row, in grey after the message; over its end when it is cut.
  if (iRepeats > 1) {
    const QString count = QString::fromLatin1("  x%1").arg(iRepeats);
    painter->setFont(regular);
    const qreal w = QFontMetricsF(regular).horizontalAdvance(count);
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(clBackground);
    painter->setPen(RepeatsColour());
    painter->drawText(QRectF(std::max<qreal>(r.left(), std::min(x, right - w)), r.top(), w, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, count);
  }
  painter->restore();
}
