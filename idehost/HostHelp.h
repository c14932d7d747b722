// What idehost says about itself: the usage line, `--help` and the manual page idehost(1), all
// made from the options below and the command table, so that they say the same.
#pragma once

#include <QString>
#include <vector>

struct TOptionHelp {
  const char* FUsage;  // "--pace MS"
  const char* FHelp;
};
// The command line's options, in the order of the usage line.
const std::vector<TOptionHelp>& OptionHelp();

// The usage line(s), ending with a line break.
QString UsageText();
// Everything --help prints.
QString HelpText();
// The manual page idehost(1), in roff (man(7) macros).
QString ManPage();
