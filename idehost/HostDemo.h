// The IDE's own actions as script commands, and the built-in demonstration session.
#pragma once

#include <QString>

// Adds the IDE's actions (save, compile, debug...) to the script language.
void RegisterHostActions();
// The script of --demo; headless it ends by printing what the window shows.
QString DemoScript(bool boolHeadless);
