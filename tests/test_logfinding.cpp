// Finding one's way through a long session, on the log data alone: the kind of a message and the
// hidden kinds.
#include <gtest/gtest.h>

#include "TrelLogKinds.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

TEST(MessageKind, IsTheTextBeforeTheFirstSpacedEqualsSign) {
  const struct {
    const char* FMessage;
    const char* FKind;
  } cases[] = {
      {"IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas, Cancel: False",
       "IOTAIDENotifier.FileNotification"},
      {"IOTAModuleNotifier(Unit1.pas).AfterConstruction", "IOTAModuleNotifier(Unit1.pas).AfterConstruction"},
      {"a = b = c", "a"},
      {"a=b", "a=b"},                // no spaces around it: not the separator
      {" = leading", ""},            // nothing before it
      {"trailing =", "trailing ="},  // no space after it
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageKind(U(c.FMessage)).toString(), U(c.FKind)) << c.FMessage;
}

TEST(HiddenKinds, HideAMessageByItsKindAndListSorted) {
  TLogHiddenKinds kinds;
  EXPECT_FALSE(kinds.Hides(U("x = 1")));
  EXPECT_TRUE(kinds.Hide(U("x")));
  EXPECT_FALSE(kinds.Hide(U("x"))) << "hidden already";
  EXPECT_TRUE(kinds.Hide(U("IOTAModuleNotifier(Unit1.pas).AfterSave")));
  EXPECT_TRUE(kinds.Hides(U("x = 2")));
  EXPECT_TRUE(kinds.Hides(U("x"))) << "a message without \" = \" is of its own kind";
  EXPECT_FALSE(kinds.Hides(U("xy = 1")));
  EXPECT_TRUE(kinds.Hides(U("IOTAModuleNotifier(Unit1.pas).AfterSave")));
  EXPECT_EQ(kinds.Kinds(), QStringList({U("IOTAModuleNotifier(Unit1.pas).AfterSave"), U("x")}));
  EXPECT_TRUE(kinds.Show(U("x")));
  EXPECT_FALSE(kinds.Show(U("x")));
  EXPECT_FALSE(kinds.Hides(U("x = 2")));
  EXPECT_TRUE(kinds.ShowAll());
  EXPECT_TRUE(kinds.IsEmpty());
  EXPECT_FALSE(kinds.ShowAll()) << "nothing was hidden";
}

}  // namespace
