// The module's own version, read from its file, and the texts built from it.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>

// Reads the file version of this module; leaves the four outputs as they are when the module
// carries no version information.
void ReadModuleVersion(int& iMajor, int& iMinor, int& iRelease, int& iBuild);

// The file this module was loaded from (the program's own file for code linked into a program).
QString ModuleFileName();
// The file version of the module file strFileName: false, with the outputs untouched, when the
// file carries no version information or cannot be read as a module.
bool ReadFileVersion(const QString& strFileName, int& iMajor, int& iMinor, int& iRelease, int& iBuild);
// The version information's string entries ("FileVersion", "ProductVersion", ...) of a module
// file; empty when it has none.
QMap<QString, QString> ReadFileVersionStrings(const QString& strFileName);

// A string or bitmap resource of the module; empty when the module lacks it.
QString LoadResourceString(const char* strName);
QImage LoadResourceBitmap(const char* strName);

// The texts of the splash screen and about box entries.
QString RevisionLetter(int iRelease);
QString PluginTitle(int iMajor, int iMinor, int iRelease);
QString BuildText(int iMajor, int iMinor, int iRelease, int iBuild);
QString SKUText(int iMajor, int iMinor, int iRelease, int iBuild);
