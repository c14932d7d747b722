// The notifier base's line convention, the moments of its construction and destruction lines,
// and the sink every line goes to. The log window as that sink is test_logwindow's.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <vector>

#include "TestNotifier.h"
#include "TrelIDENotificationTypes.h"

namespace {

// A sink of core's own that keeps every line, in place of the window for the length of a test.
class Sink : public ::testing::Test, protected INotificationSink {
 protected:
  // The former sink is kept so that TearDown can put it back; otherwise core would go on pointing
  // at a fixture that is gone.
  void SetUp() override {
    FOld = NotificationSink();
    SetNotificationSink(this);
  }
  void TearDown() override { SetNotificationSink(FOld); }
  // Both lists grow together, so index i in one belongs to index i in the other.
  void RecordNotification(TTrelIDENotification iNotification, const QString& strMessage) override {
    FLines << strMessage;
    FCategories.push_back(iNotification);
  }
  QStringList FLines;
  std::vector<TTrelIDENotification> FCategories;
  INotificationSink* FOld = nullptr;
};

// An empty name adds nothing, while a name that ends in a separator still adds an empty pair of
// brackets. Backslash and drive colon separate, the forward slash does not, so a Unix path stays
// whole.
TEST(LineConvention, FileNamePart) {
  struct {
    const char* file;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"C:\\Projects\\Demo\\Unit1.pas", "(Unit1.pas)"},
      {"C:\\Src\\", "()"},
      {"D:Unit1.pas", "(Unit1.pas)"},
      {"Unit1.pas", "(Unit1.pas)"},
      {"/home/u/unit.pas", "(/home/u/unit.pas)"},
  };
  for (const auto& c : cases) {
    auto n = MakeInterfaced<TTestNotifier>(QString::fromLatin1("IOTAModuleNotifier"), QString::fromLatin1(c.file),
                                           kivModuleNotifier);
    EXPECT_EQ(n->GetFileName(), QString::fromLatin1(c.expected)) << c.file;
  }
  EXPECT_EQ(GetProjectName(nullptr), QString::fromLatin1("(no project)"));
}

TEST(Categories, TablesAndSet) {
  EXPECT_STREQ(strNotificationLabel[kivWizard], "Wizard Notifications");
  EXPECT_STREQ(strNotificationLabel[kivProjectNotifier], "Project Notifications");
  EXPECT_EQ(iNotificationColour[kivIDENotifier], 0x000080u);
  EXPECT_EQ(iNotificationColour[kivProjectFileStorageNotifier], 0x00FFFFu);
  EXPECT_STREQ(strBoolean[0], "False");
  EXPECT_STREQ(strBoolean[1], "True");
  TTrelIDENotifications set;
  set.Include(kivCompileNotifier);
  // A category's ordinal is its bit: compile is 4, so the set holds 16. All() gives 0xFFF, bits 0
  // to 11.
  EXPECT_EQ(set.Bits(), 1u << 4);
  EXPECT_TRUE(set.Contains(kivCompileNotifier));
  // An ordinal far beyond the bits of the set must read as absent, not wrap round to some other
  // category's bit.
  EXPECT_FALSE(set.Contains(TTrelIDENotification(200)));
  EXPECT_EQ(TTrelIDENotifications::All().Bits(), 0xFFFu);
}

TEST(DateTime, DaysRoundTrip) {
  const QDateTime noon(QDate(2020, 3, 1), QTime(12, 0));
  // Days count from 30 December 1899 and the fraction is the time of day, so noon adds 0.5.
  EXPECT_DOUBLE_EQ(DateTimeToDays(noon), 43891.5);
  EXPECT_EQ(DaysToDateTime(43891.5), noon);
  const QDateTime t(QDate(2026, 12, 21), QTime(7, 8, 9, 123));
  // Near 46000 days a double steps by less than a microsecond, so the 123 ms survive the trip if
  // the conversion back rounds.
  EXPECT_EQ(DaysToDateTime(DateTimeToDays(t)), t);
}

TEST(DateTime, NowIsTheLocalClock) {
  const double before = DateTimeToDays(QDateTime::currentDateTime());
  const double now = Now();
  const double after = DateTimeToDays(QDateTime::currentDateTime());
  // The slack is 2 ms expressed in days, for clocks read at millisecond precision.
  EXPECT_GE(now, before - 0.002 / 86400);
  EXPECT_LE(now, after + 0.002 / 86400);
}

TEST_F(Sink, BaseCallbacksAndLifetimeLines) {
  {
    // The inner scope makes both notifiers die before the lines are compared, so their destruction
    // lines are among them.
    auto n = MakeInterfaced<TTestNotifier>(QString::fromLatin1("IOTAModuleNotifier"),
                                           QString::fromLatin1("C:\\Src\\Unit1.pas"), kivModuleNotifier);
    n->Modified();
    n->AfterSave();
    n->BeforeSave();
    n->Destroyed();
    // Renaming sends no line itself; later lines, the destruction line included, carry the new
    // name.
    n->SetFileName(QString::fromLatin1("C:\\Src\\Main.pas"));
    n->Modified();
    // Declared second, so destroyed first: its BeforeDestruction precedes that of the module
    // notifier.
    auto other = MakeInterfaced<TTestNotifier>(QString::fromLatin1("IOTAIDENotifier"), QString(), kivIDENotifier);
    other->AfterSave();
  }
  EXPECT_EQ(FLines, (QStringList{
                        "IOTAModuleNotifier(Unit1.pas).AfterConstruction",
                        "IOTAModuleNotifier(Unit1.pas).Modified",
                        "IOTAModuleNotifier(Unit1.pas).AfterSave",
                        "IOTAModuleNotifier(Unit1.pas).BeforeSave",
                        "IOTAModuleNotifier(Unit1.pas).Destroyed",
                        "IOTAModuleNotifier(Main.pas).Modified",
                        "IOTAIDENotifier.AfterConstruction",
                        "IOTAIDENotifier.AfterSave",
                        "IOTAIDENotifier.BeforeDestruction",
                        "IOTAModuleNotifier(Main.pas).BeforeDestruction",
                    }));
  // Stops the test here on a wrong count, since the indexes below would run past the end. Index 7
  // is the second notifier's AfterSave, index 9 the first one's destruction.
  ASSERT_EQ(FCategories.size(), 10u);
  EXPECT_EQ(FCategories[0], kivModuleNotifier);
  EXPECT_EQ(FCategories[7], kivIDENotifier);
  EXPECT_EQ(FCategories[9], kivModuleNotifier);
  // A line sent to core directly goes the same way, as it is.
  SendNotification(kivCompileNotifier, QString::fromLatin1("a\r\nb"));
  EXPECT_EQ(FLines.last(), QString::fromLatin1("a\r\nb"));
  EXPECT_EQ(FCategories.back(), kivCompileNotifier);
}

TEST_F(Sink, DestructionLineOnlyWhenTheLastReferenceGoes) {
  auto n = MakeInterfaced<TTestNotifier>(QString::fromLatin1("IOTANotifier"), QString(), kivWizard);
  // A second counted reference to the same object, reached through another interface.
  TComPtr<IOTANotifier> asNotifier = Supports<IOTANotifier>(static_cast<IInterface*>(n.Get()));
  ASSERT_TRUE(asNotifier);
  // The object must survive this, as asNotifier still holds it.
  n.Reset();
  EXPECT_EQ(FLines.size(), 1);  // construction only
  asNotifier.Reset();
  EXPECT_EQ(FLines.last(), QString::fromLatin1("IOTANotifier.BeforeDestruction"));
}

}  // namespace
