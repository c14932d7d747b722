// The user's log and settings are the user's alone: what this plug-in creates for them is
// private (folders 0700, as the XDG base directory convention asks of the folders it has us
// create; files 0600). A folder or file that already exists keeps the mode its owner gave it.
#pragma once

#include <QString>

class QSaveFile;

// Creates Folder and any missing parent, each new one 0700; true when Folder is a directory at
// the end.
bool MakePrivateFolder(const QString& strFolder);
// Makes the new file of a QSaveFile just opened 0600 when no file stood at its name (a file that
// stands there has its mode carried over by QSaveFile itself).
void MakeNewFilePrivate(QSaveFile& File, bool boolExisted);
