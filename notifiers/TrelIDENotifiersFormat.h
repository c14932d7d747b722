// The format rule every notifier composes its text with: each "%s", "%d", "%x" or "%p" of the
// format takes the next of the already converted values, in one pass, so that a value holding a
// '%' is never read as a placeholder.
#pragma once

#include <QString>
#include <initializer_list>

#include "HostInterfaces.h"

QString TrelFormat(const char* strFormat, std::initializer_list<QString> Values);

// Upper-case hexadecimal without leading zeros ("%x"); 0 for nil.
QString HexText(const void* p);
// Upper-case hexadecimal zero-padded to the pointer width of this host ("%p").
QString PointerText(const void* p);
// The text of a string list: every string followed by CR LF; "(no list)" when absent.
QString StringListText(const QStringList* List);
