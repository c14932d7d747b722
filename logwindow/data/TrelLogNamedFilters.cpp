/*
 * Keeps an ordered list of named expressions beside their compiled engines, and decides with them
 * which messages or rows remain. The two vectors run in parallel by index, so adding and removing
 * touch both, and Changed then refreshes the flag that lets Leaves return at once when nothing is
 * on. Leaves judges a single message, while RowsLeft runs each active filter over a list of store
 * rows; both let a failed match count in the row's favour.
 */
#include "TrelLogNamedFilters.h"

#include <algorithm>
#include <chrono>

#include "TrelMsgNotificationList.h"
#include "TrelRegExFilter.h"

TLogNamedFilters::TLogNamedFilters() = default;
TLogNamedFilters::~TLogNamedFilters() = default;
TLogNamedFilters::TLogNamedFilters(const TLogNamedFilters&) = default;
TLogNamedFilters& TLogNamedFilters::operator=(const TLogNamedFilters&) = default;

QString TLogNamedFilters::FilterError(const TLogNamedFilter& Filter) {
  if (Filter.FName.trimmed().isEmpty()) return QString::fromLatin1("a named filter needs a name");
  // An empty expression matches every message: "in" would keep all, "out" hide all.
  if (Filter.FExpression.isEmpty()) return QString::fromLatin1("an empty expression matches every message");
  try {
    // Built only to see whether it throws; Add compiles the expression again for the engine it
    // keeps.
    const TTrelRegEx re(Filter.FExpression);
  } catch (const ERegularExpressionError& e) {
    return e.Message();
  }
  return {};
}

bool TLogNamedFilters::Add(const TLogNamedFilter& Filter, QString* Error) {
  const QString error = FilterError(Filter);
  // Written on success too, so a caller's earlier message is cleared.
  if (Error) *Error = error;
  if (!error.isEmpty()) return false;
  // Compiled before either vector is touched: if this throws, the filters stand as they were.
  auto engine = std::make_shared<const TRegExFilterEngine>(Filter.FExpression);
  // Names compare exactly, case and surrounding spaces included, though FilterError trims before
  // its emptiness test.
  const auto it =
      std::find_if(FFilters.begin(), FFilters.end(), [&](const TLogNamedFilter& f) { return f.FName == Filter.FName; });
  if (it == FFilters.end()) {
    FFilters.push_back(Filter);
    FEngines.push_back(std::move(engine));
  } else {
    *it = Filter;
    FEngines[size_t(it - FFilters.begin())] = std::move(engine);
  }
  Changed();
  return true;
}

bool TLogNamedFilters::Remove(const QString& strName) {
  for (size_t i = 0; i < FFilters.size(); ++i)
    if (FFilters[i].FName == strName) {
      FFilters.erase(FFilters.begin() + qsizetype(i));
      FEngines.erase(FEngines.begin() + qsizetype(i));
      Changed();
      return true;
    }
  return false;
}

// False means either that no filter has the name or that it already stands as asked.
bool TLogNamedFilters::Switch(const QString& strName, bool boolOn) {
  for (TLogNamedFilter& f : FFilters)
    if (f.FName == strName && f.FOn != boolOn) {
      f.FOn = boolOn;
      Changed();
      return true;
    }
  return false;
}

QStringList TLogNamedFilters::SetFilters(const std::vector<TLogNamedFilter>& Filters) {
  FFilters.clear();
  FEngines.clear();
  QStringList refused;
  for (const TLogNamedFilter& f : Filters) {
    QString error;
    if (!Add(f, &error)) refused << f.FName + QString::fromLatin1(": ") + error;
  }
  // Add refreshes the flag only when it accepts a filter; with an empty or wholly refused list,
  // this call is what turns it off.
  Changed();
  return refused;
}

void TLogNamedFilters::Changed() {
  FAnyOn = std::any_of(FFilters.begin(), FFilters.end(), [](const TLogNamedFilter& f) { return f.FOn; });
}

QStringList TLogNamedFilters::NamesOn() const {
  QStringList out;
  for (const TLogNamedFilter& f : FFilters)
    if (f.FOn) out << f.FName;
  return out;
}

bool TLogNamedFilters::Leaves(TMsgText Message) const {
  if (!FAnyOn) return true;
  bool anyIn = false, in = false;
  for (size_t i = 0; i < FFilters.size(); ++i) {
    const TLogNamedFilter& f = FFilters[i];
    if (!f.FOn) continue;
    bool m;
    try {
      const TTrelRegEx& re = FEngines[i]->FRegEx;
      m = Message.IsLatin1() ? re.IsMatch(Message.Latin1()) : re.IsMatch(Message.Utf16());
    } catch (const ERegularExpressionError&) {
      m = !f.FOut;  // a failed match hides nothing
    }
    if (f.FOut) {
      if (m) return false;
    } else {
      // No early return on a match here: a later "out" filter may still hide the message.
      anyIn = true;
      in = in || m;
    }
  }
  return !anyIn || in;
}

void TLogNamedFilters::RowsLeft(const TMsgNotificationList& Store, const std::vector<int32_t>& Rows,
                                std::vector<int32_t>& Left, std::vector<int32_t>& LeftRecords) const {
  const size_t n = Rows.size();
  const bool anyIn =
      std::any_of(FFilters.begin(), FFilters.end(), [](const TLogNamedFilter& f) { return f.FOn && !f.FOut; });
  // Each row: 1 while left. The "in" filters first, so that an "out" filter hides what any keeps.
  std::vector<uint8_t> left(n, anyIn ? 0 : 1);
  for (const bool boolOut : {false, true}) {
    for (size_t i = 0; i < FFilters.size(); ++i) {
      const TLogNamedFilter& f = FFilters[i];
      if (!f.FOn || f.FOut != boolOut) continue;
      const uint8_t v = boolOut ? 0 : 1;
      // Taken anew for each filter, and shared by that filter's restarts after failed rows.
      const auto deadline = PassDeadline(int64_t(n));
      // A pass stops at a row whose match fails: that row is kept (shown), and the pass goes on
      // after it. Past the deadline nothing more is known, and the rest is kept as for a failure.
      std::vector<int32_t> rest;
      size_t from = 0;
      while (from < n) {
        const std::vector<int32_t>* rows = &Rows;
        if (from > 0) {
          rest.assign(Rows.begin() + qsizetype(from), Rows.end());
          rows = &rest;
        }
        const TRegExFilterResult r = MatchStoreRows(*FEngines[i], Store, *rows, 0, deadline);
        // The result counts from the start of the rows handed over, so positions shift by from:
        // after a failure at 5 the pass resumes at 6, and a result of 2 then means row 8.
        uint8_t* const l = left.data() + from;
        for (const int32_t p : r.FMatched) l[p] = v;
        if (r.FFailedRow < 0) break;
        const size_t failed = from + size_t(r.FFailedRow);
        const bool boolLate = std::chrono::steady_clock::now() >= deadline;
        // An "out" pass needs no such step, since a row it doesn't clear keeps its value.
        if (!boolOut)
          std::fill(left.begin() + qsizetype(failed), boolLate ? left.end() : left.begin() + qsizetype(failed) + 1,
                    uint8_t(1));
        if (boolLate) break;
        from = failed + 1;
      }
    }
  }
  // Each row written, and kept only when left: no branch to mispredict.
  Left.resize(n);
  LeftRecords.resize(n);
  int32_t* const outRows = Left.data();
  int32_t* const outRecords = LeftRecords.data();
  const int32_t* const records = Rows.data();
  const uint8_t* const l = left.data();
  size_t k = 0;
  // k never passes p, so writes stay in range, and a dropped row's slot is overwritten by the
  // next. With Rows 4, 7, 9 and flags 1, 0, 1, Left ends as 0, 2 and LeftRecords as 4, 9.
  for (size_t p = 0; p < n; ++p) {
    outRows[k] = int32_t(p);
    outRecords[k] = records[p];
    k += l[p];
  }
  Left.resize(k);
  LeftRecords.resize(k);
}
