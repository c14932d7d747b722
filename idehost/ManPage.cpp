// Writes the manual page idehost(1) from the command table: idehost_manpage FILE.
#include <QFile>
#include <cstdio>

#include "HostHelp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: idehost_manpage FILE\n", stderr);
    return 2;
  }
  QFile f(QString::fromLocal8Bit(argv[1]));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ManPage().toUtf8()) < 0) {
    std::fprintf(stderr, "idehost_manpage: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
