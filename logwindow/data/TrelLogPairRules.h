// The pair rules: the built-in table, whose lines are matched by their parts (interface, version,
// method, an argument), and the user's rules: a row whose message matches the begin expression
// begins a pair that the next row matching the end expression ends; with an argument, the next
// one whose argument of that name has the same value (or, for "instance", the same file or project
// in parentheses). Both are expressions as the filter's (PCRE2, case ignored). A user's rule is
// matched once a text of the store, not once a record, so that it costs what the filter costs once,
// and a captured line only when its text is new.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

class TMsgNotificationList;
class TMsgParts;

// The lines that begin or end a built-in pair: of an interface at a version (empty: none) and a
// method.
struct TLogPairLine {
  QStringView FInterface;
  QStringView FVersion;
  QStringView FMethod;
  bool Matches(const TMsgParts& Parts) const;
};

// One line of the pair table: the lines that begin a pair, the line that ends it, an argument
// both must carry with their value (FileNotification's code: FBeginCode and FEndCode), and the
// argument whose value must be the same at both ends (none: any end ends the latest begin), or
// with FByInstance the instance (a module's save, by its file).
struct TLogPairRule {
  std::vector<TLogPairLine> FBegins;
  QStringView FBeginCode;
  TLogPairLine FEnd;
  QStringView FEndCode;
  QStringView FCodeName;
  QStringView FKeyName;
  bool FByInstance = false;
};

// The pair table as the window uses it.
const std::vector<TLogPairRule>& LogPairRules();

struct TLogUserPairRule {
  QString FBegin;
  QString FEnd;
  // The argument whose value both rows must share: empty for none, "instance" for the text in
  // parentheses.
  QString FArgument;
  bool operator==(const TLogUserPairRule& o) const = default;
  // Whether FArgument names the instance rather than an argument.
  bool ByInstance() const { return FArgument == QLatin1String("instance"); }
};

// Empty when both expressions compile and neither is empty; else why not: the expression in
// parentheses and PCRE2's message, as the filter's status panel gives it.
QString PairRuleError(const TLogUserPairRule& Rule);

// A built-in pair as the Pair Rules dialog lists it: the lines that begin it, the line that ends
// it, and the argument both carry ("instance" for the instance), each as a text.
struct TLogPairRuleText {
  QString FBegin;
  QString FEnd;
  QString FArgument;
};
std::vector<TLogPairRuleText> BuiltInPairTexts();

// The user's rules compiled, and which of the store's texts begin or end each, found a text at a
// time as texts are added.
class TLogUserPairRules {
 public:
  TLogUserPairRules();
  ~TLogUserPairRules();
  TLogUserPairRules(const TLogUserPairRules&) = delete;
  TLogUserPairRules& operator=(const TLogUserPairRules&) = delete;
  // Moves with the pairs of a log from one rows object to another.
  TLogUserPairRules(TLogUserPairRules&&) noexcept;
  TLogUserPairRules& operator=(TLogUserPairRules&&) noexcept;

  // Replaces the rules; one that does not compile is left out. Every text is matched again.
  void SetRules(const std::vector<TLogUserPairRule>& Rules);
  // The rules in use (those that compiled), in order.
  const std::vector<TLogUserPairRule>& Rules() const { return FRules; }
  bool Empty() const { return FRules.empty(); }
  // Forgets what the texts matched (the store was cleared).
  void Reset() {
    FRoles.clear();
    FTexts = 0;
  }
  // Matches the texts the store has added since the last call, on several threads for many.
  void Classify(const TMsgNotificationList& Store);
  // What text iText is to rule iRule: iBegins and iEnds bits.
  static constexpr uint8_t iBegins = 1, iEnds = 2;
  uint8_t Role(uint32_t iText, size_t iRule) const { return FRoles[size_t(iText) * FRules.size() + iRule]; }
  // Whether text iText begins or ends any rule.
  bool Any(uint32_t iText) const {
    const uint8_t* r = FRoles.data() + size_t(iText) * FRules.size();
    for (size_t i = 0; i < FRules.size(); ++i)
      if (r[i]) return true;
    return false;
  }

 private:
  struct TCompiled;
  std::vector<TLogUserPairRule> FRules;
  std::vector<std::unique_ptr<TCompiled>> FCompiled;
  std::vector<uint8_t> FRoles;  // text by text, a byte a rule
  size_t FTexts = 0;            // the texts matched so far
};
