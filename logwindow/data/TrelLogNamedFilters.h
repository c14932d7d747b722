// Named filters: expressions with a name, each keeping only the rows whose message matches it
// ("in") or hiding them ("out"), each switched on or off. The rows they leave are those that match
// at least one "in" filter switched on (when any is) and no "out" filter switched on; with none
// switched on they leave every row and cost nothing. They decide, with the expression, the matched
// rows of a log (TLogVisibleRows): each log keeps its own, switches included.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "TrelMsgText.h"

class TMsgNotificationList;
struct TRegExFilterEngine;

struct TLogNamedFilter {
  QString FName;
  QString FExpression;
  bool FOut = false;  // hides the rows that match; else keeps only those
  bool FOn = true;
  bool operator==(const TLogNamedFilter& o) const = default;
};

class TLogNamedFilters {
 public:
  TLogNamedFilters();
  ~TLogNamedFilters();
  // A copy shares the compiled expressions, which are never changed.
  TLogNamedFilters(const TLogNamedFilters&);
  TLogNamedFilters& operator=(const TLogNamedFilters&);

  // Why a filter cannot be added: its name is empty, or its expression is empty or does not
  // compile (in PCRE2's words). Empty when it can.
  static QString FilterError(const TLogNamedFilter& Filter);

  const std::vector<TLogNamedFilter>& Filters() const { return FFilters; }
  bool IsEmpty() const { return FFilters.empty(); }
  // Adds Filter, or replaces the one of its name where it stands; false (and the reason in
  // Error) when FilterError refuses it.
  bool Add(const TLogNamedFilter& Filter, QString* Error = nullptr);
  // Each returns whether the filters changed.
  bool Remove(const QString& strName);
  bool Switch(const QString& strName, bool boolOn);
  // Replaces them all (the settings, a view); those FilterError refuses are left out, and their
  // names and reasons returned, one "NAME: REASON" each.
  QStringList SetFilters(const std::vector<TLogNamedFilter>& Filters);

  // Whether any is switched on, and the names of those that are, in order.
  bool AnyOn() const { return FAnyOn; }
  QStringList NamesOn() const;
  // Whether a message is one of the rows they leave. A match that fails (its match limit) never
  // hides a row: it keeps the row for an "in" filter and leaves it shown for an "out" one.
  bool Leaves(TMsgText Message) const;
  // The rows they leave among Rows (record indexes, increasing): into Left their indexes into
  // Rows, into LeftRecords their records, both increasing. Each filter switched on is one pass
  // over the rows' texts, bounded as the expression's pass is.
  void RowsLeft(const TMsgNotificationList& Store, const std::vector<int32_t>& Rows, std::vector<int32_t>& Left,
                std::vector<int32_t>& LeftRecords) const;

 private:
  void Changed();

  std::vector<TLogNamedFilter> FFilters;
  std::vector<std::shared_ptr<const TRegExFilterEngine>> FEngines;  // by filter
  bool FAnyOn = false;
};
