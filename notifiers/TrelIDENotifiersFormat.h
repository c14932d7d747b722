// The one `%` formatter of the plug-in, for the notifiers' lines and the version texts alike: each
// "%s", "%d", "%x" or "%p" of the format takes the next of the already converted values, in one
// pass, so that a value holding a '%' is never read as a placeholder; "%%" is a percent sign and
// any other '%' stays as written. A placeholder past the last value is left empty, so that a
// changed format (a resource) cannot read past its values.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

#include "HostInterfaces.h"

// A format in code (Latin-1).
QString TrelFormat(const char* strFormat, std::initializer_list<QString> Values);
// A format read at run time.
QString TrelFormat(const QString& strFormat, const QStringList& Values);

// Upper-case hexadecimal without leading zeros ("%x"); 0 for nil.
QString HexText(const void* p);
// Upper-case hexadecimal zero-padded to the pointer width of this host ("%p").
QString PointerText(const void* p);
// The text of a string list: every string followed by CR LF; "(no list)" when absent.
QString StringListText(const QStringList* List);
