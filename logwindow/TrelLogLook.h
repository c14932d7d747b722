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
// A 16 x 16 picture with lime as the transparent colour, drawn pixel for pixel at every size the
// toolbar or the list asks for: whole multiples of it without smoothing, never scaled down.
QIcon PixelIcon(const QImage& Image);
// The application's style for a toolbar, without its frame and item margins, owned by Owner.
QStyle* FlatToolBarStyle(QObject* Owner);
// The opt-ins' pictures: a funnel with a pin (Keep Filter While Capturing) and two bars (Pause
// Following), lime transparent.
QImage KeepFilterBitmap();
QImage PauseFollowingBitmap();
}  // namespace TLogLook
