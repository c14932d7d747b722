// What the list's painter draws for a row, without a pixel of it: the record a visible row
// shows, how many records it stands for, whether it is marked and the highlight it is drawn on,
// and its message as runs of text, each with its token's kind (its colour and weight) and its
// background: the cell's, a match of the expression (aqua) or an occurrence of the find (yellow).
// The painter is handed one and reads the rows, the store and the tokenizer only through it.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

#include "TrelIDENotifiersMessageTokens.h"
#include "TrelLogIndex.h"

class TLogFind;
class TLogHighlights;
class TLogRows;

class TLogPaintSource {
 public:
  explicit TLogPaintSource(const TLogRows& Rows);

  // The highlight rules the rows are drawn by, and the find whose occurrences are marked: none
  // until set.
  void SetHighlights(const TLogHighlights* Highlights) { FHighlights = Highlights; }
  void SetFind(const TLogFind* Find) { FFind = Find; }
  // Session Rules: a rule drawn above the first visible row of each session; off until set.
  void SetSessionRules(bool boolOn) { FSessionRules = boolOn; }
  bool SessionRules() const { return FSessionRules; }

  // The record a visible row shows; none past the visible rows.
  TRecordIndex Record(TVisibleRow Row) const;
  // The records it stands for (more than one when repeats fold into it).
  int Repeats(TVisibleRow Row) const;
  bool Bookmarked(TRecordIndex Record) const;
  // With Session Rules on: whether a visible row is the first one shown of its session (the row
  // before it is of another); never the first row.
  bool StartsSession(TVisibleRow Row) const;
  // The colour (0xRRGGBB) of the first highlight rule the record's message matches.
  std::optional<uint32_t> Highlight(TRecordIndex Record) const;

  // A piece of the message drawn alike: its place in the text, its token's kind, and its
  // background; FToken counts the tokens (a token an occurrence cuts is several runs).
  enum class TBack : uint8_t { Cell, Match, Found };
  struct TRun {
    qsizetype FPos;
    qsizetype FLength;
    TKoTokenType FType;
    TBack FBack;
    int FToken;
  };
  // A message as runs. FText is what they cut (valid while the line and the store are): the whole
  // message, or only as far as the limit the line was asked for (FLimit, which may be a little
  // past it; -1 when it is the whole message). FTokens counts the tokens.
  struct TLine {
    QStringView FText;
    std::vector<TRun> FRuns;
    int FTokens = 0;
    qsizetype FLimit = -1;
    QString FWide;  // a Latin-1 message's text widened
  };
  // The runs of the record's message, cut about iLimit characters in (all of them when iLimit is
  // negative, or when right-to-left text may be laid out from its end); false when the store does
  // not hold the record.
  bool Line(TRecordIndex Record, qsizetype iLimit, TLine& Out) const;

 private:
  const TLogRows& FRows;
  const TLogHighlights* FHighlights = nullptr;
  const TLogFind* FFind = nullptr;
  bool FSessionRules = false;
};
