// The expression filter: what the user typed and what its last pass left (TLogExpression), and one
// pass of it over the rows (TLogFilterPass), which may show the matches around the user's place
// (its first screen) while it matches the rest.
#pragma once

#include <QChar>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TrelLogIndex.h"
#include "TrelLogPreview.h"
#include "TrelMsgText.h"

class TLogVisibleRows;
class TMsgNotificationList;
class TStoreRowsPass;
struct TRegExFilterEngine;

class TLogExpression {
 public:
  TLogExpression();
  ~TLogExpression();
  TLogExpression(const TLogExpression&) = delete;
  TLogExpression& operator=(const TLogExpression&) = delete;
  // It moves with its log from one rows object to another (TLogRows::ExchangeLog).
  TLogExpression(TLogExpression&&) noexcept;
  TLogExpression& operator=(TLogExpression&&) noexcept;

  // The expression as typed; a pass applies it.
  const QString& Text() const { return FText; }
  void SetText(const QString& strText) { FText = strText; }
  // A character typed into the list: Backspace and Escape (U+0008, U+001B) and U+0020..U+20AC edit
  // the expression (true); any other is not the expression's (false).
  bool Edit(QChar Key);
  // Whether the last pass had an expression that compiled, and that expression (nullptr when not).
  bool IsFiltering() const { return bool(FEngine); }
  const TRegExFilterEngine* Engine() const { return FEngine.get(); }
  // Whether the last pass ended in the expression's error: it did not compile, or a row's match
  // failed.
  bool Failed() const { return FFailed; }
  // That error, in PCRE2's words (empty when the last pass did not fail).
  const QString& Error() const { return FError; }
  // Status panel 1 as the last pass left it; empty before the first pass.
  const QString& StatusText() const { return FStatusText; }
  // Whether a row added now is matched: always without an expression or while it does not
  // compile; a match that fails matches (the rows keep their visibility then, and a new row had
  // none to keep).
  bool Matches(TMsgText Message) const;

  // A pass begins: the expression as typed is compiled (boolCompiled; when it does not compile,
  // the error's text is in StatusText and the rows keep the visibility they had). Given back: the
  // expression of the last pass, when it filtered without failing (one that only narrows it
  // leaves no more rows).
  std::unique_ptr<const TRegExFilterEngine> Begin(bool& boolCompiled);
  // The pass's end: panel 1's text for iMatched matches, or for the error of a failing row.
  void End(int iMatched, const QString* Error);
  // Panel 1 counts iMatched again (rows added under a kept expression); false when it says
  // something else.
  bool Recount(int iMatched);

 private:
  QString FText;
  std::unique_ptr<TRegExFilterEngine> FEngine;
  bool FFailed = false;
  QString FError;
  QString FStatusText;
};

// One pass of an expression over the rows: it starts matching every row on other threads at once
// (Running); meanwhile it may show its first screen, the matches around the user's place made the
// matched rows for now (FirstScreenShown); it ends with every row matched anew (Done), or at a
// row whose match failed (Failed: the rows before it matched anew, it and the rest as they were).
// Given up before it ends (the next key came first, or an error), the rows are put back as they
// were (Superseded). The store and the rows stay as they are while it runs.
class TLogFilterPass {
 public:
  enum class TState { Running, FirstScreenShown, Done, Failed, Superseded };

  // boolNoMore: the pass leaves no more rows matched than there are (the expression only
  // narrows the last), so that a first screen at the list's end stays its end.
  TLogFilterPass(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store, TLogVisibleRows& Rows,
                 bool boolNoMore);
  // Not ended: superseded.
  ~TLogFilterPass();
  TLogFilterPass(const TLogFilterPass&) = delete;
  TLogFilterPass& operator=(const TLogFilterPass&) = delete;

  TState State() const { return FState; }
  // Running: the matches around Place made the matched rows for now, exactly as the pass will
  // find them; false, the rows as they were, when that cannot be done (a short list, folded
  // repeats, matches too sparse to find near the place, or a match that fails there).
  bool ShowFirstScreen(const TLogPreviewPlace& Place);
  // Waits for the pass and puts its result in the rows: Done or Failed.
  void Finish();
  // Gives the pass up: its first screen taken back, the rows as they were before it.
  void Supersede();
  // Failed: the error, in PCRE2's words.
  const QString& Error() const { return FError; }
  // Done after its first screen: where that screen's rows lie among the visible rows now (the
  // first of them, and how many), a run of them; none when they are not one, or no first screen
  // was shown. The views keep the screen and are told of the rows before and after it.
  std::optional<std::pair<TVisibleRow, int>> FirstScreenRun() const { return FFirstScreenRun; }

 private:
  const TRegExFilterEngine& FEngine;
  const TMsgNotificationList& FStore;
  TLogVisibleRows& FRows;
  bool FNoMore;
  std::chrono::steady_clock::time_point FDeadline;
  std::unique_ptr<TStoreRowsPass> FPass;
  TState FState = TState::Running;
  QString FError;
  std::vector<int32_t> FFirstScreen;  // the first screen's rows, while it is shown
  std::optional<std::pair<TVisibleRow, int>> FFirstScreenRun;
};
