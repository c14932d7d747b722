#include "TrelLogSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <optional>

#include "HostPrintable.h"
#include "TrelLogging.h"
#include "TrelPrivateFiles.h"
#include "TrelSettingsValues.h"

namespace {

constexpr int iMinColumnWidth = 16;     // a column narrower than its image cannot be used
constexpr int iMaxColumnWidth = 10000;  // nor one wider than any screen
constexpr int iMinDetailsHeight = 40;   // the details pane's bar and a row

QString L1(const char* s) { return QString::fromLatin1(s); }

QString StatusText(QSettings::Status s) {
  return s == QSettings::AccessError ? L1("it cannot be accessed") : L1("it is not a valid settings file");
}

}  // namespace

// A stored whole number; empty when missing, and a warning when not a number.
std::optional<qlonglong> ReadNumber(QSettings& s, const QString& strKey, const QString& strDefault) {
  const QVariant v = s.value(strKey);
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toString().trimmed().toLongLong(&ok);
  if (ok) return n;
  // A value of any size may be stored; the warning shows its beginning.
  constexpr qsizetype iShown = 60;
  const QString text = v.toString();
  const QString shown =
      text.size() <= iShown
          ? QLatin1Char('"') + PrintableText(text) + QLatin1Char('"')
          : QStringLiteral("\"%1...\" (%2 characters)").arg(PrintableText(text.left(iShown))).arg(text.size());
  qCWarning(lcTrelIDENotifications, "the setting \"%s\" (%s in \"%s\") is not a number; using %s", qPrintable(strKey),
            qPrintable(shown), qPrintable(s.fileName()), qPrintable(strDefault));
  return std::nullopt;
}

bool ReadBool(QSettings& s, const QString& strKey, bool boolDefault) {
  const auto n = ReadNumber(s, strKey, BoolText(boolDefault));
  return n ? *n != 0 : boolDefault;
}

// A stored number outside iMin..iMax is taken as the nearest end, or as the default when
// boolDefaultOutside (a value that makes no sense, as a non-numeric one).
int ReadRange(QSettings& s, const QString& strKey, int iDefault, int iMin, int iMax, bool boolDefaultOutside) {
  const auto n = ReadNumber(s, strKey, QString::number(iDefault));
  if (!n) return iDefault;
  if (*n >= iMin && *n <= iMax) return int(*n);
  const int v = boolDefaultOutside ? iDefault : *n < iMin ? iMin : iMax;
  qCWarning(lcTrelIDENotifications, "the setting \"%s\" (%lld in \"%s\") lies outside %d to %d; using %d",
            qPrintable(strKey), *n, qPrintable(s.fileName()), iMin, iMax, v);
  return v;
}

// The highlight rules in order; one whose colour or expression is unusable is left out, with a
// warning.
std::vector<TLogHighlightRule> ReadHighlightRules(QSettings& s, const QString& strArray) {
  std::vector<TLogHighlightRule> rules;
  const int n = s.beginReadArray(strArray);
  for (int i = 0; i < n; ++i) {
    s.setArrayIndex(i);
    const QString expression = s.value(L1("Expression")).toString();
    const QString colour = s.value(L1("Colour")).toString();
    const std::optional<uint32_t> c = TLogHighlights::ParseColour(colour);
    const QString error = TLogHighlights::ExpressionError(expression);
    if (c && error.isEmpty()) {
      rules.push_back({expression, *c});
      continue;
    }
    qCWarning(
        lcTrelIDENotifications, "the highlight rule %d in \"%s\" is left out: %s", i + 1, qPrintable(s.fileName()),
        qPrintable(
            !c ? QString::fromLatin1("its colour \"%1\" is not #RRGGBB").arg(colour.left(20))
               : QString::fromLatin1("its expression \"%1\" does not compile (%2)").arg(expression.left(60), error)));
  }
  s.endArray();
  return rules;
}

// The user's pair rules in order, kept as the array strArray of the current group; one whose
// expressions are unusable is left out, with a warning.
std::vector<TLogUserPairRule> ReadPairRules(QSettings& s, const QString& strArray) {
  std::vector<TLogUserPairRule> rules;
  const int n = s.beginReadArray(strArray);
  for (int i = 0; i < n; ++i) {
    s.setArrayIndex(i);
    const TLogUserPairRule rule{s.value(L1("Begin")).toString(), s.value(L1("End")).toString(),
                                s.value(L1("Argument")).toString().trimmed()};
    const QString error = PairRuleError(rule);
    if (error.isEmpty()) rules.push_back(rule);
    else
      qCWarning(lcTrelIDENotifications, "the pair rule %d in \"%s\" is left out: %s", i + 1, qPrintable(s.fileName()),
                qPrintable(error.left(200)));
  }
  s.endArray();
  return rules;
}

void WritePairRules(QSettings& s, const QString& strArray, const std::vector<TLogUserPairRule>& Rules) {
  // The array as a whole: no rule of an earlier, longer list is left behind.
  s.remove(strArray);
  if (Rules.empty()) return;
  s.beginWriteArray(strArray, int(Rules.size()));
  for (int i = 0; i < int(Rules.size()); ++i) {
    const TLogUserPairRule& r = Rules[size_t(i)];
    s.setArrayIndex(i);
    s.setValue(L1("Begin"), r.FBegin);
    s.setValue(L1("End"), r.FEnd);
    if (!r.FArgument.isEmpty()) s.setValue(L1("Argument"), r.FArgument);
  }
  s.endArray();
}

void WriteHighlightRules(QSettings& s, const QString& strArray, const std::vector<TLogHighlightRule>& Rules) {
  // The array as a whole: no rule of an earlier, longer list is left behind.
  s.remove(strArray);
  if (Rules.empty()) return;
  s.beginWriteArray(strArray, int(Rules.size()));
  for (int i = 0; i < int(Rules.size()); ++i) {
    s.setArrayIndex(i);
    s.setValue(L1("Expression"), Rules[size_t(i)].FExpression);
    s.setValue(L1("Colour"), TLogHighlights::ColourText(Rules[size_t(i)].FColour));
  }
  s.endArray();
}

namespace {
QString NotificationKey(int c) { return L1("Notifications/") + NotificationLabel(TTrelIDENotification(c)); }

}  // namespace

TLogSettings ReadLogSettings(QSettings& s, int iMinWidth, int iDateTimeWidth) {
  const TLogSettings d;
  TLogSettings v;
  v.FCapture = ReadBool(s, L1("Setup/Capture"), d.FCapture);
  v.FMessageFilter = TTrelIDENotifications();
  for (int c = 0; c < iNotificationCount; ++c)
    if (ReadBool(s, NotificationKey(c), true)) v.FMessageFilter.Include(TTrelIDENotification(c));
  // Out of range is taken as the default: a retention clamped to 0 would drop the whole history.
  v.FRetention = ReadRange(s, L1("Setup/RetensionPeriodInDays"), d.FRetention, iMinRetention, iMaxRetention, true);
  iMinWidth = std::max(iMinColumnWidth, iMinWidth);
  v.FDateTimeWidth = ReadRange(s, L1("LogView/DateTimeWidth"), iDateTimeWidth, iMinWidth, iMaxColumnWidth);
  v.FMessageWidth = ReadRange(s, L1("LogView/MessageWidth"), d.FMessageWidth, iMinWidth, iMaxColumnWidth);
  v.FKeepFilter = ReadBool(s, L1("LogView/KeepFilterWhileCapturing"), d.FKeepFilter);
  v.FPauseFollowing = ReadBool(s, L1("LogView/PauseFollowing"), d.FPauseFollowing);
  // A list as the settings store keeps one; an empty kind hides nothing a user could pick.
  v.FHiddenKinds = s.value(L1("LogView/HiddenKinds")).toStringList();
  v.FTimeDisplay = ReadRange(s, L1("LogView/TimeDisplay"), d.FTimeDisplay, 0, 2, true);
  v.FDurationColumn = ReadBool(s, L1("LogView/DurationColumn"), d.FDurationColumn);
  v.FDurationWidth = ReadRange(s, L1("LogView/DurationWidth"), d.FDurationWidth, iMinWidth, iMaxColumnWidth);
  v.FFoldRepeats = ReadBool(s, L1("LogView/FoldRepeats"), d.FFoldRepeats);
  s.beginGroup(L1("LogView"));
  v.FHighlightRules = ReadHighlightRules(s, L1("HighlightRules"));
  s.endGroup();
  ReadFilterSettings(s, v.FFilters);
  v.FDetails = ReadBool(s, L1("LogView/Details"), d.FDetails);
  v.FDetailsHeight = ReadRange(s, L1("LogView/DetailsHeight"), d.FDetailsHeight, iMinDetailsHeight, iMaxColumnWidth);
  v.FCompareWithPrevious = ReadBool(s, L1("LogView/CompareWithPrevious"), d.FCompareWithPrevious);
  v.FCategoryColumn = ReadBool(s, L1("LogView/CategoryColumn"), d.FCategoryColumn);
  v.FCategoryWidth = ReadRange(s, L1("LogView/CategoryWidth"), d.FCategoryWidth, iMinWidth, iMaxColumnWidth);
  s.beginGroup(L1("LogView"));
  v.FPairRules = ReadPairRules(s, L1("PairRules"));
  s.endGroup();
  v.FRecentLogFiles = s.value(L1("LogView/RecentLogFiles")).toStringList().mid(0, 10);
  v.FSessionRules = ReadBool(s, L1("LogView/SessionRules"), d.FSessionRules);
  v.FCompareIgnore = s.value(L1("LogView/CompareIgnore")).toStringList();
  return v;
}

void WriteLogSettings(QSettings& s, const TLogSettings& v) {
  s.setValue(L1("Setup/Capture"), QString::number(v.FCapture ? 1 : 0));
  for (int c = 0; c < iNotificationCount; ++c)
    s.setValue(NotificationKey(c), QString::number(v.FMessageFilter.Contains(TTrelIDENotification(c)) ? 1 : 0));
  s.setValue(L1("Setup/RetensionPeriodInDays"), QString::number(v.FRetention));
  s.setValue(L1("LogView/DateTimeWidth"), QString::number(v.FDateTimeWidth));
  s.setValue(L1("LogView/MessageWidth"), QString::number(v.FMessageWidth));
  s.setValue(L1("LogView/KeepFilterWhileCapturing"), QString::number(v.FKeepFilter ? 1 : 0));
  s.setValue(L1("LogView/PauseFollowing"), QString::number(v.FPauseFollowing ? 1 : 0));
  // Written only once the user has used them: a window left as it came keeps the file as it was.
  if (v.FHiddenKinds.isEmpty()) s.remove(L1("LogView/HiddenKinds"));
  else s.setValue(L1("LogView/HiddenKinds"), v.FHiddenKinds);
  if (v.FTimeDisplay == 0) s.remove(L1("LogView/TimeDisplay"));
  else s.setValue(L1("LogView/TimeDisplay"), QString::number(v.FTimeDisplay));
  if (v.FDurationColumn) s.setValue(L1("LogView/DurationColumn"), QString::number(1));
  else s.remove(L1("LogView/DurationColumn"));
  if (v.FDurationWidth != TLogSettings().FDurationWidth)
    s.setValue(L1("LogView/DurationWidth"), QString::number(v.FDurationWidth));
  else s.remove(L1("LogView/DurationWidth"));
  if (v.FFoldRepeats) s.setValue(L1("LogView/FoldRepeats"), QString::number(1));
  else s.remove(L1("LogView/FoldRepeats"));
  s.beginGroup(L1("LogView"));
  WriteHighlightRules(s, L1("HighlightRules"), v.FHighlightRules);
  s.endGroup();
  WriteFilterSettings(s, v.FFilters);
  const TLogSettings d;
  auto writeIf = [&s](const char* strKey, bool boolWrite, int iValue) {
    if (boolWrite) s.setValue(L1(strKey), QString::number(iValue));
    else s.remove(L1(strKey));
  };
  writeIf("LogView/Details", v.FDetails, 1);
  writeIf("LogView/DetailsHeight", v.FDetailsHeight != d.FDetailsHeight, v.FDetailsHeight);
  writeIf("LogView/CompareWithPrevious", v.FCompareWithPrevious, 1);
  writeIf("LogView/CategoryColumn", v.FCategoryColumn, 1);
  writeIf("LogView/CategoryWidth", v.FCategoryWidth != d.FCategoryWidth, v.FCategoryWidth);
  s.beginGroup(L1("LogView"));
  WritePairRules(s, L1("PairRules"), v.FPairRules);
  s.endGroup();
  if (v.FRecentLogFiles.isEmpty()) s.remove(L1("LogView/RecentLogFiles"));
  else s.setValue(L1("LogView/RecentLogFiles"), v.FRecentLogFiles);
  writeIf("LogView/SessionRules", v.FSessionRules, 1);
  if (v.FCompareIgnore.isEmpty()) s.remove(L1("LogView/CompareIgnore"));
  else s.setValue(L1("LogView/CompareIgnore"), v.FCompareIgnore);
}

namespace {
// The user's settings file, where the settings store keeps it on this system.
QString SettingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         L1("/Ombrevale/TrelIDENotifications.conf");
}

// What stands at the settings file's path (through a link: a link to the user's own file is
// theirs to keep) when it is something the store would block on or read without end: a FIFO, a
// device, a socket. Empty for a file, a folder (the store says what is wrong with that) or none.
QString Unreadable(const QString& strPath) {
  struct stat st {};
  if (::stat(QFile::encodeName(strPath).constData(), &st) != 0) return {};
  if (S_ISFIFO(st.st_mode)) return FileKindText(TFileKind::Fifo);
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKindText(TFileKind::Device);
  if (S_ISSOCK(st.st_mode)) return FileKindText(TFileKind::Socket);
  return {};
}
}  // namespace

namespace {
// Why the regular file at Path is not one the settings store may write over: it does not read as
// settings (Qt's own format: no NUL byte, no line that format refuses). Empty when it does, or
// when there is none.
QString NotSettings(const QString& strPath) {
  struct stat st {};
  if (::stat(QFile::encodeName(strPath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  constexpr qint64 iLargest = qint64(64) << 20;
  if (st.st_size > iLargest)
    return QString::fromLatin1("it is larger than any settings file (%1 bytes)").arg(qlonglong(st.st_size));
  QFile f(strPath);
  if (!f.open(QIODevice::ReadOnly)) return {};  // the store says what is wrong with it
  const QByteArray bytes = f.read(iLargest);
  if (bytes.contains('\0')) return L1("it holds NUL bytes: it is no settings file");
  // Parsed from a copy under a name of its own: the store keeps what it parsed of a file, and a
  // second look at the same file would find no fault with it.
  QTemporaryFile copy;
  if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) return {};
  QSettings s(copy.fileName(), QSettings::IniFormat);
  (void)s.allKeys();  // read now: the status tells only once the file is read
  if (s.status() == QSettings::FormatError) return L1("it does not read as settings");
  return {};
}

void Warn(TLogSettingsFile* File, const QString& strText) {
  qCWarning(lcTrelIDENotifications, "%s", qPrintable(strText));
  if (File) File->FNotices << strText;
}
}  // namespace

TLogSettings LoadLogSettings(int iMinColumnWidth, int iDateTimeWidth, TLogSettingsFile* File) {
  const QString path = SettingsFilePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (const QString why = FolderNotPrivate(folder); !why.isEmpty())
    Warn(File, QString::fromLatin1("the folder \"%1\" of the settings is not yours alone: %2; others may read or "
                                   "change them there (the settings file is written private, 0600)")
                   .arg(folder, why));
  auto defaults = [&] {
    TLogSettings v;
    v.FDateTimeWidth = std::max(iDateTimeWidth, std::max(16, iMinColumnWidth));
    return v;
  };
  if (const QString what = Unreadable(path); !what.isEmpty()) {
    qCWarning(lcTrelIDENotifications,
              "the settings file \"%s\" is not read: it is %s, not a regular file; using the "
              "defaults",
              qPrintable(path), qPrintable(what));
    return defaults();
  }
  if (const QString why = NotSettings(path); !why.isEmpty()) {
    // Not the store's own: neither read (it would give mangled keys) nor written over.
    if (File) File->FWritable = false;
    Warn(File, QString::fromLatin1("the settings file \"%1\" is left as it is: %2; the defaults are used, and this "
                                   "session's settings are not written to it")
                   .arg(path, why));
    return defaults();
  }
  QSettings s(L1("Ombrevale"), L1("TrelIDENotifications"));
  if (s.status() != QSettings::NoError)
    qCWarning(lcTrelIDENotifications, "the settings file \"%s\" cannot be read (%s); using the defaults",
              qPrintable(s.fileName()), qPrintable(StatusText(s.status())));
  return ReadLogSettings(s, iMinColumnWidth, iDateTimeWidth);
}

void SaveLogSettings(const TLogSettings& Values, const TLogSettingsFile* File) {
  const QString path = SettingsFilePath();
  if (const QString what = Unreadable(path); !what.isEmpty()) {
    qCWarning(lcTrelIDENotifications,
              "the settings cannot be written to \"%s\" (it is %s, not a regular file); they "
              "are lost",
              qPrintable(path), qPrintable(what));
    return;
  }
  // Only over a file that reads as settings, now as at the start.
  QString why = NotSettings(path);
  if (why.isEmpty() && File && !File->FWritable) why = L1("it did not read as settings at the start");
  if (!why.isEmpty()) {
    qCWarning(lcTrelIDENotifications,
              "the settings are not written to \"%s\" (%s); it is left as it is, and they are lost", qPrintable(path),
              qPrintable(why));
    return;
  }
  QSettings s(L1("Ombrevale"), L1("TrelIDENotifications"));
  // A settings file made here is private, its folder too; the store keeps the mode of a file
  // that is there, which is kept only for a file of the user's own in a folder of the user's
  // alone. Made empty, 0600, before the store writes it (an empty file reads as no settings).
  const QByteArray encoded = QFile::encodeName(s.fileName());
  const bool boolFile = QFileInfo(s.fileName()).isAbsolute();  // a file, not the registry
  mode_t mode = 0600;
  if (boolFile) {
    MakePrivateFolder(QFileInfo(s.fileName()).absolutePath());
    struct stat st {};
    if (::stat(encoded.constData(), &st) == 0) {
      mode = mode_t(PrivateModeFor(&st, QFileInfo(s.fileName()).absolutePath()));
      // The store gives the new file the old one's mode: private before it is written.
      if ((st.st_mode & 07777) != mode) ::chmod(encoded.constData(), mode);
    }
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
  }
  WriteLogSettings(s, Values);
  s.sync();
  if (s.status() != QSettings::NoError)
    qCWarning(lcTrelIDENotifications, "the settings cannot be written to \"%s\" (%s); they are lost",
              qPrintable(s.fileName()), qPrintable(StatusText(s.status())));
  struct stat after {};
  if (boolFile && ::stat(encoded.constData(), &after) == 0 && (after.st_mode & 07777) != mode)
    ::chmod(encoded.constData(), mode);
}
