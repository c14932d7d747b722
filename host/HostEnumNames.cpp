/*
 * Keeps one constant table per enumeration and looks names up in both directions, position in the
 * table being the ordinal.
 */
#include "HostEnumNames.h"

namespace {
// Entries must stand in the order of the enumerators' values, which run from 0 without gaps.
const char* const strFileNotifications[] = {
    "ofnFileOpening",        "ofnFileOpened",           "ofnFileClosing",        "ofnDefaultDesktopLoad",
    "ofnDefaultDesktopSave", "ofnProjectDesktopLoad",   "ofnProjectDesktopSave", "ofnPackageInstalled",
    "ofnPackageUninstalled", "ofnActiveProjectChanged",
};
const char* const strCompileModes[] = {"cmOTAMake", "cmOTABuild", "cmOTACheck", "cmOTAMakeUnit"};
const char* const strCompileResults[] = {"crOTAFailed", "crOTASucceeded", "crOTABackground"};
const char* const strOperations[] = {"opInsert", "opRemove"};
}  // namespace

const TEnumNames FileNotificationNames{"TOTAFileNotification", strFileNotifications};
const TEnumNames CompileModeNames{"TOTACompileMode", strCompileModes};
const TEnumNames CompileResultNames{"TOTACompileResult", strCompileResults};
const TEnumNames OperationNames{"TOperation", strOperations};

QString TEnumNames::Text(int32_t iOrdinal) const {
  // The sign is tested first, as a negative ordinal cast to size_t would become huge. Ordinal 12
  // in the ten-name file table gives "TOTAFileNotification(12)".
  if (iOrdinal >= 0 && size_t(iOrdinal) < FNames.size()) return QString::fromLatin1(FNames[size_t(iOrdinal)]);
  return QString::fromLatin1("%1(%2)").arg(QLatin1String(FTypeName)).arg(iOrdinal);
}

int32_t TEnumNames::Find(QStringView strName) const {
  // Letter case counts: "opremove" gives -1, "opRemove" 1.
  for (size_t i = 0; i < FNames.size(); ++i)
    if (strName == QLatin1String(FNames[i])) return int32_t(i);
  return -1;
}
