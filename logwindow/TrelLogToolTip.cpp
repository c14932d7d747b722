#include "TrelLogToolTip.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

#include "TrelLogColumns.h"

namespace TLogToolTip {

bool MessageIsCut(QStringView strMessage, const QFont& Font, int iCellWidth) {
  // A character is drawn at least a pixel wide, nearly always: a beginning one character longer
  // than the cell is wide that is cut already decides it.
  const qsizetype prefix = qsizetype(std::max(0, iCellWidth)) + 1;
  if (strMessage.size() > prefix && TLogColumnWidths::MessageCellWidth(strMessage.first(prefix), Font) > iCellWidth)
    return true;
  return TLogColumnWidths::MessageCellWidth(strMessage, Font) > iCellWidth;
}

QString Text(const QString& strText, const QFont& Font, int iMaxWidth, int iMaxHeight) {
  // The text's lines as its own breaks give them, each then wrapped to the width.
  const QFontMetricsF fm(Font);
  const qreal lineHeight = fm.lineSpacing();
  const int most = std::max(1, int(iMaxHeight / std::max<qreal>(1, lineHeight)));
  QStringList lines;
  bool cut = false;
  for (const QString& paragraph : strText.split(u'\n')) {
    QTextLayout layout(paragraph, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max(1, iMaxWidth));
      if (lines.size() == most) {
        cut = true;
        break;
      }
      lines << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (cut) break;
  }
  if (cut && !lines.isEmpty()) {
    // The last line shown ends in "...", within the width.
    QString& last = lines.last();
    while (!last.isEmpty() && fm.horizontalAdvance(last + QStringLiteral("...")) > iMaxWidth) last.chop(1);
    last += QStringLiteral("...");
  }
  for (QString& l : lines) l = l.toHtmlEscaped();
  // Broken here, not by the tooltip: its own wrapping would make it as wide as it likes.
  return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(lines.join(u'\n'));
}

}  // namespace TLogToolTip
