// The module's version information and the splash screen and about box entries built from it:
// the texts, the resources, the reader on good, foreign, truncated and damaged files, and the
// calls made to the host's splash screen and about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <optional>
#include <vector>

#include "HostForms.h"
#include "TestSupport.h"
#include "TrelIDENotificationsAboutBox.h"
#include "TrelIDENotificationsCommon.h"
#include "TrelIDENotificationsSplashScreen.h"

namespace {

// Keeps the many literals below short; they are read as UTF-8.
QString S(const char* s) { return QString::fromUtf8(s); }
// The built module as a file on disk. The tests hand its path to the readers, or copy its bytes
// and change the copy, so the original stays as it was built.
const QString strPlugin = S(TREL_PLUGIN_FILE);

// All four fields start at the same impossible value, so one comparison with Untouched shows that
// none of them was written, not even in part.
struct TVersion {
  int FMajor = -7, FMinor = -7, FRelease = -7, FBuild = -7;  // not a version: the reader left it
  bool operator==(const TVersion&) const = default;
};
constexpr TVersion Untouched{};

// Turns the reader's result and four outputs into one optional value. Because the tests call the
// reader through here, each failing file is also checked for outputs written before the failure
// was noticed.
std::optional<TVersion> Read(const QString& strFile) {
  TVersion v;
  const bool ok = ReadFileVersion(strFile, v.FMajor, v.FMinor, v.FRelease, v.FBuild);
  // A failure writes none of the outputs.
  if (!ok) {
    EXPECT_EQ(v, Untouched) << strFile.toStdString();
    return std::nullopt;
  }
  return v;
}

// A file that can't be opened is reported here but gives empty bytes, since a function with a
// result can't use a fatal assertion. Callers therefore check the size, or the note found in the
// bytes, before they index into them.
QByteArray FileBytes(const QString& strFile) {
  QFile f(strFile);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << strFile.toStdString();
  return f.readAll();
}

// Truncating lets a test use one name again and again: nothing of a longer earlier copy stays
// behind a shorter one. The file is closed when f goes out of scope, so the data is on disk before
// the caller gets the path.
QString WriteFile(const QTemporaryDir& Dir, const char* strName, const QByteArray& Data) {
  const QString path = Dir.filePath(S(strName));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Data);
  return path;
}

// Writes Value in the machine's own byte order. memcpy lets the offset be unaligned, and the
// explicit template argument at the call fixes how many bytes are written. The caller must keep
// the offset plus that width inside Data.
template <class T>
void Poke(QByteArray& Data, qsizetype iOffset, T Value) {
  std::memcpy(Data.data() + iOffset, &Value, sizeof(T));
}

// Where the module's fixed version note and the whole version section lie in its file.
struct TNoteSpan {
  // FNote is where the first note's header begins and FEnd is one past the padded end of the
  // second note. Both stay at -1 if nothing is found, which the callers' check against 64 catches.
  qsizetype FNote = -1, FEnd = -1;
};
// Searches for the whole note header together with its padded name, not for the name alone, which
// could also stand elsewhere in the file. An ELF note begins with three 32-bit words, the name
// size, the descriptor size and the type, followed by the name padded to a multiple of 4: here 10
// bytes become 12.
TNoteSpan FindVersionNote(const QByteArray& Data) {
  QByteArray head(12, '\0');
  Poke<uint32_t>(head, 0, 10);      // "Ombrevale" and its NUL
  Poke<uint32_t>(head, 4, 13 * 4);  // the fixed part
  Poke<uint32_t>(head, 8, 1);
  const qsizetype at = Data.indexOf(head + QByteArray("Ombrevale\0\0\0", 12));
  if (at < 0) return {};
  // The strings note follows; the section ends with it.
  const qsizetype strings = at + 12 + 12 + 13 * 4;
  // The second word of the strings note is its descriptor size, the one length that changes with
  // the texts.
  uint32_t size = 0;
  std::memcpy(&size, Data.constData() + strings + 4, 4);
  // Header and name take 24 bytes, then comes the descriptor rounded up to a multiple of 4: a size
  // of 410 counts as 412. Without the rounding the end would fall inside the padding and the cut
  // tests would expect the wrong result.
  return {at, strings + 12 + 12 + qsizetype((size + 3) & ~3u)};
}

// The release number picks the letter: 0 gives a blank, 1 to 26 give "a" to "z", and from 27 on
// there is none. The blank is a real character, so release 0 leaves two spaces before "for", while
// release 27 leaves one.
TEST(VersionTexts, TitleAndRevisionLetter) {
  struct {
    int major, minor, release;
    const char* letter;
    const char* title;
  } cases[] = {
      {1, 1, 2, "b", "Trel IDE Notifications 1.1b for IDE Host"},
      {2, 0, 0, " ", "Trel IDE Notifications 2.0  for IDE Host"},
      {1, 0, 1, "a", "Trel IDE Notifications 1.0a for IDE Host"},
      {1, 26, 1, "a", "Trel IDE Notifications 1.26a for IDE Host"},
      {1, 0, 26, "z", "Trel IDE Notifications 1.0z for IDE Host"},
      {1, 3, 27, "", "Trel IDE Notifications 1.3 for IDE Host"},
      {65535, 65535, 65535, "", "Trel IDE Notifications 65535.65535 for IDE Host"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RevisionLetter(c.release), S(c.letter)) << c.release;
    EXPECT_EQ(PluginTitle(c.major, c.minor, c.release), S(c.title)) << c.title;
  }
}

TEST(VersionTexts, TitleFollowsTheHostTitle) {
  // The display name is shared by the whole process and other tests expect "IDE Host" in their
  // titles, so it is put back as soon as the title has been taken.
  QApplication::setApplicationDisplayName(S("Other IDE"));
  const QString title = PluginTitle(1, 1, 2);
  QApplication::setApplicationDisplayName(S("IDE Host"));
  EXPECT_EQ(title, S("Trel IDE Notifications 1.1b for Other IDE"));
}

// Here the release stays a number: 27, which has no letter in the title, still appears as 27.
TEST(VersionTexts, BuildAndSKU) {
  EXPECT_EQ(BuildText(1, 1, 2, 464), S("Build 1.1.2.464"));
  EXPECT_EQ(SKUText(1, 1, 2, 464), S("SKU Build 1.1.2.464"));
  EXPECT_EQ(BuildText(0, 0, 0, 0), S("Build 0.0.0.0"));
  EXPECT_EQ(SKUText(65535, 0, 27, 65535), S("SKU Build 65535.0.27.65535"));
}

TEST(VersionResources, StringsAndBitmaps) {
  // The blank in front is the entry for release 0, so the letter for a release is found at that
  // index: 2 gives "b".
  EXPECT_EQ(LoadResourceString("TrelIDENotificationsRevisionLetters"), S(" abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(LoadResourceString("TrelIDENotificationsTitleFormat"), S("Trel IDE Notifications %d.%d%s for %s"));
  EXPECT_EQ(LoadResourceString("TrelIDENotificationsBuildFormat"), S("Build %d.%d.%d.%d"));
  EXPECT_EQ(LoadResourceString("NoSuchResource"), QString());
  for (int size : {24, 48}) {
    const QByteArray name =
        "TrelIDENotificationsSplashScreenBitMap" + QByteArray::number(size) + 'x' + QByteArray::number(size);
    // The file itself: a bitmap of 24 bits per pixel, uncompressed.
    const QByteArray bmp = FileBytes(S(":/") + QString::fromLatin1(name));
    // The file header of 14 bytes and the info header of 40 make 54. This must hold before the
    // copies below read at fixed offsets.
    ASSERT_GE(bmp.size(), 54) << name.constData();
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    // Starts at a value that would fail, so that the 0 expected below must come from the file.
    uint32_t compression = 1;
    // Width, height, bits per pixel and compression lie at offsets 18, 22, 28 and 30. The height
    // is signed: an image stored from the top row down has a negative one and would fail the
    // comparison.
    std::memcpy(&width, bmp.constData() + 18, 4);
    std::memcpy(&height, bmp.constData() + 22, 4);
    std::memcpy(&bits, bmp.constData() + 28, 2);
    std::memcpy(&compression, bmp.constData() + 30, 4);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(compression, 0u);
    const QImage image = LoadResourceBitmap(name.constData());
    EXPECT_EQ(image.size(), QSize(size, size));
  }
  EXPECT_TRUE(LoadResourceBitmap("NoSuchBitmap").isNull());
}

TEST(VersionReader, TheModuleCarriesItsVersion) {
  const auto v = Read(strPlugin);
  ASSERT_TRUE(v.has_value());
  // Compared twice: with the numbers of the build, to show that they reach the file, and then with
  // the literal release. A new version therefore needs the literals changed here, in the string
  // table below and in the truncation test.
  EXPECT_EQ(*v, (TVersion{TREL_VERSION_MAJOR, TREL_VERSION_MINOR, TREL_VERSION_PATCH, TREL_VERSION_TWEAK}));
  EXPECT_EQ(*v, (TVersion{1, 1, 2, 464}));

  const QMap<QString, QString> strings = ReadFileVersionStrings(strPlugin);
  const QString strDescription = S("TrelIDENotifier: An IDE Plugin to provide notifications for all sorts of things.");
  const QMap<QString, QString> fixed = {
      {S("FileVersion"), S("1.1.2.464")},        {S("ProductVersion"), S("1.1b")},
      {S("FileDescription"), strDescription},    {S("Comments"), strDescription},
      {S("InternalName"), S("TrelIDENotifier")}, {S("OriginalFilename"), S("TrelIDENotifier")},
      {S("ProductName"), S("TrelIDENotifier")},
  };
  for (auto it = fixed.begin(); it != fixed.end(); ++it)
    EXPECT_EQ(strings.value(it.key()), it.value()) << it.key().toStdString();
  for (const char* maker : {"CompanyName", "LegalCopyright", "LegalTrademarks"})
    EXPECT_FALSE(strings.value(S(maker)).isEmpty()) << maker;
  // The seven fixed entries and the three maker entries make ten, so an additional or missing key
  // is noticed.
  EXPECT_EQ(strings.size(), 10);

  // The product version is the version part of the title the module shows.
  const QString title = PluginTitle(v->FMajor, v->FMinor, v->FRelease);
  const QString prefix = S("Trel IDE Notifications "), suffix = S(" for IDE Host");
  // Fatal, because the cut below is meaningful only if the title has both ends. For "Trel IDE
  // Notifications 1.1b for IDE Host" it leaves "1.1b".
  ASSERT_TRUE(title.startsWith(prefix) && title.endsWith(suffix)) << title.toStdString();
  EXPECT_EQ(title.mid(prefix.size(), title.size() - prefix.size() - suffix.size()), strings.value(S("ProductVersion")));
}

TEST(VersionReader, FilesWithoutIt) {
  QTemporaryDir dir;
  const QString self = QCoreApplication::applicationFilePath();
  // The files are written while the array is filled, since WriteFile returns the path. The first
  // 64 bytes of the module are a complete 64-bit ELF header whose tables then lie past the end;
  // the last two entries are a path with no file and a directory.
  const QString files[] = {
      self,  // a program: ELF, with notes, none of ours
      WriteFile(dir, "empty.so", QByteArray()),
      WriteFile(dir, "text.so", QByteArray("not a module at all, just some text\n").repeated(8)),
      WriteFile(dir, "header-only.so", FileBytes(strPlugin).left(64)),
      dir.filePath(S("missing.so")),
      dir.path(),
  };
  for (const QString& f : files) EXPECT_FALSE(Read(f).has_value()) << f.toStdString();
  EXPECT_TRUE(ReadFileVersionStrings(self).isEmpty());

  // Code linked into this program reads the program's file, which has no version: the four
  // outputs keep what the caller put in them.
  EXPECT_EQ(QFileInfo(ModuleFileName()).canonicalFilePath(), QFileInfo(self).canonicalFilePath());
  TVersion v;
  ReadModuleVersion(v.FMajor, v.FMinor, v.FRelease, v.FBuild);
  EXPECT_EQ(v, Untouched);
}

TEST(VersionReader, TruncatedCopies) {
  const QByteArray data = FileBytes(strPlugin);
  const TNoteSpan span = FindVersionNote(data);
  // Stops the test if the note wasn't found, and makes sure that the small cuts up to 64 fall
  // before it.
  ASSERT_GT(span.FNote, 64);
  QTemporaryDir dir;
  // Section headers lie at the file's end, so every cut loses them: what is left is found
  // through the program headers, and only when the whole note segment is still there.
  const qsizetype cuts[] = {1,
                            4,
                            20,
                            51,
                            52,
                            63,
                            64,
                            65,
                            120,
                            span.FNote,
                            span.FNote + 24,
                            span.FEnd - 1,
                            span.FEnd,
                            span.FEnd + 1,
                            data.size() / 2,
                            data.size() - 1};
  for (qsizetype cut : cuts) {
    const QString path = WriteFile(dir, "cut.so", data.left(cut));
    const auto v = Read(path);
    // One rule covers all the cuts: the version is found exactly when both notes are complete. At
    // FEnd - 1 the fixed note is still whole, yet one missing byte of the note segment is enough
    // for the reader to refuse.
    EXPECT_EQ(v.has_value(), cut >= span.FEnd) << "cut at " << cut;
    if (v) {
      EXPECT_EQ(*v, (TVersion{1, 1, 2, 464})) << "cut at " << cut;
    }
  }
}

TEST(VersionReader, DamagedCopies) {
  const QByteArray data = FileBytes(strPlugin);
  // Bytes 4 and 5 of an ELF file give its class and byte order, 2 for 64-bit and 1 for
  // little-endian. The patch offsets below hold for that layout alone. The size is tested first so
  // that both bytes exist.
  if (data.size() < 64 || data[4] != 2 || data[5] != 1) GTEST_SKIP() << "the cases patch a 64-bit little-endian file";
  const TNoteSpan span = FindVersionNote(data);
  ASSERT_GT(span.FNote, 64);
  const qsizetype note = span.FNote;
  // Sixteen below the top of the 64-bit range, so adding an entry size wraps around: with 56 the
  // sum is 40, which looks like a place inside the file. A bounds check must not be misled by
  // this.
  constexpr uint64_t far = 0xFFFFFFFFFFFFFFF0ull;
  // One change to the copy: the low bytes of value, at most 8 of them, go to offset.
  struct TPatch {
    qsizetype offset;
    uint64_t value;
    int bytes;
  };
  // In the ELF header, 32 and 40 hold the offsets of the program and section header tables, 54 and
  // 56 the entry size and count of the first, 58 and 60 those of the second. Either table is
  // enough to find the note, so found is false only if both are spoilt or the note itself is.
  // Within the note, 0, 4 and 8 are its sizes and type, 12 its name and 24 the first word of its
  // descriptor.
  struct {
    const char* name;
    std::vector<TPatch> patches;
    bool found;
  } cases[] = {
      {"section headers far away: found by program header", {{40, far, 8}}, true},
      {"program headers far away: found by section", {{32, far, 8}}, true},
      {"both header tables far away", {{32, far, 8}, {40, far, 8}}, false},
      {"both tables at offset 1 with huge counts", {{32, 1, 8}, {40, 1, 8}, {56, 0xFFFF, 2}, {60, 0xFFFF, 2}}, false},
      {"entry sizes too small for an entry", {{54, 8, 2}, {58, 8, 2}}, false},
      {"entry sizes huge", {{54, 0xFFFF, 2}, {58, 0xFFFF, 2}, {56, 0xFFFF, 2}, {60, 0xFFFF, 2}}, false},
      {"not a version: wrong class byte", {{4, 7, 1}}, false},
      {"name size past the end", {{note, 0xFFFFFFFF, 4}}, false},
      {"descriptor size past the end", {{note + 4, 0xFFFFFFF0, 4}}, false},
      {"descriptor too short for the fixed part", {{note + 4, 8, 4}}, false},
      {"owner misspelt", {{note + 12, 'o', 1}}, false},
      {"signature broken", {{note + 24, 0, 4}}, false},
      {"another note type", {{note + 8, 77, 4}}, false},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    // A new copy for each case, so that the patches don't add up. Writing through data() detaches
    // it and leaves the original bytes alone.
    QByteArray copy = data;
    for (const TPatch& p : c.patches) std::memcpy(copy.data() + p.offset, &p.value, size_t(p.bytes));
    const QString path = WriteFile(dir, "damaged.so", copy);
    EXPECT_EQ(Read(path).has_value(), c.found) << c.name;
    ReadFileVersionStrings(path);  // must not crash either
  }
}

// A host with an about box and a splash screen that records what it is given.
struct TEntry {
  // Serves both services: FText takes the licence status and FSecondText the SKU name. A splash
  // call has no description and no reserved number, so its record holds an empty text and -1
  // there.
  QString FTitle, FDescription, FText, FSecondText;
  QSize FImageSize;
  bool FFlag = true;
  int32_t FLast = -1;
};

// Stands in for the host with one object that implements both services. It records the arguments
// of each call, and a test steers it through the two offer switches and the index it hands out.
class TFakeHost : public TImplements<TInterfacedObject, IOTAAboutBoxServices, IOTASplashScreenServices> {
 public:
  bool FOfferAbout = true, FOfferSplash = true;
  int32_t FNextIndex = 0;
  std::vector<TEntry> FAbout, FSplash;
  std::vector<int32_t> FRemoved;

  // A service that isn't offered is refused as a host without it would do, with a null pointer and
  // E_NOINTERFACE; other requests go to the base. The switches are read at each query, so a test
  // can withdraw a service midway.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if ((iid == IOTAAboutBoxServices::IID && !FOfferAbout) || (iid == IOTASplashScreenServices::IID && !FOfferSplash)) {
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    return TImplements::QueryInterface(iid, obj);
  }
  int32_t AddPluginInfo(const QString& Title, const QString& Description, const QImage& Image, bool IsUnRegistered,
                        const QString& LicenseStatus, const QString& SKUName, int32_t Reserved) override {
    FAbout.push_back({Title, Description, LicenseStatus, SKUName, Image.size(), IsUnRegistered, Reserved});
    return FNextIndex;
  }
  void RemovePluginInfo(int32_t Index) override { FRemoved.push_back(Index); }
  void AddPluginBitmap(const QString& Caption, const QImage& Image, bool IsUnRegistered, const QString& LicenseStatus,
                       const QString& SKUName) override {
    FSplash.push_back({Caption, QString(), LicenseStatus, SKUName, Image.size(), IsUnRegistered, -1});
  }
  void StatusMessage(const QString&) override {}
};

// Each test gets a new host, so the records start empty. FServices is built from FHost, so FHost
// must be declared first; destruction runs the other way, and FServices goes while FHost is still
// held.
class Entries : public ::testing::Test {
 protected:
  TComPtr<TFakeHost> FHost = MakeInterfaced<TFakeHost>();
  // The host has two interface bases, so the cast names the one through which it is passed as
  // IInterface.
  TRestore<TComPtr<IInterface>> FServices{IDEServices,
                                          TComPtr<IInterface>(static_cast<IOTAAboutBoxServices*>(FHost.Get()))};
};

// This program carries no version, so the entries show 0.0.0.0: the readers' callers start
// from 0.
TEST_F(Entries, AboutEntryAndItsRemovalByIndex) {
  // 0 is a valid index and must be removed like 3, while the negative ones mean that there is no
  // entry and must lead to no removal.
  for (int32_t index : {0, 3, -1, -7}) {
    // The rounds share one host, so its records are emptied before each.
    FHost->FAbout.clear();
    FHost->FRemoved.clear();
    FHost->FNextIndex = index;
    // A value that none of the rounds uses, so the comparison below proves that the call stored
    // the host's answer.
    AboutEntryIndex = 12345;
    RegisterAboutEntry();
    EXPECT_EQ(AboutEntryIndex, index);
    ASSERT_EQ(FHost->FAbout.size(), 1u);
    const TEntry& e = FHost->FAbout[0];
    EXPECT_EQ(e.FTitle, S("Trel IDE Notifications 0.0  for IDE Host"));
    EXPECT_EQ(e.FDescription, S("An IDE expert to log IDE notifications."));
    EXPECT_EQ(e.FImageSize, QSize(48, 48));
    EXPECT_FALSE(e.FFlag);
    EXPECT_EQ(e.FText, S("Build 0.0.0.0"));
    EXPECT_EQ(e.FSecondText, S("SKU Build 0.0.0.0"));
    EXPECT_EQ(e.FLast, 0);
    UnregisterAboutEntry();
    EXPECT_EQ(FHost->FRemoved, index >= 0 ? std::vector<int32_t>{index} : std::vector<int32_t>{}) << index;
    EXPECT_EQ(AboutEntryIndex, index);  // left as it was
  }
}

TEST_F(Entries, AboutBoxMissing) {
  FHost->FOfferAbout = false;
  // The registration throws because the service is missing, yet it must not leave this old index
  // behind: 0 is expected afterwards.
  AboutEntryIndex = 42;
  EXPECT_THROW(RegisterAboutEntry(), EIntfCastError);
  EXPECT_EQ(AboutEntryIndex, 0);
  // Gone by the time of the removal: nothing to remove, and nothing thrown from a destructor.
  AboutEntryIndex = 0;
  // With index 0 the removal isn't ruled out by the sign, as the test above shows, so this covers
  // the missing service itself. Unlike the registration, the removal must pass over it in silence.
  EXPECT_NO_THROW(UnregisterAboutEntry());
}

// The splash entry is optional: where the about box registration throws, this one must simply add
// nothing. The second call leaves the count at 1.
TEST_F(Entries, SplashEntryOnlyWhileOffered) {
  RegisterSplashEntry();
  ASSERT_EQ(FHost->FSplash.size(), 1u);
  const TEntry& e = FHost->FSplash[0];
  EXPECT_EQ(e.FTitle, S("Trel IDE Notifications 0.0  for IDE Host"));
  EXPECT_EQ(e.FImageSize, QSize(24, 24));
  EXPECT_FALSE(e.FFlag);
  EXPECT_EQ(e.FText, S("Build 0.0.0.0"));
  // The splash entry carries the build text alone; the SKU text belongs to the about box.
  EXPECT_EQ(e.FSecondText, QString());
  FHost->FOfferSplash = false;
  EXPECT_NO_THROW(RegisterSplashEntry());
  EXPECT_EQ(FHost->FSplash.size(), 1u);
}

}  // namespace
