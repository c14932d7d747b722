// A message's parts, as the notifiers write a line:
//   Interface[Version][(Instance)].Method[ = Arguments]
// "IOTAModuleNotifier80(Unit1.pas).ModuleRenamed = NewName: Unit2.pas" is of interface
// IOTAModuleNotifier at version 80, on the instance Unit1.pas (a file, or a project's whole file
// name), method ModuleRenamed, with the argument NewName. The arguments are "Name: Value" items
// joined by ", " (a value may hold ", " as long as what follows is not another item), or one bare
// value ("GetName = TrelIDENotifier"). A value may be a list: a set "[wsEnabled, wsChecked]", or a
// string list, each line ended by a line break (recorded as "\n", a backslash and an n); a quoted
// value ('...', a quote doubled within) and a set are each one value, whatever they hold.
// The kind is the text before the first " = ", the whole message without one: what "Hide Lines
// Like This" hides, the summary counts and the pairs are found by. Everything that reads a line's
// parts reads them here; only the painter's tokenizer cuts a line its own way, for its colours.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <vector>

// The length of the kind of the message of n units (or Latin-1 characters) at p: where its first
// " = " starts, n when it has none. For the passes that find every record's kind.
size_t MessageKindLength(const char16_t* p, size_t n);
size_t MessageKindLength(const char* p, size_t n);

// One argument: its name (empty for a bare value) and its value as written.
struct TMsgArgument {
  QStringView FName;
  QStringView FValue;
};

class TMsgParts {
 public:
  TMsgParts() = default;
  // The parts of Message, which must outlive them: each is a view on it.
  explicit TMsgParts(QStringView Message);

  // Whether the kind is Interface[Version][(Instance)].Method, as every notifier writes it; a line
  // of another form (a log file may hold any) has only a kind and perhaps arguments.
  bool Valid() const { return !FMethod.isNull(); }
  QStringView Kind() const { return FKind; }
  // The interface's name without its version: "IOTAIDENotifier" of "IOTAIDENotifier80".
  QStringView Interface() const { return FInterface; }
  // The digits after the interface's name ("80"), empty for none.
  QStringView Version() const { return FVersion; }
  // What the parentheses hold, without them; null when there are none.
  QStringView Instance() const { return FInstance; }
  QStringView Method() const { return FMethod; }
  // The text after the first " = ", null when there is none.
  QStringView Arguments() const { return FArguments; }
  // The arguments in order; a bare value is one without a name.
  const std::vector<TMsgArgument>& Items() const { return FItems; }
  // The value of the argument Name; null when the line has none of that name.
  QStringView Argument(QStringView Name) const;

  // A value's items, one a line as a list shows them: a set's members, a string list's lines, or
  // else the value itself.
  static std::vector<QStringView> ListItems(QStringView Value);
  // A quoted value's text, its doubled quotes single; any other value as it is.
  static QString Unquoted(QStringView Value);

 private:
  QStringView FKind, FInterface, FVersion, FInstance, FMethod, FArguments;
  std::vector<TMsgArgument> FItems;
};
