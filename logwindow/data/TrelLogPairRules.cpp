#include "TrelLogPairRules.h"

#include <QStringList>
#include <algorithm>

#include "TrelMsgNotificationList.h"
#include "TrelMsgParts.h"
#include "TrelParallel.h"
#include "TrelRegEx.h"

bool TLogPairLine::Matches(const TMsgParts& Parts) const {
  return Parts.Valid() && Parts.Interface() == FInterface && Parts.Version() == FVersion && Parts.Method() == FMethod;
}

const std::vector<TLogPairRule>& LogPairRules() {
  // The ends that name no project (IOTAIDENotifier.AfterCompile and its version 50) end no pair:
  // with two projects compiled one after the other, they could end either.
  static const std::vector<TLogPairRule> rules = {
      {{{u"IOTAIDENotifier", u"", u"BeforeCompile"}, {u"IOTAIDENotifier", u"50", u"BeforeCompile"}},
       {},
       {u"IOTAIDENotifier", u"80", u"AfterCompile"},
       {},
       {},
       u"Project"},
      {{{u"IOTACompileNotifier", u"", u"ProjectCompileStarted"}},
       {},
       {u"IOTACompileNotifier", u"", u"ProjectCompileFinished"},
       {},
       {},
       u"Project"},
      {{{u"IOTACompileNotifier", u"", u"ProjectGroupCompileStarted"}},
       {},
       {u"IOTACompileNotifier", u"", u"ProjectGroupCompileFinished"},
       {},
       {},
       {}},
      // The debugger notifier's interface name is spelt as the log has always spelt it.
      {{{u"IOTADebufferNotifier", u"90", u"ProcessCreated"}},
       {},
       {u"IOTADebufferNotifier", u"90", u"ProcessDestroyed"},
       {},
       {},
       u"Process"},
      {{{u"IOTAIDENotifier", u"", u"FileNotification"}},
       u"ofnFileOpening",
       {u"IOTAIDENotifier", u"", u"FileNotification"},
       u"ofnFileOpened",
       u"NotifyCode",
       u"FileName"},
      {{{u"IOTAIDEInsightNotifier", u"", u"RequestingItems"}},
       {},
       {u"IOTAIDEInsightNotifier", u"", u"ReleaseItems"},
       {},
       {},
       u"Context"},
      {{{u"IOTAProjectFileStorageNotifier", u"", u"ProjectLoaded"}},
       {},
       {u"IOTAProjectFileStorageNotifier", u"", u"ProjectClosing"},
       {},
       {},
       u"ProjectOrGroup"},
      // A save, from the notifier of the file's module (a project's is one too) before it to the
      // same notifier after it: the instance is the file. A save under a new name ends under
      // that name, and so ends nothing.
      {{{u"IOTAModuleNotifier", u"", u"BeforeSave"}}, {}, {u"IOTAModuleNotifier", u"", u"AfterSave"}, {}, {}, {}, true},
      {{{u"IOTAProjectNotifier", u"", u"BeforeSave"}},
       {},
       {u"IOTAProjectNotifier", u"", u"AfterSave"},
       {},
       {},
       {},
       true},
  };
  return rules;
}

namespace {
QString LineText(const TLogPairLine& Line, bool boolInstance, QStringView strCodeName, QStringView strCode) {
  QString out = Line.FInterface.toString() + Line.FVersion.toString();
  if (boolInstance) out += QLatin1String("(...)");
  out += u'.' + Line.FMethod.toString();
  if (!strCodeName.isEmpty())
    out += QLatin1String(" = ") + strCodeName.toString() + QLatin1String(": ") + strCode.toString();
  return out;
}
}  // namespace

std::vector<TLogPairRuleText> BuiltInPairTexts() {
  std::vector<TLogPairRuleText> out;
  for (const TLogPairRule& r : LogPairRules()) {
    QStringList begins;
    for (const TLogPairLine& b : r.FBegins) begins << LineText(b, r.FByInstance, r.FCodeName, r.FBeginCode);
    out.push_back({begins.join(QLatin1String(", ")), LineText(r.FEnd, r.FByInstance, r.FCodeName, r.FEndCode),
                   r.FByInstance ? QString::fromLatin1("instance") : r.FKeyName.toString()});
  }
  return out;
}

namespace {
QString ExpressionError(const QString& strExpression) {
  if (strExpression.isEmpty()) return QString::fromLatin1("an empty expression matches every message");
  try {
    const TTrelRegEx re(strExpression);
  } catch (const ERegularExpressionError& e) {
    return QString::fromLatin1("(%1) %2").arg(strExpression, e.Message());
  }
  return {};
}
}  // namespace

QString PairRuleError(const TLogUserPairRule& Rule) {
  if (QString e = ExpressionError(Rule.FBegin); !e.isEmpty()) return e;
  return ExpressionError(Rule.FEnd);
}

struct TLogUserPairRules::TCompiled {
  TCompiled(const TLogUserPairRule& Rule) : FBegin(Rule.FBegin), FEnd(Rule.FEnd) {}
  TTrelRegEx FBegin;
  TTrelRegEx FEnd;
};

TLogUserPairRules::TLogUserPairRules() = default;
TLogUserPairRules::~TLogUserPairRules() = default;
TLogUserPairRules::TLogUserPairRules(TLogUserPairRules&&) noexcept = default;
TLogUserPairRules& TLogUserPairRules::operator=(TLogUserPairRules&&) noexcept = default;

void TLogUserPairRules::SetRules(const std::vector<TLogUserPairRule>& Rules) {
  FRules.clear();
  FCompiled.clear();
  Reset();
  for (const TLogUserPairRule& r : Rules) {
    if (!PairRuleError(r).isEmpty()) continue;
    FRules.push_back(r);
    FCompiled.push_back(std::make_unique<TCompiled>(r));
  }
}

void TLogUserPairRules::Classify(const TMsgNotificationList& Store) {
  const size_t texts = size_t(Store.Texts().Count()), rules = FRules.size();
  if (rules == 0 || texts <= FTexts) return;
  const size_t from = FTexts;
  FRoles.resize(texts * rules, 0);
  // A piece of texts a task; a thread only for many texts (a match costs a few hundred
  // nanoseconds, a thread tens of microseconds to start).
  constexpr size_t iPiece = 4096;
  const int64_t pieces = int64_t((texts - from + iPiece - 1) / iPiece);
  const unsigned threads = unsigned(std::clamp<int64_t>(pieces / 4, 1, UsableCores()));
  // A matcher of its own for each worker and expression.
  std::vector<std::vector<std::unique_ptr<TTrelRegExMatcher>>> matchers(threads);
  ParallelFor(pieces, threads, [&](int64_t p, unsigned w) {
    std::vector<std::unique_ptr<TTrelRegExMatcher>>& m = matchers[w];
    if (m.empty())
      for (const auto& c : FCompiled) {
        m.push_back(std::make_unique<TTrelRegExMatcher>(c->FBegin));
        m.push_back(std::make_unique<TTrelRegExMatcher>(c->FEnd));
      }
    const size_t a = from + size_t(p) * iPiece, b = std::min(texts, a + iPiece);
    for (size_t t = a; t < b; ++t) {
      const TMsgText text = Store.Text(TMsgNotificationList::TTextId(t));
      uint8_t* roles = FRoles.data() + t * rules;
      for (size_t r = 0; r < rules; ++r) {
        auto matches = [&text](TTrelRegExMatcher& x) {
          try {
            return text.IsLatin1() ? x.IsMatch(text.Latin1()) : x.IsMatch(text.Utf16());
          } catch (const ERegularExpressionError&) {
            // Past its match limit: the text takes no part in the rule.
            return false;
          }
        };
        roles[r] = uint8_t((matches(*m[2 * r]) ? iBegins : 0) | (matches(*m[2 * r + 1]) ? iEnds : 0));
      }
    }
  });
  FTexts = texts;
}
