// The names of the host's enumerators, by ordinal, as the IDE spells them: the plug-in's notifiers
// log them, and idehost reads the same tables to take a script's word for an enumerator.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>

struct TEnumNames {
  const char* FTypeName;
  std::span<const char* const> FNames;

  // The name of the enumerator, or "TypeName(ordinal)" when the ordinal lies outside the table,
  // so that it cannot be mistaken for a table text.
  QString Text(int32_t iOrdinal) const;
  // The ordinal of the name; -1 when the table has no such name.
  int32_t Find(QStringView strName) const;
};

// TOTAFileNotification: "ofnFileOpening" .. "ofnActiveProjectChanged".
extern const TEnumNames FileNotificationNames;
// TOTACompileMode: "cmOTAMake" .. "cmOTAMakeUnit".
extern const TEnumNames CompileModeNames;
// TOTACompileResult: "crOTAFailed", "crOTASucceeded", "crOTABackground".
extern const TEnumNames CompileResultNames;
// TOperation: "opInsert", "opRemove".
extern const TEnumNames OperationNames;
