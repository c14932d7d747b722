// The IDE's rule for file names: equal when of the same length and equal code unit by code unit
// once a-z are mapped to A-Z, as on Windows, without any locale or non-ASCII folding. The host's
// module lookup and the plug-in's list of module notifiers both use it, so that they agree on
// which file a name means.
#pragma once

#include <QStringView>

bool SameFileName(QStringView a, QStringView b);
