// A text as a one-line report shows it: the plug-in's setting warnings and the host's dump both
// print texts they did not write, so both escape them the same way.
#pragma once

#include <QString>

// NUL (which would end a C string there) as \0, line breaks and tabs as \n, \r, \t, any other
// control character (ESC, DEL, the C1 controls) as \xHH, so that the text stays on one line and
// cannot drive a terminal; a backslash stays as it is, so paths read as written.
QString PrintableText(const QString& strText);
