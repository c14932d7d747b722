// What the tests of the log file read back: the records of a file, in file order.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include "TrelLogFileFormat.h"

// The records of a file, as "message" each, in file order.
inline QStringList FileMessages(const QString& strFile) {
  QFile f(strFile);
  QStringList out;
  if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing>")};
  for (const TLogPiece& p : ParseLogFile(f.readAll()))
    for (const TParsedLogLine& l : p.FLines)
      if (!l.FEmpty)
        out << (l.FResult == TLogLineResult::Skipped ? QStringLiteral("bad:") + l.FLine.toString()
                                                     : l.FMessage.toString());
  return out;
}
