// A word typed key by key: at every key the rows, and the status text, are those of the whole
// expression set at once over the same records, with folded case (the Kelvin sign, the long s),
// text of both widths, a word split across two neighbouring texts, expressions that do not only
// narrow the last, a named filter and a hidden category, and records appended between keys.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "TestRows.h"
#include "TrelLogNamedFilters.h"
#include "TrelLogRows.h"

namespace {

// Distinct texts, most of them far from any word typed below, so that a pass's matches lie far
// apart in the store.
QString Message(int i) {
  switch (i % 23) {
    case 0: return QString::fromLatin1("IOTAModuleNotifier(Unit%1.pas).AfterSave").arg(i);
    case 1: return QString::fromLatin1("IOTAModuleNotifier(Unit%1.pas).BeforeSave").arg(i);
    // This text ends in "aft" and the next begins with "erSave": together they hold the word.
    case 2: return QString::fromLatin1("Unit%1 aft").arg(i);
    case 3: return QString::fromLatin1("erSave %1").arg(i);
    case 4: return QString::fromUtf8("\u212Aelvin AFTERSAVE %1").arg(i);  // the Kelvin sign
    case 5: return QString::fromUtf8("\u20AC aftersave %1 kelvin").arg(i);
    case 6: return QString::fromUtf8("after\u017Fave %1").arg(i);  // the long s
    case 7: return QString::fromLatin1("aftersav%1e").arg(i);
    default: return QString::fromLatin1("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, %1").arg(i);
  }
}

// The keys, as the list takes them: Backspace and Escape edit the expression too.
const QString GKeys = QString::fromUtf8(
    "aftersave\b\b\bsave\b\b\b\b\bx|af\x1b"
    "a|bef|a|beforesave\x1b"
    "af.ersave\x1bkelvin\x1b"
    "AFTERs\b\b\b\bTe\x1b");

struct TSetup {
  const char* FName;
  bool FNamed;
  bool FHideIde;
  bool FAppend;
};

class TypedWord : public ::testing::TestWithParam<TSetup> {};

std::vector<int32_t> VisibleRecords(const TLogRows& Rows) {
  std::vector<int32_t> out;
  for (int v = 0; v < Rows.Visible().VisibleCount(); ++v)
    out.push_back(Rows.Visible().RecordOf(TVisibleRow(v)).Value());
  return out;
}

TEST_P(TypedWord, LeavesTheRowsOfTheWholeExpression) {
  const TSetup& s = GetParam();
  TFakeTick tick;
  TMsgNotificationList store;
  int next = 0;
  auto add = [&](int n) {
    for (int k = 0; k < n; ++k, ++next)
      store.Add(1.0, Message(next), next % 5 == 0 ? kivIDENotifier : kivModuleNotifier);
  };
  add(40000);
  TLogRows typed(store), whole(store);
  TLogNamedFilters named;
  if (s.FNamed) {
    ASSERT_TRUE(named.SetFilters({{QString::fromLatin1("no 7"), QString::fromLatin1("7$"), true, true}}).isEmpty());
  }
  for (TLogRows* rows : {&typed, &whole}) {
    TTrelIDENotifications shown = TTrelIDENotifications::All();
    if (s.FHideIde) shown.Exclude(kivIDENotifier);
    rows->SetMessageFilter(shown);
    rows->RebuildRows();
    rows->SetNamedFilters(named);
  }
  QString expression;
  for (QChar key : GKeys) {
    if (s.FAppend) {
      const int first = next;
      add(97);
      // As the live log adds them: a row only for a shown category.
      for (int r = first; r < next; ++r)
        for (TLogRows* rows : {&typed, &whole})
          if (rows->MessageFilter().Contains(store.NotificationType(TRecordIndex(r))))
            rows->AddViewItem(TRecordIndex(r));
    }
    QChar k = key;
    typed.KeyPress(k);
    if (key == QChar(0x08)) expression.chop(1);
    else if (key == QChar(0x1B)) expression.clear();
    else expression.append(key);
    ASSERT_EQ(typed.Expression().Text(), expression);
    whole.SetRegExFilter(expression);
    whole.RecordsReplaced();
    if (expression.isEmpty()) whole.FilterMessages();
    ASSERT_EQ(VisibleRecords(typed), VisibleRecords(whole))
        << s.FName << ", after \"" << expression.toStdString() << "\"";
    ASSERT_EQ(typed.Expression().StatusText(), whole.Expression().StatusText()) << s.FName;
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, TypedWord,
                         ::testing::Values(TSetup{"plain", false, false, false},
                                           TSetup{"named filter on", true, false, false},
                                           TSetup{"a category hidden", false, true, false},
                                           TSetup{"records appended between keys", false, false, true},
                                           TSetup{"all of them", true, true, true}),
                         [](const auto& Info) {
                           std::string n = Info.param.FName;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
