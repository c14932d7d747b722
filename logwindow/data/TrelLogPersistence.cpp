#include "TrelLogPersistence.h"

#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogFileRead.h"
#include "TrelLogTexts.h"
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// The module that holds this code: the plug-in, or the program it is linked into.
QString ModuleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) && info.dli_fname && *info.dli_fname)
    return QFile::decodeName(info.dli_fname);
  return QCoreApplication::applicationFilePath();
}

QString LogFileNameOf(const QString& strModule) {
  QString name = QFileInfo(strModule).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0) name.truncate(dot);
  return name + L1(".log");
}

// The lines a load keeps aside in Bad (FILE.bad), in file order, after what it holds: each
// malformed line as it was, each line too long to be read whole copied from the file through
// Source, a block at a time; all of them or none.
bool KeepAside(const QString& strBad, const std::vector<TLogFilePart>& Parts, const TLogByteSource& Source,
               QString& strError) {
  TAppendFile bad;
  if (!bad.Open(strBad, strError)) return false;
  constexpr qsizetype iBlock = qsizetype(1) << 20;
  QByteArray buf;
  auto flush = [&] {
    const bool ok = bad.Write(buf, strError);
    buf.clear();
    return ok;
  };
  for (const TLogFilePart& p : Parts) {
    auto longLine = p.FLong.begin();
    for (auto m = p.FMalformed.begin();; ++m) {
      for (; longLine != p.FLong.end() && (m == p.FMalformed.end() || longLine->FLine < m->FLine); ++longLine) {
        if (!flush()) return false;
        buf.resize(iBlock);
        for (uint64_t done = 0; done < longLine->FLength;) {
          const qsizetype want = qsizetype(std::min<uint64_t>(uint64_t(iBlock), longLine->FLength - done));
          const qsizetype got = Source(longLine->FOffset + done, buf.data(), want, strError);
          if (got <= 0) {
            if (got == 0) strError = L1("the file was cut shorter while it was read");
            return false;
          }
          if (!bad.Write(buf.constData(), got, strError)) return false;
          done += uint64_t(got);
        }
        buf = "\r\n";
      }
      if (m == p.FMalformed.end()) break;
      buf += m->FBytes + "\r\n";
      if (buf.size() >= iBlock && !flush()) return false;
    }
  }
  return flush() && bad.Commit(strError);
}

}  // namespace

QString LogFilePath() {
  const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataRoot.isEmpty()) {
    qCWarning(lcTrelIDENotifications, "there is no application-data folder; the log is not kept");
    return QString();
  }
  const QString folder = dataRoot + L1("/Ombrevale/");
  if (!MakePrivateFolder(folder))
    qCWarning(lcTrelIDENotifications, "cannot create the folder \"%s\"; the log cannot be kept", qPrintable(folder));
  return folder + LogFileNameOf(ModuleFileName());
}

bool LoadLogRecords(TLogFileKeeper& Keeper, TMsgNotificationList& List, int iRetention, double (*Now)(),
                    const std::function<void(const QString&)>& Progress) {
  const QString& strFileName = Keeper.FileName();
  const QString strName = QFileInfo(strFileName).fileName();
  // A dangling link is something at the path too: it is refused, not taken for no file.
  if (FileKindAt(strFileName) == TFileKind::Missing) return false;
  const bool boolProgress = bool(Progress);
  if (boolProgress) Progress(QString::fromLatin1("Loading log file: \"%1\"").arg(strName));
  // The moment of loading, taken once: a record stamped before it less the retention is expired.
  const double dCutoff = Now() - double(iRetention);
  // Read in parts side by side, each straight into a store of its own; the parts are then taken
  // in file order.
  std::vector<TLogFilePart> parts;
  QString strError;
  qsizetype iMalformed = 0;
  const QString keep = strFileName + L1(".bad");
  bool boolKept = false;
  QString strKeepError;
  const auto parse = [&](const TRegularFile& File, QByteArrayView Head, std::vector<uint64_t>& Hashes, bool& boolWhole,
                         QString& strWhy) {
    bool ok;
    QByteArray utf8;
    TLogByteSource source;
    if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF")) {
      // A file in UTF-16 is read as the same text in UTF-8.
      QByteArray bytes;
      if (!File.Read(bytes, strWhy)) return false;
      const bool boolRead = uint64_t(bytes.size()) == File.SizeAtOpen();
      utf8 = DecodeLogFile(bytes).toUtf8();
      bytes = QByteArray();
      source = [&utf8](uint64_t iOffset, char* Buf, qsizetype iLen, QString&) {
        const qsizetype n = std::min<qsizetype>(iLen, utf8.size() - qsizetype(iOffset));
        std::memcpy(Buf, utf8.constData() + iOffset, size_t(n));
        return n;
      };
      ok = ReadLogParts(source, 0, uint64_t(utf8.size()), dCutoff, 0, parts, boolWhole, strWhy);
      boolWhole = boolWhole && boolRead;
    } else {
      source = [&File](uint64_t iOffset, char* Buf, qsizetype iLen, QString& strReason) {
        return File.ReadAt(iOffset, Buf, iLen, strReason);
      };
      ok = ReadLogParts(source, Head.startsWith("\xEF\xBB\xBF") ? 3 : 0, File.SizeAtOpen(), dCutoff, 0, parts,
                        boolWhole, strWhy);
    }
    if (!ok) return false;
    for (const TLogFilePart& p : parts) iMalformed += qsizetype(p.FMalformed.size() + p.FLong.size());
    // The next save replaces the file with the store: the malformed lines are added to FILE.bad
    // as they were, after what it holds already (it only grows), while the file is open (a line
    // too long to be read whole is copied from it).
    if (iMalformed > 0) boolKept = KeepAside(keep, parts, source, strKeepError);
    size_t n = 0;
    for (const TLogFilePart& p : parts) n += p.FHashes.size();
    Hashes.swap(parts.front().FHashes);
    Hashes.reserve(n);
    for (TLogFilePart& p : parts) {
      Hashes.insert(Hashes.end(), p.FHashes.begin(), p.FHashes.end());
      p.FHashes = {};
    }
    return true;
  };
  switch (Keeper.Read(parse, strError)) {
    case TLogFileKeeper::TReadResult::Missing: return false;
    case TLogFileKeeper::TReadResult::Failed:
    case TLogFileKeeper::TReadResult::Refused: return false;  // the keeper said why
    case TLogFileKeeper::TReadResult::Read: break;
  }
  qsizetype count = 0;
  qsizetype iLegacy = 0, iLong = 0;
  for (const TLogFilePart& p : parts) {
    count += p.FLines;
    iLegacy += p.FLegacyLines;
    iLong += qsizetype(p.FLong.size());
  }
  // When the malformed lines cannot be added to FILE.bad, they stay in the log as they are; a
  // line too long to be held cannot, so the log is then left as it is.
  if (iLong > 0 && !boolKept)
    Keeper.KeepAsItIs(
        QString::fromLatin1("it holds %1 line(s) too long to be read, which cannot be added to \"%2\" (%3)")
            .arg(iLong)
            .arg(keep, strKeepError));
  if (boolProgress) {
    // Every hundredth line that is not empty says how far the load is, counted in lines.
    qsizetype first = 0;  // the index of the part's first line in the file
    for (const TLogFilePart& p : parts) {
      for (qsizetype i = (first + 99) / 100 * 100; i < first + p.FLines; i += 100) {
        if (std::binary_search(p.FEmpty.begin(), p.FEmpty.end(), i - first)) continue;
        Progress(QString::fromLatin1("Loading log file (%1%): \"%2\"")
                     .arg(QLocale().toString(double(i + 1) / double(count) * 100.0, 'f', 1), strName));
      }
      first += p.FLines;
    }
  }
  for (TLogFilePart& p : parts) {
    TMsgNotificationList& part = *p.FList;
    if (iMalformed == 0 || boolKept) {
      List.Splice(part);
      continue;
    }
    // The malformed lines stay in the log, each after the records before it.
    qsizetype r = 0;
    for (const TLogFilePart::TMalformed& m : p.FMalformed) {
      for (; r < m.FBefore; ++r) List.Add(part.DateTime(r), part.Message(r), part.NotificationType(r));
      Keeper.KeepLine(List, m.FBytes);
      if (m.FStored) ++r;
    }
    for (; r < part.Count(); ++r) List.Add(part.DateTime(r), part.Message(r), part.NotificationType(r));
    part.Clear();
  }
  Keeper.Loaded(List);
  const size_t iParts = parts.size();
  parts.clear();
#if defined(__GLIBC__)
  // The parts' stores were filled on threads of their own, each from an arena of its own: what
  // they held and the joined store did not take (each part's own table of texts) is handed back
  // to the system, not kept for allocations that will not come. Worth its few milliseconds only
  // for many parts: two leave a few megabytes.
  if (iParts > 2) malloc_trim(0);
#endif
  if (boolProgress)
    Progress(QString::fromLatin1("Log file \"%1\" Loaded! (%2 records)")
                 .arg(strName, TLogTexts::FormatCount(double(count))));
  if (iLegacy > 0)
    qCWarning(lcTrelIDENotifications,
              "the log file \"%s\" is not all UTF-8: %lld lines read in the legacy code page (Windows-1252)",
              qPrintable(strFileName), qlonglong(iLegacy));
  if (iMalformed > 0)
    qCWarning(lcTrelIDENotifications, "the log file \"%s\" has %lld malformed line(s); %s", qPrintable(strFileName),
              qlonglong(iMalformed),
              qPrintable(boolKept ? QString::fromLatin1("they are added to \"%1\"").arg(keep)
                                  : QString::fromLatin1("they cannot be added to \"%1\" (%2); they stay in the log "
                                                        "as they are")
                                        .arg(keep, strKeepError)));
  return true;
}

qsizetype SaveLogRecords(TLogFileKeeper& Keeper, const TMsgNotificationList& List) {
  Keeper.StopBackgroundSaves();
  QString strError;
  if (Keeper.Save(List, strError)) return 0;
  qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
            qPrintable(Keeper.FileName()), qPrintable(strError));
  QString strWhy;
  const qsizetype lost = Keeper.RecordsNotKept(&strWhy);
  if (lost > 0) {
    qCWarning(lcTrelIDENotifications, "%lld record(s) of this session could be kept nowhere and are lost: %s",
              qlonglong(lost), qPrintable(strWhy));
    // The host (idehost) tells it by its exit status.
    if (QCoreApplication* app = QCoreApplication::instance())
      app->setProperty(TLogPersistence::strRecordsLostProperty,
                       app->property(TLogPersistence::strRecordsLostProperty).toLongLong() + lost);
  }
  return lost;
}
