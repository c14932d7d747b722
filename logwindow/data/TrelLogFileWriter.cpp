#include "TrelLogFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "TrelLogFileFormat.h"
#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"
#include "TrelPrivateFiles.h"

using TLogLineFormat::RawLineHash;

namespace {
// Records one worker formats at a time: a few MiB of text.
constexpr qsizetype iBlockRecords = 32768;

unsigned ThreadsOf(unsigned iThreads) { return iThreads ? iThreads : UsableCores(); }

// The time stamp of the last record written, kept to be copied for the next one of the same
// time: FormatFixed12's bytes at Out, and their end (Out when no field can hold the value).
class TTimeStamp {
 public:
  char* Put(char* Out, double dValue) {
    uint64_t bits;
    std::memcpy(&bits, &dValue, sizeof bits);
    if (FLength > 0 && bits == FBits) {
      std::memcpy(Out, FBytes, sizeof FBytes);
      return Out + FLength;
    }
    char* end = FormatFixed12(Out, dValue);
    if (!end) end = Out;
    const size_t length = size_t(end - Out);
    // Only the short stamps of dates are kept; any other is made each time.
    FLength = length <= sizeof FBytes ? length : 0;
    if (FLength) std::memcpy(FBytes, Out, length);
    FBits = bits;
    return end;
  }

 private:
  uint64_t FBits = 0;
  size_t FLength = 0;  // 0: none kept
  char FBytes[32] = {};
};

// The file a save would write over, while the bytes made so far are the ones it holds: it is
// read alongside, and replaced only from the first byte that differs.
class TSameFile {
 public:
  // The file at Path when a save may leave it as it is: a regular file of this user's alone (one
  // link), whose mode is the one a new file would get. Else none, and the save writes anew.
  explicit TSameFile(const QString& strPath) {
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) == PrivateModeFor(&st, QFileInfo(strPath).absolutePath())) {
      FFd = fd;
      FSize = uint64_t(st.st_size);
    } else {
      ::close(fd);
    }
  }
  ~TSameFile() {
    if (FFd >= 0) ::close(FFd);
    if (FCopyFrom >= 0) ::close(FCopyFrom);
  }
  TSameFile(const TSameFile&) = delete;
  TSameFile& operator=(const TSameFile&) = delete;

  // Whether the bytes so far are the file's.
  bool Same() const { return FFd >= 0; }
  // Whether the file's next bytes are Bytes; once not, Same() is false from then on.
  bool Next(const QByteArray& Bytes) {
    if (FFd < 0) return false;
    if (uint64_t(Bytes.size()) > FSize - FMatched) return Differs();
    FRead.resize(std::min<qsizetype>(Bytes.size(), qsizetype(1) << 20));
    for (qsizetype done = 0; done < Bytes.size();) {
      const qsizetype want = std::min(FRead.size(), Bytes.size() - done);
      const ssize_t got = ::pread(FFd, FRead.data(), size_t(want), off_t(FMatched + uint64_t(done)));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || std::memcmp(FRead.constData(), Bytes.constData() + done, size_t(got)) != 0) return Differs();
      done += got;
    }
    FMatched += uint64_t(Bytes.size());
    return true;
  }
  // Whether every byte of the file was matched.
  bool Whole() const { return FFd >= 0 && FMatched == FSize; }
  // The bytes matched so far copied into To (a new file at its start), in the kernel where it can;
  // the file differs from then on.
  bool CopyMatched(int To, QString& strError) {
    if (FFd >= 0) Differs();
    uint64_t done = 0;
    while (done < FMatched) {
      loff_t in = loff_t(done), out = loff_t(done);
      const ssize_t n = ::copy_file_range(FCopyFrom, &in, To, &out, size_t(FMatched - done), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += uint64_t(n);
    }
    // Where the kernel copies nothing (another file system, an old kernel), read and written.
    std::vector<char> buf(size_t(1) << 20);
    while (done < FMatched) {
      const ssize_t got =
          ::pread(FCopyFrom, buf.data(), size_t(std::min<uint64_t>(buf.size(), FMatched - done)), off_t(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        strError = QString::fromLocal8Bit(std::strerror(got < 0 ? errno : EIO));
        return false;
      }
      for (ssize_t w = 0; w < got;) {
        const ssize_t n = ::pwrite(To, buf.data() + w, size_t(got - w), off_t(done + uint64_t(w)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          strError = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
          return false;
        }
        w += n;
      }
      done += uint64_t(got);
    }
    ::lseek(To, off_t(FMatched), SEEK_SET);
    return true;
  }

 private:
  bool Differs() {
    // Kept open for the copy of what matched.
    FCopyFrom = FFd;
    FFd = -1;
    return false;
  }
  int FFd = -1;
  int FCopyFrom = -1;
  uint64_t FSize = 0, FMatched = 0;
  QByteArray FRead;
};
}  // namespace

namespace TLogFileWriter {

// The system's reason for a failure when it gave one, else the file's own.
QString ReasonOf(const QFileDevice& File, int iErrno) {
  if (iErrno != 0) return QString::fromLocal8Bit(std::strerror(iErrno));
  return File.errorString();
}

// Writes the store's records and, before the record each names, the extra lines (sorted by
// FBefore), in one step; Hashes, when given, gets LogLineHash of every line written, in order.
bool WriteLines(const QString& strFileName, const TMsgNotificationList& List, const std::vector<TLogExtraLine>& Extra,
                std::vector<uint64_t>* Hashes, QString& strError, unsigned iThreads, bool boolMayBeSame,
                bool* boolSame) {
  if (boolSame) *boolSame = false;
  const QString folder = QFileInfo(strFileName).absolutePath();
  if (!MakePrivateFolder(folder)) {
    strError = QString::fromLatin1("cannot create the folder \"%1\"").arg(folder);
    return false;
  }
  // Written whole beside it under a name of our own, then renamed over it: a reader sees the old
  // file or the new one. A path holding anything but a regular file is never replaced.
  TAtomicFile file(strFileName);
  // While the bytes made are the file's, nothing is written.
  std::optional<TSameFile> same;
  if (boolMayBeSame) same.emplace(strFileName);
  bool boolComparing = same && same->Same();
  if (!boolComparing && !file.Open(strError)) return false;
  // Blocks of records are formatted side by side, a round at a time, and written in order; a
  // round is written on a thread of its own while the next one is formatted into the other set
  // of buffers.
  const qsizetype n = List.Count();
  const qsizetype blocks = std::max<qsizetype>(1, (n + iBlockRecords - 1) / iBlockRecords);
  const qsizetype width = std::max<qsizetype>(1, std::min<qsizetype>(ThreadsOf(iThreads), blocks));
  std::vector<QByteArray> bufs[2] = {std::vector<QByteArray>(size_t(width)), std::vector<QByteArray>(size_t(width))};
  std::vector<std::vector<uint64_t>> hashes[2] = {std::vector<std::vector<uint64_t>>(size_t(width)),
                                                  std::vector<std::vector<uint64_t>>(size_t(width))};
  if (Hashes) {
    Hashes->clear();
    Hashes->reserve(size_t(n) + Extra.size());
  }
  auto firstExtra = [&](qsizetype iBefore) {
    return std::lower_bound(Extra.begin(), Extra.end(), iBefore,
                            [](const TLogExtraLine& e, qsizetype b) { return e.FBefore < b; });
  };
  std::thread writer;
  // Joined on every way out, a failure to format included (before the file goes).
  struct TJoin {
    std::thread& FThread;
    ~TJoin() {
      if (FThread.joinable()) FThread.join();
    }
  } join{writer};
  bool boolWriteFailed = false;
  QString strWriteError;
  // Waits for the round being written; false when it failed.
  auto written = [&] {
    if (writer.joinable()) writer.join();
    return !boolWriteFailed;
  };
  auto write = [&](int iSet, qsizetype count) {
    for (qsizetype k = 0; k < count; ++k) {
      if (boolComparing && !same->Next(bufs[iSet][size_t(k)])) {
        // The first block that differs: the new file begins with the bytes before it.
        boolComparing = false;
        if (!file.Open(strWriteError) || !same->CopyMatched(file.Handle(), strWriteError)) {
          boolWriteFailed = true;
          return;
        }
      }
      if (!boolComparing && !file.Write(bufs[iSet][size_t(k)], strWriteError)) {
        boolWriteFailed = true;
        return;
      }
      if (Hashes) Hashes->insert(Hashes->end(), hashes[iSet][size_t(k)].begin(), hashes[iSet][size_t(k)].end());
    }
  };
  int set = 0;
  for (qsizetype first = 0; first < blocks; first += width, set ^= 1) {
    const qsizetype count = std::min(width, blocks - first);
    ParallelFor(count, unsigned(count), [&](qsizetype k, unsigned) {
      QByteArray& buf = bufs[set][size_t(k)];
      std::vector<uint64_t>& h = hashes[set][size_t(k)];
      h.clear();
      const qsizetype from = (first + k) * iBlockRecords;
      const qsizetype to = std::min(n, from + iBlockRecords);
      const bool last = first + k == blocks - 1;
      auto extra = firstExtra(from);
      // The block's buffer sized once for its plain lines, which are written straight into it
      // (used bytes of it so far); it grows only for lines longer than that.
      qsizetype used = 0;
      {
        // About a byte a code unit and the fields, for messages as long as the store's are on
        // the whole, and a little more: a block of longer ones grows the buffer once or twice.
        const double mean = n ? double(List.MessageChars()) / double(n) : 0;
        buf.resize(qsizetype(double(to - from) * (mean * 1.125 + 40)) + LogLineRoom(0));
      }
      auto line = [&](qsizetype iStart) {
        if (Hashes) h.push_back(RawLineHash(QByteArrayView(buf.constData() + iStart, used - iStart - 2)));
      };
      // A plain record's line as AppendLogLine writes it is UTF-8 and canonical: its bytes are
      // its identity without reading them again.
      auto record = [&](qsizetype iStart) {
        if (!Hashes) return;
        const QByteArrayView l(buf.constData() + iStart, used - iStart - 2);
        h.push_back(l.front() != '|' && !l.endsWith("|\\") ? LogLineHash(l) : RawLineHash(l));
      };
      auto extrasBefore = [&](qsizetype i) {
        for (; extra != Extra.end() && (extra->FBefore <= i || (last && i == to)); ++extra) {
          const qsizetype start = used;
          buf.resize(used);
          buf += extra->FLine;
          buf += "\r\n";
          used = buf.size();
          line(start);
        }
      };
      // Records of a burst share their time stamp: its bytes are made once.
      TTimeStamp stamp;
      for (qsizetype i = from; i < to; ++i) {
        extrasBefore(i);
        if (i + 16 < to) List.PrefetchWhere(i + 16);
        if (i + 8 < to) List.PrefetchMessage(i + 8);
        const TMsgText msg = List.Text(List.TextId(TRecordIndex(i)));
        const qsizetype need = LogLineRoom(msg.size());
        if (buf.size() - used < need) buf.resize(std::max(used + need, buf.size() + buf.size() / 2));
        const qsizetype start = used;
        char* const out = buf.data() + used;
        if (char* e = PutLogLineAfterTime(stamp.Put(out, List.DateTime(TRecordIndex(i))), msg,
                                          uint8_t(List.NotificationType(TRecordIndex(i))))) {
          used = e - buf.constData();
        } else {
          buf.resize(used);
          AppendLogLine(buf, List.DateTime(TRecordIndex(i)), msg, uint8_t(List.NotificationType(TRecordIndex(i))));
          used = buf.size();
        }
        record(start);
      }
      if (last) extrasBefore(to);
      buf.resize(used);
    });
    if (!written()) break;
    writer = std::thread(write, set, count);
  }
  if (!written()) {
    strError = strWriteError;
    return false;  // the temporary file goes with it
  }
  if (boolComparing) {
    if (same->Whole()) {
      if (boolSame) *boolSame = true;
      return true;
    }
    // The file goes on past the new bytes: the new file is the part that matched.
    if (!file.Open(strError) || !same->CopyMatched(file.Handle(), strError)) return false;
  }
  return file.Commit(strError);
}

}  // namespace TLogFileWriter

bool WriteLogFile(const QString& strFileName, const TMsgNotificationList& List, QString& strError, unsigned iThreads) {
  return TLogFileWriter::WriteLines(strFileName, List, {}, nullptr, strError, iThreads);
}
