// The one table of the script language: every command, the IDE's actions and the expectations,
// each with its usage, its help and how many words it takes. The script runner, `--help`, the
// console's `help` and the manual page all read it; the commands themselves are in the files
// named beside their parts below, on top of the table and the runner.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "HostWords.h"

class TScriptRunner;

// Runs a command's line; W holds all its words, the name included.
using TRunCommand = std::function<void(TScriptRunner& Runner, const TWords& W)>;

// Where a command belongs, as the help lists them.
enum class TCommandGroup { Host, Callback, User, Expectation, Action };

struct TCommand {
  // The first word; for an expectation, the word after `expect`.
  QString FName;
  // The words as written, e.g. "rename OLD NEW" or "expect rows N".
  QString FUsage;
  // What the host does, in a sentence or two.
  QString FHelp;
  TCommandGroup FGroup = TCommandGroup::Host;
  // How many words may follow the name (after `expect NAME` for an expectation); more or fewer
  // is "wrong number of words" with the usage.
  size_t FMin = 0;
  size_t FMax = 0;
  // Runs the line; W holds all its words, the name included.
  TRunCommand FRun;
};

// Words a command may take at most when it takes a list.
constexpr size_t iManyWords = 100000;

// Every command in the order of the help, filled once by RegisterCommands.
const std::vector<TCommand>& Commands();
// Adds a command; a second one of the same name and group replaces the first.
void AddCommand(TCommand Command);
void AddCommand(const char* strName, const char* strUsage, const char* strHelp, TCommandGroup Group, size_t iMin,
                size_t iMax, TRunCommand Run);
// The command NAME (an expectation's name for the Expectation group), or nullptr.
const TCommand* FindCommand(const QString& strName, bool boolExpectation = false);
// The names of the commands, or of the expectations, for messages and completion.
QStringList CommandNames(bool boolExpectation = false);

// Fills the table: host commands, callbacks, acting as the user, expectations, IDE actions.
void RegisterCommands();
// Each part of the table, registered by RegisterCommands, each in a file of its own.
void RegisterHostCommands();  // HostCommands.cpp
void RegisterUserCommands();  // HostUserCommands.cpp
void RegisterExpectations();  // HostExpect.cpp
// The user's commands and expectations for selection, scrolling, the context menu and export.
void RegisterListCommands();  // HostListCommands.cpp
// Find, bookmarks, the header's and a tool button's menus; the find bar's keys (after the list's).
void RegisterFindCommands();  // HostFindCommands.cpp
// The header's Duration Column, highlight rules, the summary, and their expectations.
void RegisterGlanceCommands();  // HostGlanceCommands.cpp
// The details pane and what it lists.
void RegisterDetailsCommands();  // HostDetailsCommands.cpp
// The pair rules, the summary's durations, the picture of a dialog.
void RegisterDurationCommands();  // HostDurationCommands.cpp
// Other logs in tabs, sessions, and the notice line.
void RegisterTabsCommands();  // HostTabsCommands.cpp
// The baseline and comparisons, and what the Comparison window lists.
void RegisterCompareCommands();  // HostCompareCommands.cpp
// The filter field, named filters and views, and what the field shows.
void RegisterFilterCommands();  // HostFilterCommands.cpp
void RegisterHostActions();     // HostActions.cpp

// TEXT cut into lines of at most WIDTH characters, each indented by INDENT.
QString Wrapped(const QString& strText, int iIndent, int iWidth);
// The help of the commands, grouped, as `--help` prints it (lines of at most WIDTH characters).
QString CommandHelp(int iWidth = 100);
// The help of one command, or of every command starting with PREFIX; empty when none.
QString CommandHelpFor(const QString& strPrefix);
