// The user's log and settings are the user's alone: what this plug-in creates for them is
// private (folders 0700, as the XDG base directory convention asks of the folders it has us
// create; files 0600). A folder or file that already exists keeps the mode its owner gave it.
// Nothing at a path of ours that the plug-in did not write is trusted: only regular files are
// read (never through a symbolic link, never a FIFO or a device that could block or never end),
// and only files the plug-in can prove are its own are ever removed.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

class QSaveFile;
struct stat;

// Creates Folder and any missing parent, each new one 0700; true when Folder is a directory at
// the end.
bool MakePrivateFolder(const QString& strFolder);
// Makes the new file of a QSaveFile just opened 0600 when no file stood at its name (a file that
// stands there has its mode carried over by QSaveFile itself).
void MakeNewFilePrivate(QSaveFile& File, bool boolExisted);
// Why a folder is not the user's alone (it belongs to another user, or others may write to it),
// for a notice; empty when it is, or when there is none. What is written in such a folder is
// 0600 whatever stood there: a mode is kept only from a file of the user's own in a folder of the
// user's own.
QString FolderNotPrivate(const QString& strFolder);
// The mode a file written over the one with the status St (or a new one, St null) gets in the
// folder Folder: 0600, or the mode of the user's own file in a folder of the user's alone.
unsigned PrivateModeFor(const struct stat* St, const QString& strFolder);

// What stands at a path, not following a symbolic link there.
enum class TFileKind { Missing, Regular, Directory, Symlink, Fifo, Device, Socket, Other, Unknown };
TFileKind FileKindAt(const QString& strPath);
// "a directory", "a symbolic link", "a named pipe (FIFO)", "a device"...: for messages.
QString FileKindText(TFileKind eKind);

// A regular file opened for reading: without blocking (a FIFO put there meanwhile does not hang
// the open), without following a symbolic link, checked with fstat. Read reads it to the size it
// had at open, never further (a file that grows meanwhile, or /dev/zero behind a link, is not
// read without end).
class TRegularFile {
 public:
  TRegularFile() = default;
  ~TRegularFile();
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;

  // False with the reason (a kind of file, or the system's) otherwise; eKind says what was there.
  bool Open(const QString& strPath, QString& strError, TFileKind* eKind = nullptr);
  bool Read(QByteArray& Bytes, QString& strError) const;
  // Up to iLen bytes at iOffset (from any thread): the bytes read, 0 at the end, -1 on an error.
  qsizetype ReadAt(uint64_t iOffset, char* Buf, qsizetype iLen, QString& strError) const;
  int Handle() const { return FFd; }
  uint64_t SizeAtOpen() const { return FSize; }
  // Takes the size it has now as the size Read reads to.
  void Restat();
  void Close();

 private:
  int FFd = -1;
  uint64_t FSize = 0;
};

// Reads the regular file at Path (as TRegularFile): Missing, Regular or what stands there.
TFileKind ReadRegularFile(const QString& strPath, QByteArray& Bytes, QString& strError);

// Appends Bytes to the regular file at Path in one write, creating it 0600 when missing; a path
// holding anything but a regular file is refused. A write that does not go through in full is
// undone (the file is cut back to its size before), so the file never holds part of Bytes.
bool AppendToRegularFile(const QString& strPath, const QByteArray& Bytes, QString& strError);

// A regular file appended to in pieces, all of them or none: Cancel (and the destructor, unless
// Commit came first) cuts it back to the size it had at Open, and removes it when Open made it
// (0600). A path holding anything but a regular file is refused.
class TAppendFile {
 public:
  TAppendFile() = default;
  ~TAppendFile() { Cancel(); }
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  bool Open(const QString& strPath, QString& strError);
  // The same with the file's lock (flock) held until Commit or Cancel, waited for up to iWaitMs
  // (less when Stop is set meanwhile); a file taken away (renamed or removed) while it was awaited
  // is opened again at its name. Whoever takes the file away does so under the same lock.
  bool OpenLocked(const QString& strPath, int iWaitMs, const std::atomic<bool>* Stop, QString& strError);
  bool Write(const char* pData, qsizetype iSize, QString& strError);
  bool Write(const QByteArray& Bytes, QString& strError) { return Write(Bytes.constData(), Bytes.size(), strError); }
  bool Commit(QString& strError);
  void Cancel();
  int Handle() const { return FFd; }
  // Whether Open made the file, and its size then.
  bool Created() const { return FCreated; }
  int64_t SizeBefore() const { return FSizeBefore; }

 private:
  QByteArray FPath;
  int FFd = -1;
  int64_t FSizeBefore = 0;
  bool FCreated = false;
};

// A file written whole, then put at its name in one step (rename): a reader sees the old file or
// the new one, never part of one. Its temporary file lies beside the final one under a name of
// this plug-in's own (see IsOwnTemporary); the final file's mode is kept, a new one is 0600. A
// final path holding anything but a regular file is never replaced.
class TAtomicFile {
 public:
  explicit TAtomicFile(QString strFinal);
  ~TAtomicFile();  // a file not committed is removed
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open(QString& strError);
  bool Write(const char* pData, qsizetype iSize, QString& strError);
  bool Write(const QByteArray& Bytes, QString& strError) { return Write(Bytes.constData(), Bytes.size(), strError); }
  // Flushes to the disk and renames over the final file.
  bool Commit(QString& strError);
  void Cancel();
  // The file this writes; valid until Commit or Cancel.
  int Handle() const { return FFd; }

 private:
  QString FFinal, FTemporary;
  int FFd = -1;
  int64_t FWritten = 0;  // bytes written so far
};

// The name of a temporary file of this plug-in for the file FileName (a name only): a dot, the
// name, ".trel-tmp-", the writing process's id and eight hexadecimal digits.
QString TemporaryNameFor(const QString& strFileName);
// Whether Name is one of those for FileName, and the process id in it.
bool IsOwnTemporaryName(const QString& strFileName, const QString& strName, int64_t* iPid = nullptr);
// The name of a side file of this process for the log file FileName: the name, ".trel-side-",
// the process id and eight hexadecimal digits.
QString SideNameFor(const QString& strFileName);
bool IsOwnSideName(const QString& strFileName, const QString& strName, int64_t* iPid = nullptr);
// Whether the process iPid runs on this machine (a process this user may not signal counts as
// running).
bool ProcessRuns(int64_t iPid);
// Removes, in Folder, the temporary files of FileName (and of its side files) that saves killed
// while writing left: only names of the exact pattern, regular files owned by this user, of a
// process that no longer runs and older than iMinAgeSeconds. Returns how many went.
int RemoveDeadTemporaries(const QString& strFolder, const QString& strFileName, int iMinAgeSeconds);
