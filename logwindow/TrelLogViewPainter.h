// How the list looks: the toolbar and category images, and the painter that draws each message
// token by token in colour. The date and count texts are TrelLogTexts.h.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLine>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogIndex.h"
#include "TrelLogPaintSource.h"

class QTableView;
struct TLogCellLayouts;

namespace TLogViewPainter {
// The toolbar's pictures, and a category's coloured circle (16 x 16, lime transparent).
QIcon CaptureImage();
QIcon ClearImage();
QImage CategoryBitmap(TTrelIDENotification eCategory);
// A category's colour (black for a number outside the twelve).
QColor CategoryColour(TTrelIDENotification eCategory);
QIcon CategoryImage(TTrelIDENotification eCategory);
// The list's look: font, header, selection colours that ignore the focus, column alignment.
void StyleLogView(QTableView* LogView);
// The part of a message cell left of the text: column margin, image and spacing.
constexpr int iImageWidth = 16;
constexpr int iTextIndent = iImageWidth + 8;
}  // namespace TLogViewPainter

// Draws each cell as the list would, black grid lines on its right and bottom edge, and in the
// message column the category image and the message's tokens in colour. What it draws comes from
// the source it is handed (TLogPaintSource): the rows' records, their runs, marks and highlights.
// The texts' layouts are kept for the rows last painted (TrelLogCellLayouts.h).
class TLogViewDelegate : public QStyledItemDelegate {
 public:
  TLogViewDelegate(const TLogPaintSource& Source, QObject* Parent);
  ~TLogViewDelegate() override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Whether a long message is tokenized and drawn only as far as the cell shows (the default),
  // or whole: the pixels are the same either way.
  void SetClipLongMessages(bool boolClip) { FClipLongMessages = boolClip; }
  // Between the two, the cells' grid lines are gathered, and EndGrid draws them all in one call.
  void BeginGrid();
  void EndGrid(QPainter* painter);

 private:
  // A cell of plain text (the date, the duration), as the style draws it.
  void PaintTextCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void PaintMessageCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // The tokens over the text part of the cell, the message column's after-paint.
  void LogViewAfterCellPaint(QPainter* painter, const QStyleOptionViewItem& option, const QColor& clBackground,
                             TRecordIndex Record, int iRepeats) const;
  const TLogPaintSource& FSource;
  bool FClipLongMessages = true;
  mutable TLogPaintSource::TLine FLine;  // the runs of the cell being painted
  std::unique_ptr<TLogCellLayouts> FLayouts;
  bool FGathering = false;
  mutable std::vector<QLine> FGridLines;
};
