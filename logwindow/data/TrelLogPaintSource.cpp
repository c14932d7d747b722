#include "TrelLogPaintSource.h"

#include "TrelLogFind.h"
#include "TrelLogHighlights.h"
#include "TrelLogRows.h"
#include "TrelLogSessions.h"
#include "TrelRegExFilter.h"

namespace {
// Whether the text holds a character of a right-to-left script or a direction mark.
bool HasRightToLeft(QStringView strText) {
  for (const QChar c : strText) {
    const char16_t u = c.unicode();
    if (u < 0x0590) continue;
    if (u <= 0x08FF || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF) || u == 0x200E || u == 0x200F ||
        (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || (u >= 0xD802 && u <= 0xD803) ||
        (u >= 0xD83A && u <= 0xD83B))
      return true;
  }
  return false;
}
}  // namespace

TLogPaintSource::TLogPaintSource(const TLogRows& Rows) : FRows(Rows) {}

TRecordIndex TLogPaintSource::Record(TVisibleRow Row) const {
  if (!Row.Valid() || Row.Value() >= FRows.Visible().VisibleCount()) return TRecordIndex();
  return FRows.Visible().RecordOf(Row);
}

int TLogPaintSource::Repeats(TVisibleRow Row) const { return FRows.Visible().Repeats(Row); }

bool TLogPaintSource::Bookmarked(TRecordIndex Record) const { return FRows.Bookmarks().Contains(Record); }

bool TLogPaintSource::StartsSession(TVisibleRow Row) const {
  const TLogSessions* sessions = FRows.Sessions();
  if (!FSessionRules || !sessions || Row.Value() <= 0 || Row.Value() >= FRows.Visible().VisibleCount()) return false;
  const TMsgNotificationList& store = FRows.MessageList();
  return sessions->RecordedAt(store.DateTime(FRows.Visible().RecordOf(Row))) !=
         sessions->RecordedAt(store.DateTime(FRows.Visible().RecordOf(Row.Previous())));
}

std::optional<uint32_t> TLogPaintSource::Highlight(TRecordIndex Record) const {
  if (!FHighlights || FHighlights->Empty()) return std::nullopt;
  return FHighlights->ColourOf(FRows.MessageList().Message(Record));
}

bool TLogPaintSource::Line(TRecordIndex Record, qsizetype iLimit, TLine& Out) const {
  const TMsgNotificationList& store = FRows.MessageList();
  Out.FRuns.clear();
  Out.FTokens = 0;
  Out.FText = QStringView();
  if (!Record.Valid() || Record.Value() >= store.Count()) return false;
  // The record's text as it lies in the store, and the filter's compiled expression: no copy for
  // the tokenizer to read, no compiling per cell. A Latin-1 message is matched where it lies and
  // widened only as far as it is drawn; Latin-1 holds no right-to-left character and no surrogate.
  const TMsgText stored = store.Message(Record);
  const TRegExFilterEngine* engine = FRows.Expression().Engine();
  const TTrelRegEx* regEx = engine ? &engine->FRegEx : nullptr;
  qsizetype limit = iLimit;
  if (stored.IsLatin1()) {
    if (limit < 0 || limit >= stored.size()) limit = -1;
    const QLatin1StringView drawn = stored.Latin1().left(limit < 0 ? stored.size() : limit);
    Out.FWide.resize(drawn.size());
    char16_t* const wide = reinterpret_cast<char16_t*>(Out.FWide.data());
    for (qsizetype k = 0; k < drawn.size(); ++k) wide[k] = char16_t(uint8_t(drawn.data()[k]));
  }
  const QStringView msg = stored.IsLatin1() ? QStringView(Out.FWide) : stored.Utf16();
  if (!stored.IsLatin1()) {
    if (limit < 0 || limit >= msg.size() || HasRightToLeft(msg.left(limit))) limit = -1;
    // Not between the halves of a surrogate pair.
    if (limit > 0 && QChar::isHighSurrogate(msg[limit - 1].unicode())) ++limit;
  }
  const TKoMessageTokenizer tokenizer = stored.IsLatin1() ? TKoMessageTokenizer(msg, stored.Latin1(), regEx, limit)
                                                          : TKoMessageTokenizer(msg, regEx, limit);
  Out.FText = tokenizer.Text();
  Out.FLimit = limit;
  Out.FTokens = tokenizer.Count();
  // The find's occurrences, in order: a token they cover part of is cut into runs.
  const std::vector<std::pair<qsizetype, qsizetype>> found =
      FFind ? FFind->Occurrences(Out.FText) : std::vector<std::pair<qsizetype, qsizetype>>();
  size_t next = 0;
  for (int i = 0; i < tokenizer.Count(); ++i) {
    const TKoTokenSpan& token = tokenizer.Span(i);
    const TBack back = token.FRegExMatch ? TBack::Match : TBack::Cell;
    qsizetype pos = token.FPos;
    const qsizetype end = token.FPos + token.FLength;
    do {
      while (next < found.size() && found[next].first + found[next].second <= pos) ++next;
      if (next == found.size() || found[next].first >= end) {
        Out.FRuns.push_back({pos, end - pos, token.FTokenType, back, i});
        break;
      }
      const bool inside = found[next].first <= pos;
      const qsizetype to = std::min(end, inside ? found[next].first + found[next].second : found[next].first);
      Out.FRuns.push_back({pos, to - pos, token.FTokenType, inside ? TBack::Found : back, i});
      pos = to;
    } while (pos < end);
  }
  return true;
}
