// How the host shows what plug-ins give its splash screen and about box.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <vector>

#include "HostObjects.h"

class QDialog;
class QWidget;
class THost;

// The splash screen's picture: the host's title and the entries from iFirst on, each with its
// picture, title and build text. The status message is drawn over it by the splash screen.
QPixmap DrawSplashPicture(const std::vector<THostPluginEntry>& Entries, size_t iFirst);
// The colour of the splash screen's secondary texts and status message.
QColor SplashTextColour();

// The Help menu's about dialog for the entries the about box holds; the caller owns it.
QDialog* CreateAboutDialog(const std::vector<THostPluginEntry>& Entries, QWidget* Parent);

// Saves a PNG picture of the about dialog as it would show now, without showing it on screen.
bool SaveAboutPicture(const THost& Host, const QString& strFileName);
