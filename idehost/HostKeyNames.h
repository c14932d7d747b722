// The modifiers that lead a key name in a script (Ctrl+Shift+End): the user's `key` and the find
// bar's and bookmarks' keys read them alike.
#pragma once

#include <QString>
#include <Qt>
#include <cstring>
#include <utility>

class QWidget;

// One key press and release of NAME (Backspace, Escape, Tab, Return, End, Home, PageUp, PageDown,
// Up, Down, a letter or U+XXXX, with modifiers) sent to TARGET as a keyboard would; a script error
// for a name it does not know (HostUserCommands.cpp).
void SendNamedKey(QWidget* target, const QString& strName);

// Takes the leading modifiers, each with its +, off Key and returns them; what is left is the
// key itself (never empty: "Ctrl+" alone is a key named so).
inline Qt::KeyboardModifiers TakeKeyModifiers(QString& strKey) {
  static const std::pair<const char*, Qt::KeyboardModifier> modifiers[] = {{"Ctrl+", Qt::ControlModifier},
                                                                           {"Shift+", Qt::ShiftModifier},
                                                                           {"Alt+", Qt::AltModifier},
                                                                           {"Meta+", Qt::MetaModifier}};
  Qt::KeyboardModifiers mods;
  for (bool more = true; more;) {
    more = false;
    for (const auto& [name, mod] : modifiers)
      if (strKey.size() > int(strlen(name)) && strKey.startsWith(QLatin1String(name))) {
        mods |= mod;
        strKey = strKey.mid(qsizetype(strlen(name)));
        more = true;
      }
  }
  return mods;
}
