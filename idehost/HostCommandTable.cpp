// The command table of the script language and its help.
#include "HostCommandTable.h"

#include <utility>

namespace {
// The vector comes into being at the first call, so it is there for whichever part registers
// first.
std::vector<TCommand>& Table() {
  static std::vector<TCommand> table;
  return table;
}

bool IsExpectation(const TCommand& c) { return c.FGroup == TCommandGroup::Expectation; }
}  // namespace

const std::vector<TCommand>& Commands() { return Table(); }

// Two entries count as the same when their names match and both or neither are expectations; the
// other groups are not told apart. So `compare` can stand once as a user's command and once as an
// expectation, while a Host and a User command of one name would replace each other. The
// replacement keeps the old place in the table, and with it the place in the help.
void AddCommand(TCommand Command) {
  for (TCommand& c : Table())
    if (c.FName == Command.FName && IsExpectation(c) == IsExpectation(Command)) {
      c = std::move(Command);
      return;
    }
  Table().push_back(std::move(Command));
}

void AddCommand(const char* strName, const char* strUsage, const char* strHelp, TCommandGroup Group, size_t iMin,
                size_t iMax, TRunCommand Run) {
  AddCommand({QString::fromLatin1(strName), QString::fromLatin1(strUsage), QString::fromUtf8(strHelp), Group, iMin,
              iMax, std::move(Run)});
}

// The pointer leads into the table itself, so it must not be kept across a later AddCommand, which
// may move the entries.
const TCommand* FindCommand(const QString& strName, bool boolExpectation) {
  for (const TCommand& c : Table())
    if (c.FName == strName && IsExpectation(c) == boolExpectation) return &c;
  return nullptr;
}

QStringList CommandNames(bool boolExpectation) {
  QStringList out;
  for (const TCommand& c : Table())
    if (IsExpectation(c) == boolExpectation) out << c.FName;
  return out;
}

void RegisterCommands() {
  static bool registered = false;
  if (registered) return;
  // Set before the parts run, so a second call adds nothing, even one made while they register.
  registered = true;
  // The order of these calls is the order within a group of the help, as CommandHelp walks the
  // table from front to back.
  RegisterHostCommands();
  RegisterUserCommands();
  RegisterExpectations();
  RegisterListCommands();
  RegisterFindCommands();
  RegisterGlanceCommands();
  RegisterDetailsCommands();
  RegisterDurationCommands();
  RegisterTabsCommands();
  RegisterCompareCommands();
  RegisterFilterCommands();
  RegisterHostActions();
}

// ---------------------------------------------------------------------------------------------
// Help
// ---------------------------------------------------------------------------------------------

// TEXT cut into lines of at most WIDTH characters, each indented.
QString Wrapped(const QString& strText, int iIndent, int iWidth) {
  QString out, line;
  for (const QString& word : strText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // With an indent of 6, a width of 20 and 8 characters in the line, a word of 6 makes 6 + 8 + 1
    // + 6 = 21 and starts a new line. A word too long for the width is not cut: it gets a line of
    // its own.
    if (!line.isEmpty() && iIndent + line.size() + 1 + word.size() > iWidth) {
      out += QString(iIndent, QLatin1Char(' ')) + line + QLatin1Char('\n');
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  if (!line.isEmpty()) out += QString(iIndent, QLatin1Char(' ')) + line + QLatin1Char('\n');
  return out;
}

namespace {

const char* GroupTitle(TCommandGroup g) {
  switch (g) {
    case TCommandGroup::Host: return "Host commands";
    case TCommandGroup::Callback: return "Callbacks";
    case TCommandGroup::User: return "Acting as the user, in the plug-in's window";
    case TCommandGroup::Expectation: return "Expectations (a TEXT or VALUE may be written: like REGEX)";
    case TCommandGroup::Action:
      return "The IDE's own actions (what a user does; each sends the IDE's callbacks in order)";
  }
  return "";
}

QString OneHelp(const TCommand& c, int iWidth) {
  return QStringLiteral("  %1\n").arg(c.FUsage) + Wrapped(c.FHelp, 6, iWidth);
}
}  // namespace

QString CommandHelp(int iWidth) {
  QString s;
  for (TCommandGroup g : {TCommandGroup::Host, TCommandGroup::Callback, TCommandGroup::User, TCommandGroup::Expectation,
                          TCommandGroup::Action}) {
    s += QStringLiteral("\n%1:\n").arg(QLatin1String(GroupTitle(g)));
    for (const TCommand& c : Table())
      if (c.FGroup == g) s += OneHelp(c, iWidth);
  }
  return s;
}

QString CommandHelpFor(const QString& strPrefix) {
  QString s;
  const bool expectation = strPrefix.startsWith(QLatin1String("expect "));
  // "expect " is 7 characters, so "expect com" looks for expectations starting with "com". Without
  // it the prefix is held against commands and expectations alike, and an empty prefix matches
  // every entry.
  const QString name = expectation ? strPrefix.mid(7).trimmed() : strPrefix;
  for (const TCommand& c : Table())
    if ((expectation ? IsExpectation(c) : true) && c.FName.startsWith(name)) s += OneHelp(c, 100);
  return s;
}
