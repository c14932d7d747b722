// How the list keeps readable on any palette, and the toolbar pictures drawn pixel for pixel.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPalette>

class QStyle;

namespace TLogLook {
// The palette of the list: a light base and dark text of its own, since the category and token
// colours (navy, maroon, black...) are fixed; the selection highlight and its text stay the
// given palette's.
QPalette LightBase(const QPalette& Palette);
// The selection of the list over its light base: the palette's highlight blended lightly over
// white, with dark text, so that every token colour keeps a contrast of at least 3:1 on it; the
// row is framed in the palette's own highlight (SelectionFrame).
QPalette LightSelection(const QPalette& Palette);
QColor SelectionFrame(const QPalette& Palette);
// The contrast ratio of two colours (WCAG's relative luminance), from 1 to 21.
double Contrast(const QColor& a, const QColor& b);
// A 16 x 16 picture with lime as the transparent colour, drawn pixel for pixel at every size the
// toolbar or the list asks for: whole multiples of it without smoothing, never scaled down.
QIcon PixelIcon(const QImage& Image);
// The application's style for a toolbar, without its frame and item margins, owned by Owner.
QStyle* FlatToolBarStyle(QObject* Owner);
// The opt-ins' pictures: a funnel with a pin (Keep Filter While Capturing) and two bars (Pause
// Following), lime transparent.
QImage KeepFilterBitmap();
QImage PauseFollowingBitmap();
// Fold Repeats: three lines pressed into one.
QImage FoldRepeatsBitmap();
// Details: a list over a pane of names and values.
QImage DetailsBitmap();
}  // namespace TLogLook
