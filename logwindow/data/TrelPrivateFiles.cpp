/*
 * Opens, appends to and replaces files through POSIX descriptors, so that what is checked with
 * fstat is the very file then read or written. The append and replace classes share one course:
 * Open, Write as often as needed, then Commit; Cancel, also run by their destructors, undoes what
 * was not committed. The append class undoes by cutting the file back, the replace class by
 * removing a temporary file whose name carries the process id. That id lets the cleanup at the end
 * tell leftovers of dead processes from files still being written. Failures come back as false
 * with a reason in strError.
 */
#include "TrelPrivateFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>
#include <utility>

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }
QString SystemReason(int iErrno) { return QString::fromLocal8Bit(std::strerror(iErrno)); }

TFileKind KindOf(mode_t m) {
  if (S_ISREG(m)) return TFileKind::Regular;
  if (S_ISDIR(m)) return TFileKind::Directory;
  if (S_ISLNK(m)) return TFileKind::Symlink;
  if (S_ISFIFO(m)) return TFileKind::Fifo;
  if (S_ISCHR(m) || S_ISBLK(m)) return TFileKind::Device;
  if (S_ISSOCK(m)) return TFileKind::Socket;
  return TFileKind::Other;
}

QString NotRegular(TFileKind k) { return L1("it is ") + FileKindText(k) + L1(", not a regular file"); }

// Padded to eight digits because MatchesOwn accepts exactly eight: a random 0x1f becomes
// "0000001f".
QString Hex8() { return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')); }

// The prefix is compared as plain text, so dots or brackets in a log's name have no pattern
// meaning; only the tail goes through the expression. After the prefix, "1234-0a1b2c3d" gives the
// id 1234, while "0123-0a1b2c3d" (leading zero) or seven hex digits do not match. iPid is written
// only on a match.
bool MatchesOwn(const QString& strName, const QString& strPrefix, int64_t* iPid) {
  if (!strName.startsWith(strPrefix)) return false;
  static const QRegularExpression tail(QStringLiteral("^([1-9][0-9]{0,9})-[0-9a-f]{8}$"));
  const QRegularExpressionMatch m = tail.match(QStringView(strName).sliced(strPrefix.size()));
  if (!m.hasMatch()) return false;
  // At most ten digits get here, so the number cannot overflow 64 bits; it may still exceed a
  // process id's range, which ProcessRuns checks.
  if (iPid) *iPid = m.captured(1).toLongLong();
  return true;
}

}  // namespace

bool MakePrivateFolder(const QString& strFolder) {
  const QString clean = QDir::cleanPath(QDir(strFolder).absolutePath());
  // Each missing folder from the root down, made by mkdir itself with the mode: no moment in
  // which it is open to others.
  qsizetype at = 0;
  while (at >= 0) {
    // Starting the search at 1 skips the leading slash. "/home/u/x" gives "/home", "/home/u", and
    // then, with no slash left, at is -1: the whole path is taken and the loop ends.
    at = clean.indexOf(u'/', at + 1);
    const QByteArray part = QFile::encodeName(at < 0 ? clean : clean.left(at));
    if (part.isEmpty()) continue;
    struct stat st {};
    if (::stat(part.constData(), &st) == 0) continue;
    // EEXIST is no failure: another process may have made the folder between the stat and here.
    // Whether it really is a folder is settled by the stat at the end.
    if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeNewFilePrivate(QSaveFile& File, bool boolExisted) {
  if (!boolExisted && File.handle() >= 0) ::fchmod(File.handle(), 0600);
}

QString FolderNotPrivate(const QString& strFolder) {
  struct stat st {};
  // A folder that cannot be examined gives no reason, the same as a private one, so an empty
  // result alone does not prove that the folder exists.
  if (::stat(QFile::encodeName(strFolder).constData(), &st) != 0) return {};
  if (st.st_uid != ::geteuid()) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[1024];
    // An owner without an account entry, or one whose entry does not fit the buffer, is named by
    // number.
    const QString owner = ::getpwuid_r(st.st_uid, &pw, buf, sizeof buf, &found) == 0 && found
                              ? QString::fromLocal8Bit(pw.pw_name)
                              : QString::number(st.st_uid);
    return QString::fromLatin1("it belongs to the user %1").arg(owner);
  }
  if (st.st_mode & S_IWOTH)
    return QString::fromLatin1("others may write to it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
  return {};
}

unsigned PrivateModeFor(const struct stat* St, const QString& strFolder) {
  // All conditions must hold for the mode to be kept: the user's own 0644 file stays 0644 in a
  // private folder, but counts as 0600 in a folder with mode 0777.
  if (St && S_ISREG(St->st_mode) && St->st_uid == ::geteuid() && FolderNotPrivate(strFolder).isEmpty())
    return unsigned(St->st_mode & 07777);
  return 0600;
}

TFileKind FileKindAt(const QString& strPath) {
  struct stat st {};
  // ENOTDIR means that a parent in the path is no folder, so nothing can stand there either. Other
  // errors, such as a parent that may not be searched, leave the question open: Unknown, not
  // Missing.
  if (::lstat(QFile::encodeName(strPath).constData(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TFileKind::Missing : TFileKind::Unknown;
  return KindOf(st.st_mode);
}

QString FileKindText(TFileKind eKind) {
  switch (eKind) {
    case TFileKind::Missing: return L1("missing");
    case TFileKind::Regular: return L1("a regular file");
    case TFileKind::Directory: return L1("a directory");
    case TFileKind::Symlink: return L1("a symbolic link");
    case TFileKind::Fifo: return L1("a named pipe (FIFO)");
    case TFileKind::Device: return L1("a device");
    case TFileKind::Socket: return L1("a socket");
    case TFileKind::Other: return L1("not a file");
    case TFileKind::Unknown: break;
  }
  return L1("of a kind that cannot be told");
}

TRegularFile::~TRegularFile() { Close(); }

void TRegularFile::Close() {
  if (FFd >= 0) ::close(FFd);
  // Reset so that a second Close, or the destructor after one, does not close a number the system
  // may have given to another file since.
  FFd = -1;
}

bool TRegularFile::Open(const QString& strPath, QString& strError, TFileKind* eKind) {
  Close();
  // Set first, so the caller has a defined value even when fstat fails below.
  if (eKind) *eKind = TFileKind::Unknown;
  const QByteArray path = QFile::encodeName(strPath);
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, O_NOFOLLOW makes a link as
  // the last part of the path fail with ELOOP, and O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int e = errno;
    const TFileKind k = e == ELOOP ? TFileKind::Symlink : FileKindAt(strPath);
    if (eKind) *eKind = e == ENOENT ? TFileKind::Missing : k;
    // The kind is reported only when it explains the refusal. A socket gives "it is a socket, not
    // a regular file"; a regular file without read permission gives the system's own text.
    strError = (k != TFileKind::Regular && k != TFileKind::Missing && k != TFileKind::Unknown) ? NotRegular(k)
                                                                                               : SystemReason(e);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    strError = SystemReason(errno);
    ::close(fd);
    return false;
  }
  const TFileKind k = KindOf(st.st_mode);
  if (eKind) *eKind = k;
  if (k != TFileKind::Regular) {
    strError = NotRegular(k);
    ::close(fd);
    return false;
  }
  // Reads block from here on (a regular file's reads do anyway).
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FFd = fd;
  FSize = uint64_t(st.st_size);
  return true;
}

void TRegularFile::Restat() {
  struct stat st {};
  // If fstat fails, the former size stays in force.
  if (FFd >= 0 && ::fstat(FFd, &st) == 0) FSize = uint64_t(st.st_size);
}

bool TRegularFile::Read(QByteArray& Bytes, QString& strError) const {
  Bytes.clear();
  if (FFd < 0) {
    strError = L1("not open");
    return false;
  }
  // Checked before the conversion to the signed qsizetype, which a larger value would not survive.
  if (FSize > uint64_t(std::numeric_limits<qsizetype>::max() / 2)) {
    strError = L1("it is too large to be read");
    return false;
  }
  Bytes.resize(qsizetype(FSize));
  qsizetype got = 0;
  while (got < Bytes.size()) {
    // One pread may return fewer bytes than asked for, so the rest is requested from where the
    // last one ended.
    const qsizetype n = ReadAt(uint64_t(got), Bytes.data() + got, Bytes.size() - got, strError);
    if (n < 0) {
      Bytes.clear();
      return false;
    }
    if (n == 0) break;  // cut shorter meanwhile: what there is
    got += n;
  }
  Bytes.truncate(got);
  return true;
}

qsizetype TRegularFile::ReadAt(uint64_t iOffset, char* Buf, qsizetype iLen, QString& strError) const {
  for (;;) {
    // pread takes its offset as an argument and leaves the descriptor's position alone, which is
    // what lets several threads read through one object.
    const ssize_t n = ::pread(FFd, Buf, size_t(iLen), off_t(iOffset));
    if (n >= 0) return qsizetype(n);
    if (errno != EINTR) {
      strError = SystemReason(errno);
      return -1;
    }
  }
}

TFileKind ReadRegularFile(const QString& strPath, QByteArray& Bytes, QString& strError) {
  TRegularFile f;
  TFileKind kind = TFileKind::Unknown;
  // Open can fail on a regular file, for lack of permission for example. That is turned into
  // Unknown, so that Regular as a result means that Bytes was read.
  if (!f.Open(strPath, strError, &kind)) return kind == TFileKind::Regular ? TFileKind::Unknown : kind;
  return f.Read(Bytes, strError) ? TFileKind::Regular : TFileKind::Unknown;
}

bool AppendToRegularFile(const QString& strPath, const QByteArray& Bytes, QString& strError) {
  TAppendFile file;
  return file.Open(strPath, strError) && file.Write(Bytes, strError) && file.Commit(strError);
}

bool TAppendFile::Open(const QString& strPath, QString& strError) {
  // Has to come before FPath and FCreated change: Cancel uses both to undo a file still open from
  // an earlier call.
  Cancel();
  FPath = QFile::encodeName(strPath);
  constexpr int iFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  FCreated = false;
  int fd = ::open(FPath.constData(), iFlags);
  if (fd < 0 && errno == ENOENT) {
    // Creating is a separate, exclusive step so that FCreated is true only for a file made here.
    // If another process makes it in between, this fails with EEXIST, and Cancel can never remove
    // that process's file.
    fd = ::open(FPath.constData(), iFlags | O_CREAT | O_EXCL, 0600);
    FCreated = fd >= 0;
  }
  if (fd < 0) {
    const int e = errno;
    const TFileKind k = e == ELOOP ? TFileKind::Symlink : FileKindAt(strPath);
    strError = (k != TFileKind::Regular && k != TFileKind::Missing && k != TFileKind::Unknown) ? NotRegular(k)
                                                                                               : SystemReason(e);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    strError = ::fstat(fd, &st) != 0 ? SystemReason(errno) : NotRegular(KindOf(st.st_mode));
    ::close(fd);
    return false;
  }
  // What is added to a file of another user, or in a folder others may write to, is private:
  // the file is made 0600 first (refused when it cannot be).
  const unsigned mode = PrivateModeFor(&st, QFileInfo(strPath).absolutePath());
  // Done before anything is written. For another user's 0644 file the wanted mode is 0600, and
  // fchmod fails for a process that neither owns the file nor is privileged, so the append is
  // refused.
  if (!FCreated && (st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
    strError =
        QString::fromLatin1("it belongs to another user, who could read what is added (%1)").arg(SystemReason(errno));
    ::close(fd);
    return false;
  }
  FFd = fd;
  FSizeBefore = int64_t(st.st_size);
  return true;
}

bool TAppendFile::OpenLocked(const QString& strPath, int iWaitMs, const std::atomic<bool>* Stop, QString& strError) {
  // Taken once, outside the loop, so that opening the file again does not start the wait anew.
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    if (!Open(strPath, strError)) return false;
    // Polled without blocking, since a blocking flock would notice neither the time limit nor
    // Stop. The lock is tried before the time is looked at, so iWaitMs 0 still gets one attempt.
    while (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
      if ((e != EWOULDBLOCK && e != EINTR) || waited >= iWaitMs || (Stop && Stop->load())) {
        strError = e == EWOULDBLOCK || e == EINTR ? L1("another process holds it") : SystemReason(e);
        ::close(std::exchange(FFd, -1));  // nothing written: nothing to undo
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still the file at that name: not taken away while the lock was awaited.
    struct stat held {
    }, named{};
    // Device and inode together identify a file. If they differ, the lock is on a file no longer
    // at this name, and appending there would miss the current one.
    if (::fstat(FFd, &held) == 0 && ::lstat(FPath.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      // The size from Open may be out of date: with 100 bytes then and 140 once the lock is held,
      // a Cancel back to 100 would cut off 40 bytes another process appended.
      FSizeBefore = int64_t(held.st_size);
      return true;
    }
    ::close(std::exchange(FFd, -1));
  }
}

bool TAppendFile::Write(const char* pData, qsizetype iSize, QString& strError) {
  if (FFd < 0) {
    strError = L1("not open");
    return false;
  }
  qsizetype done = 0;
  while (done < iSize) {
    const ssize_t n = ::write(FFd, pData + done, size_t(iSize - done));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes is treated as a full disk; otherwise the loop could go round without end.
    if (n <= 0) {
      strError = SystemReason(n < 0 ? errno : ENOSPC);
      // Undoes all pieces since Open, not just this one, and leaves the object closed. The reason
      // is taken before, as the calls in Cancel may change errno.
      Cancel();
      return false;
    }
    done += n;
  }
  return true;
}

bool TAppendFile::Commit(QString& strError) {
  if (FFd < 0) {
    strError = L1("not open");
    return false;
  }
  // Given up before the close, so that Cancel and the destructor find nothing to undo from here
  // on. The close also releases the lock taken by OpenLocked.
  const int fd = std::exchange(FFd, -1);
  if (::close(fd) != 0) {
    strError = SystemReason(errno);
    return false;
  }
  return true;
}

void TAppendFile::Cancel() {
  if (FFd < 0) return;
  // Nothing half: the file is cut back to where it ended, or goes when it was made for this.
  (void)!::ftruncate(FFd, off_t(FSizeBefore));
  ::close(FFd);
  FFd = -1;
  if (FCreated) ::unlink(FPath.constData());
}

TAtomicFile::TAtomicFile(QString strFinal) : FFinal(std::move(strFinal)) {}

TAtomicFile::~TAtomicFile() { Cancel(); }

bool TAtomicFile::Open(QString& strError) {
  Cancel();
  const QFileInfo final(FFinal);
  struct stat st {};
  const QByteArray finalPath = QFile::encodeName(FFinal);
  mode_t mode = 0600;
  // lstat, so that a symbolic link at the final name is seen as a link and refused. With nothing
  // there, the mode stays 0600.
  if (::lstat(finalPath.constData(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      strError = NotRegular(KindOf(st.st_mode));
      return false;
    }
    // The mode the user gave a file of their own is kept; any other file is replaced by a private one.
    mode = mode_t(PrivateModeFor(&st, final.absolutePath()));
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    // In the same folder as the final file, because rename does not work across file systems. A
    // name already taken leads to another try with new random digits; any other error ends the
    // attempts.
    const QString tmp = final.absolutePath() + u'/' + TemporaryNameFor(final.fileName());
    const int fd =
        ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      strError = SystemReason(errno);
      return false;
    }
    // open's mode is reduced by the umask: 0644 under a umask of 077 would come out as 0600.
    // fchmod sets it exactly.
    if (mode != 0600) ::fchmod(fd, mode);
    FFd = fd;
    FTemporary = tmp;
    return true;
  }
  strError = L1("no temporary file could be made");
  return false;
}

bool TAtomicFile::Write(const char* pData, qsizetype iSize, QString& strError) {
  qsizetype done = 0;
  while (done < iSize) {
    const ssize_t n = ::write(FFd, pData + done, size_t(iSize - done));
    if (n < 0 && errno == EINTR) continue;
    // Unlike in TAppendFile, the object stays open after a failure; the temporary file goes with
    // Cancel or the destructor, and the final file has not been touched.
    if (n <= 0) {
      strError = SystemReason(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += n;
  }
#if defined(__linux__)
  // The disk starts on what was written while the rest is made, so that the flush of Commit
  // has little left to wait for. Only a hint: Commit's flush is what makes the file safe.
  (void)::sync_file_range(FFd, FWritten, iSize, SYNC_FILE_RANGE_WRITE);
#endif
  FWritten += iSize;
  return true;
}

bool TAtomicFile::Commit(QString& strError) {
  if (FFd < 0) {
    strError = L1("not open");
    return false;
  }
  // The flush comes before the rename: otherwise a crash could leave the final name on a file
  // whose contents never reached the disk.
  if (::fsync(FFd) != 0 || ::close(FFd) != 0) {
    strError = SystemReason(errno);
    FFd = -1;
    Cancel();
    return false;
  }
  FFd = -1;
  // Not over something that is no regular file, put there since Open.
  const TFileKind k = FileKindAt(FFinal);
  if (k != TFileKind::Regular && k != TFileKind::Missing) {
    strError = NotRegular(k);
    Cancel();
    return false;
  }
  if (::rename(QFile::encodeName(FTemporary).constData(), QFile::encodeName(FFinal).constData()) != 0) {
    strError = SystemReason(errno);
    Cancel();
    return false;
  }
  // The temporary name no longer exists after the rename; cleared, it gives the destructor's
  // Cancel nothing to unlink.
  FTemporary.clear();
  return true;
}

void TAtomicFile::Cancel() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTemporary.isEmpty()) ::unlink(QFile::encodeName(FTemporary).constData());
  FTemporary.clear();
}

QString TemporaryNameFor(const QString& strFileName) {
  // For "a.log" and process 1234 this gives ".a.log.trel-tmp-1234-0a1b2c3d". IsOwnTemporaryName
  // builds the same prefix, so the two must change together.
  return u'.' + strFileName + L1(".trel-tmp-") + QString::number(qint64(::getpid())) + u'-' + Hex8();
}

bool IsOwnTemporaryName(const QString& strFileName, const QString& strName, int64_t* iPid) {
  return MatchesOwn(strName, u'.' + strFileName + L1(".trel-tmp-"), iPid);
}

QString SideNameFor(const QString& strFileName) {
  return strFileName + L1(".trel-side-") + QString::number(qint64(::getpid())) + u'-' + Hex8();
}

bool IsOwnSideName(const QString& strFileName, const QString& strName, int64_t* iPid) {
  return MatchesOwn(strName, strFileName + L1(".trel-side-"), iPid);
}

bool ProcessRuns(int64_t iPid) {
  // kill gives 0 and negative ids a meaning of their own, process groups or all processes, and a
  // larger number would not fit pid_t.
  if (iPid <= 0 || iPid > INT32_MAX) return false;
  // Signal 0 sends nothing and only checks. An id since reused by another process counts as
  // running, so RemoveDeadTemporaries then keeps the file.
  return ::kill(pid_t(iPid), 0) == 0 || errno == EPERM;
}

int RemoveDeadTemporaries(const QString& strFolder, const QString& strFileName, int iMinAgeSeconds) {
  int removed = 0;
  const QStringList names =
      QDir(strFolder).entryList({u'.' + strFileName + L1(".trel-tmp-*")}, QDir::Files | QDir::Hidden | QDir::System);
  const time_t now = ::time(nullptr);
  // A side file's own temporary files too: ".LOG.trel-side-PID-HEX.trel-tmp-PID-HEX".
  QStringList all = names;
  all += QDir(strFolder).entryList({u'.' + strFileName + L1(".trel-side-*.trel-tmp-*")},
                                   QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : all) {
    int64_t pid = 0;
    // The last marker splits the name: ".a.log.trel-side-12-0000001f.trel-tmp-34-0000002e" gives
    // the side name "a.log.trel-side-12-0000001f", without the leading dot.
    const qsizetype tmp = name.lastIndexOf(L1(".trel-tmp-"));
    const QString side = tmp > 1 ? name.mid(1, tmp - 1) : QString();
    // The wildcards above only narrow the list; the exact form is decided here. In the example,
    // pid becomes 34, the process that wrote the temporary file, not 12 from the side name.
    if (!IsOwnTemporaryName(strFileName, name, &pid) &&
        !(IsOwnSideName(strFileName, side) && IsOwnTemporaryName(side, name, &pid)))
      continue;
    const QByteArray path = QFile::encodeName(strFolder + u'/' + name);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // With iMinAgeSeconds 60, a file changed 59 seconds ago stays and one changed 60 seconds ago
    // may go, provided its process is gone.
    if (now - st.st_mtime < iMinAgeSeconds || ProcessRuns(pid)) continue;
    if (::unlink(path.constData()) == 0) ++removed;
  }
  return removed;
}
