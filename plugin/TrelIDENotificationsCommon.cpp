#include "TrelIDENotificationsCommon.h"

#include <dlfcn.h>

#include <QApplication>
#include <QFile>
#include <cstring>

#include "TrelIDENotifiersFormat.h"

namespace {

const char strSKUFormat[] = "SKU Build %d.%d.%d.%d";

// Tables and notes larger than this are not what a module of ours holds: a hostile file cannot
// make the reader allocate much.
constexpr quint64 iMaxReadBytes = quint64(1) << 20;
constexpr uint32_t iFixedSignature = 0xFEEF04BDu;
constexpr quint64 iFixedSize = 13 * 4;
constexpr uint32_t SHT_NOTE_ = 7;
constexpr uint32_t PT_NOTE_ = 4;

// Reads an ELF module file's notes with every offset and size checked against the file.
class TElfNotes {
 public:
  explicit TElfNotes(const QString& strFileName) : FFile(strFileName) {}

  // The descriptor of the first note of ours of type iType, looked for in the note sections and
  // then in the note segments (a file stripped of its section headers still has those).
  bool Find(uint32_t iType, QByteArray& Desc) {
    if (!Open()) return false;
    if (FindIn(FSectionOffset, FSectionCount, FSectionSize, true, iType, Desc)) return true;
    return FindIn(FProgramOffset, FProgramCount, FProgramSize, false, iType, Desc);
  }

  uint32_t U32(const char* p) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(p[FBigEndian ? 3 - i : i])) << (8 * i);
    return v;
  }

 private:
  uint16_t U16(const char* p) const {
    return uint16_t(FBigEndian ? (uint8_t(p[0]) << 8) | uint8_t(p[1]) : (uint8_t(p[1]) << 8) | uint8_t(p[0]));
  }
  quint64 U64(const char* p) const {
    const quint64 a = U32(p), b = U32(p + 4);
    return FBigEndian ? (a << 32) | b : (b << 32) | a;
  }
  // A word of the file's class: 8 bytes in a 64-bit file, 4 in a 32-bit one.
  quint64 Word(const char* p) const { return F64 ? U64(p) : U32(p); }

  bool ReadAt(quint64 iOffset, quint64 iSize, QByteArray& Out) {
    if (iSize > iMaxReadBytes || iOffset > FFileSize || iSize > FFileSize - iOffset) return false;
    if (!FFile.seek(qint64(iOffset))) return false;
    Out = FFile.read(qint64(iSize));
    return quint64(Out.size()) == iSize;
  }

  bool Open() {
    if (!FFile.open(QIODevice::ReadOnly)) return false;
    FFileSize = quint64(FFile.size());
    QByteArray h;
    if (!ReadAt(0, 52, h) || std::memcmp(h.constData(),
                                         "\x7f"
                                         "ELF",
                                         4) != 0)
      return false;
    const char iClass = h[4], iData = h[5];
    if ((iClass != 1 && iClass != 2) || (iData != 1 && iData != 2) || h[6] != 1) return false;
    F64 = iClass == 2;
    FBigEndian = iData == 2;
    if (F64 && !ReadAt(0, 64, h)) return false;
    const char* p = h.constData();
    FProgramOffset = Word(p + (F64 ? 32 : 28));
    FSectionOffset = Word(p + (F64 ? 40 : 32));
    const int e = F64 ? 54 : 42;  // the header's sizes and counts follow the flags
    FProgramSize = U16(p + e);
    FProgramCount = U16(p + e + 2);
    FSectionSize = U16(p + e + 4);
    FSectionCount = U16(p + e + 6);
    return true;
  }

  bool FindIn(quint64 iTableOffset, quint64 iCount, quint64 iEntrySize, bool boolSections, uint32_t iType,
              QByteArray& Desc) {
    // An entry must hold the fields read from it.
    const quint64 iNeeded = boolSections ? (F64 ? 64 : 40) : (F64 ? 56 : 32);
    QByteArray table;
    if (iTableOffset == 0 || iCount == 0 || iEntrySize < iNeeded || !ReadAt(iTableOffset, iCount * iEntrySize, table))
      return false;
    for (quint64 i = 0; i < iCount; ++i) {
      const char* p = table.constData() + i * iEntrySize;
      quint64 iOffset, iSize, iAlign;
      if (boolSections) {
        if (U32(p + 4) != SHT_NOTE_) continue;
        iOffset = Word(p + (F64 ? 24 : 16));
        iSize = Word(p + (F64 ? 32 : 20));
        iAlign = Word(p + (F64 ? 48 : 32));
      } else {
        if (U32(p) != PT_NOTE_) continue;
        iOffset = Word(p + (F64 ? 8 : 4));
        iSize = Word(p + (F64 ? 32 : 16));
        iAlign = Word(p + (F64 ? 48 : 28));
      }
      QByteArray notes;
      if (!ReadAt(iOffset, iSize, notes)) continue;
      if (FindNote(notes, iAlign == 8 ? 8 : 4, iType, Desc)) return true;
    }
    return false;
  }

  // Walks one run of notes: each a name size, a descriptor size and a type, then the name and the
  // descriptor, each padded to the run's alignment.
  bool FindNote(const QByteArray& Notes, quint64 iAlign, uint32_t iType, QByteArray& Desc) const {
    const quint64 n = quint64(Notes.size());
    const char* base = Notes.constData();
    const auto pad = [iAlign](quint64 v) { return (v + iAlign - 1) & ~(iAlign - 1); };
    const quint64 iOwnerSize = sizeof(TREL_VERSION_NOTE_OWNER);
    quint64 pos = 0;
    while (n - pos >= 12) {
      const quint64 iNameSize = U32(base + pos), iDescSize = U32(base + pos + 4);
      const uint32_t iNoteType = U32(base + pos + 8);
      const quint64 iName = pos + 12;
      if (iNameSize > n - iName) return false;
      const quint64 iDesc = pad(iName + iNameSize);
      if (iDesc > n || iDescSize > n - iDesc) return false;
      if (iNoteType == iType && iNameSize == iOwnerSize &&
          std::memcmp(base + iName, TREL_VERSION_NOTE_OWNER, iOwnerSize) == 0) {
        Desc = Notes.mid(qsizetype(iDesc), qsizetype(iDescSize));
        return true;
      }
      pos = pad(iDesc + iDescSize);
      if (pos > n) return false;
    }
    return false;
  }

  QFile FFile;
  quint64 FFileSize = 0;
  bool F64 = false;
  bool FBigEndian = false;
  quint64 FProgramOffset = 0, FProgramSize = 0, FProgramCount = 0;
  quint64 FSectionOffset = 0, FSectionSize = 0, FSectionCount = 0;
};

}  // namespace

QString ModuleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) == 0 || !info.dli_fname) return QString();
  return QFile::decodeName(info.dli_fname);
}

bool ReadFileVersion(const QString& strFileName, int& iMajor, int& iMinor, int& iRelease, int& iBuild) {
  TElfNotes elf(strFileName);
  QByteArray fixed;
  if (!elf.Find(TREL_VERSION_NOTE_FIXED, fixed) || quint64(fixed.size()) < iFixedSize) return false;
  if (elf.U32(fixed.constData()) != iFixedSignature) return false;
  const uint32_t ms = elf.U32(fixed.constData() + 8), ls = elf.U32(fixed.constData() + 12);
  iMajor = int(ms >> 16);
  iMinor = int(ms & 0xFFFF);
  iRelease = int(ls >> 16);
  iBuild = int(ls & 0xFFFF);
  return true;
}

QMap<QString, QString> ReadFileVersionStrings(const QString& strFileName) {
  QMap<QString, QString> out;
  QByteArray desc;
  if (!TElfNotes(strFileName).Find(TREL_VERSION_NOTE_STRINGS, desc)) return out;
  const QList<QByteArray> parts = desc.split('\0');
  // Key, value, key, value...; the last NUL leaves one empty part behind.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    out.insert(QString::fromUtf8(parts[i]), QString::fromUtf8(parts[i + 1]));
  return out;
}

void ReadModuleVersion(int& iMajor, int& iMinor, int& iRelease, int& iBuild) {
  ReadFileVersion(ModuleFileName(), iMajor, iMinor, iRelease, iBuild);
}

QString LoadResourceString(const char* strName) {
  QFile f(QLatin1String(":/") + QLatin1String(strName));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

QImage LoadResourceBitmap(const char* strName) { return QImage(QLatin1String(":/") + QLatin1String(strName), "BMP"); }

QString RevisionLetter(int iRelease) {
  // The letter at position release + 1, counting from 1: release 0 is the leading space.
  const QString letters = LoadResourceString("TrelIDENotificationsRevisionLetters");
  if (iRelease < 0 || iRelease >= letters.size()) return QString();
  return letters.mid(iRelease, 1);
}

QString PluginTitle(int iMajor, int iMinor, int iRelease) {
  return TrelFormat(LoadResourceString("TrelIDENotificationsTitleFormat"),
                    {QString::number(iMajor), QString::number(iMinor), RevisionLetter(iRelease),
                     QApplication::applicationDisplayName()});
}

QString BuildText(int iMajor, int iMinor, int iRelease, int iBuild) {
  return TrelFormat(
      LoadResourceString("TrelIDENotificationsBuildFormat"),
      {QString::number(iMajor), QString::number(iMinor), QString::number(iRelease), QString::number(iBuild)});
}

QString SKUText(int iMajor, int iMinor, int iRelease, int iBuild) {
  return TrelFormat(strSKUFormat, {QString::number(iMajor), QString::number(iMinor), QString::number(iRelease),
                                   QString::number(iBuild)});
}
