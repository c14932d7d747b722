#include "TrelPrivateFiles.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>

bool MakePrivateFolder(const QString& strFolder) {
  const QString clean = QDir::cleanPath(QDir(strFolder).absolutePath());
  // Each missing folder from the root down, made by mkdir itself with the mode: no moment in
  // which it is open to others.
  qsizetype at = 0;
  while (at >= 0) {
    at = clean.indexOf(u'/', at + 1);
    const QByteArray part = QFile::encodeName(at < 0 ? clean : clean.left(at));
    if (part.isEmpty()) continue;
    struct stat st {};
    if (::stat(part.constData(), &st) == 0) continue;
    if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeNewFilePrivate(QSaveFile& File, bool boolExisted) {
  if (!boolExisted && File.handle() >= 0) ::fchmod(File.handle(), 0600);
}
