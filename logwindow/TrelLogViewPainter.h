// How the list looks: the date text, the counts, the toolbar and category images, and the
// painter that draws each message token by token in colour.
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include "TrelIDENotificationTypes.h"

class TfrmDockableIDENotifications;

namespace TLogViewPainter {
// "ddd dd/mmm/yyyy hh:nn:ss.zzz" with the locale's names and separators.
QString FormatDateTime(double dtDateTime);
// A count with the locale's thousands separator and no decimals.
QString FormatCount(double dValue);
// The toolbar's pictures, and a category's coloured circle (16 x 16, lime transparent).
QIcon CaptureImage();
QIcon ClearImage();
QImage CategoryBitmap(TTrelIDENotification eCategory);
QIcon CategoryImage(TTrelIDENotification eCategory);
}  // namespace TLogViewPainter

// Paints the message column's tokens over the cell after its own drawing.
class TLogViewDelegate : public QStyledItemDelegate {
 public:
  explicit TLogViewDelegate(TfrmDockableIDENotifications* Form);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TfrmDockableIDENotifications* FForm;
};
