// A message cell's tooltip: shown only where the message is cut at the cell's right edge, and then
// the message as plain text, wrapped at most at half the screen's width and cut at its height.
#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

namespace TLogToolTip {
// Whether a message drawn in a message cell iCellWidth pixels wide (its image included) is cut at
// the cell's right edge. A long message is measured no further than the cell reaches.
bool MessageIsCut(QStringView strMessage, const QFont& Font, int iCellWidth);
// The tooltip's rich text: strText as plain text (no markup in it is read), broken into lines of
// at most iMaxWidth pixels in Font, at spaces where it can, and no more lines than fill
// iMaxHeight pixels; a text cut ends in "...".
QString Text(const QString& strText, const QFont& Font, int iMaxWidth, int iMaxHeight);
}  // namespace TLogToolTip
