#include "TrelLogMergePlan.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"
#include "TrelLogHashBag.h"
#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"

using TLogCodecs::DecodeCp1252;
using TLogCodecs::DecodeUtf8;
using TLogCodecs::ValidUtf8;
using TLogLineFormat::LooksCanonical;
using TLogLineFormat::RawLineHash;

namespace {

// The identity of each record of a store, as the writer gives its line.
std::vector<uint64_t> StoreHashes(const TMsgNotificationList& List, unsigned iThreads) {
  std::vector<uint64_t> out(size_t(List.Count()));
  constexpr qsizetype iBlock = 32768;
  ParallelFor(int64_t((List.Count() + iBlock - 1) / iBlock), iThreads, [&](int64_t k, unsigned) {
    QByteArray buf;
    const qsizetype to = std::min(List.Count(), qsizetype(k + 1) * iBlock);
    for (qsizetype i = qsizetype(k) * iBlock; i < to; ++i) {
      buf.resize(0);
      AppendLogLine(buf, List.DateTime(TRecordIndex(i)), List.Message(TRecordIndex(i)),
                    uint8_t(List.NotificationType(TRecordIndex(i))));
      out[size_t(i)] = RawLineHash(QByteArrayView(buf).chopped(2));
    }
  });
  return out;
}

bool ByPlace(const TLogExtraLine& x, const TLogExtraLine& y) {
  return x.FBefore != y.FBefore ? x.FBefore < y.FBefore : x.FOrder < y.FOrder;
}

// A line that stays: where it came from (-1 the log, else the side file), which line, and whether
// it is a record of this instance's cleared from its store.
struct TStaying {
  int FSource;
  size_t FIndex;
  bool FCleared = false;
};

// Up to this many lines kept are looked for in the log by a pass over its lines, not a sort.
constexpr size_t iFewKept = 64;

// A few lines kept (their hashes), and how many copies of each the log holds: one pass over the
// log's hashes, most of them told apart from every kept one by their top six bits. Take(k) says
// whether kept line k finds a copy not taken by one before it, as a bag of the log's lines would.
class TKeptCopies {
 public:
  TKeptCopies(const std::vector<TLogExtraLine>& Kept, const std::vector<uint64_t>& Log) {
    for (const TLogExtraLine& e : Kept) FOf.push_back(RawLineHash(e.FLine));
    FKeys = FOf;
    std::sort(FKeys.begin(), FKeys.end());
    FKeys.erase(std::unique(FKeys.begin(), FKeys.end()), FKeys.end());
    FCopies.assign(FKeys.size(), 0);
    uint64_t tops = 0;
    for (const uint64_t h : FKeys) tops |= uint64_t(1) << (h >> 58);
    for (const uint64_t h : Log)
      if ((tops >> (h >> 58)) & 1) {
        const auto it = std::lower_bound(FKeys.begin(), FKeys.end(), h);
        if (it != FKeys.end() && *it == h) ++FCopies[size_t(it - FKeys.begin())];
      }
  }
  bool Take(size_t k) const {
    size_t& left = FCopies[size_t(std::lower_bound(FKeys.begin(), FKeys.end(), FOf[k]) - FKeys.begin())];
    if (left == 0) return false;
    --left;
    return true;
  }

 private:
  std::vector<uint64_t> FOf, FKeys;
  mutable std::vector<size_t> FCopies;
};

}  // namespace

std::vector<uint64_t> LogLineHashes(const std::vector<QByteArrayView>& Lines, unsigned iThreads) {
  std::vector<uint64_t> out(Lines.size());
  constexpr size_t iBlock = 65536;
  ParallelFor(int64_t((Lines.size() + iBlock - 1) / iBlock), iThreads, [&](int64_t k, unsigned) {
    const size_t to = std::min(Lines.size(), size_t(k + 1) * iBlock);
    for (size_t i = size_t(k) * iBlock; i < to; ++i) out[i] = RawLineHash(Lines[i]);
  });
  return out;
}

std::vector<std::vector<size_t>> NewSideLines(const std::vector<uint64_t>& SortedLog,
                                              const std::vector<std::vector<uint64_t>>& SideHashes,
                                              qsizetype* Duplicates) {
  std::vector<std::vector<size_t>> out(SideHashes.size());
  std::unordered_map<uint64_t, uint32_t> most;  // the most new copies of a line an earlier side file had
  for (size_t s = 0; s < SideHashes.size(); ++s) {
    THashBag inLog(SortedLog);
    std::unordered_map<uint64_t, uint32_t> seen;
    for (size_t j = 0; j < SideHashes[s].size(); ++j) {
      const uint64_t h = SideHashes[s][j];
      if (!inLog.Take(h) && ++seen[h] > most[h]) out[s].push_back(j);
      else if (Duplicates) ++*Duplicates;
    }
    for (const auto& [h, count] : seen) most[h] = std::max(most[h], count);
  }
  return out;
}

std::vector<QByteArrayView> LogMergeLines(QByteArray& Bytes) {
  if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) Bytes = DecodeLogFile(Bytes).toUtf8();
  const QByteArrayView body = Bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(Bytes).sliced(3) : Bytes;
  std::vector<QByteArrayView> lines;
  const auto spans = TLogCodecs::SplitLineBytes(body);
  lines.reserve(spans.size());
  for (const auto& [from, len] : spans)
    if (len) lines.push_back(body.sliced(from, len));
  return lines;
}

TLogMergePlan PlanMerge(const TLogMergeInput& In) {
  const TMsgNotificationList& List = *In.FStore;
  const qsizetype n = List.Count();
  TLogMergePlan plan;
  // The lines kept from before, each before the record it named (all before the first when the
  // store was cleared: the records they stood before are gone).
  std::vector<TLogExtraLine> kept = In.FKeepCleared ? std::vector<TLogExtraLine>() : In.FKept;
  for (TLogExtraLine& e : kept) e.FBefore = In.FStoreCleared ? 0 : std::min(e.FBefore, n);
  // A line placed after the last record of an earlier save (a background save's snapshot) goes
  // after the records added since that are stamped no later than it: another instance's line
  // stamped later than the snapshot's end may be older than what this one recorded meanwhile.
  const qsizetype settled = In.FStoreCleared ? 0 : In.FSettled;
  if (settled >= 0 && settled < n) {
    // Each goes before the first record after the snapshot stamped later than it. Taken in the
    // order of their stamps, that place only moves on, so one cursor serves them all: many lines
    // of another instance against many records recorded meanwhile cost their sum, not product.
    std::vector<TLogExtraLine*> after;
    for (TLogExtraLine& e : kept)
      if (e.FBefore == settled) after.push_back(&e);
    std::stable_sort(after.begin(), after.end(),
                     [](const TLogExtraLine* x, const TLogExtraLine* y) { return x->FOrder < y->FOrder; });
    qsizetype at = settled;
    for (TLogExtraLine* e : after) {
      while (at < n && List.DateTime(TRecordIndex(at)) <= e->FOrder) ++at;
      e->FBefore = at;
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TLogExtraLine& x, const TLogExtraLine& y) { return x.FBefore < y.FBefore; });
  }
  if (In.FLogState == TLogMergeInput::TLog::Unchanged && In.FSides.empty() && !In.FKeepCleared) {
    plan.FLines = std::move(kept);
    return plan;
  }

  const unsigned threads = In.FThreads;
  const std::vector<uint64_t> logHashes = LogLineHashes(In.FLog, threads);
  // The log's lines as a multiset, for the side files and many lines kept: sorted only when there
  // are any (most saves that read the log again have no side file and a few lines kept at most,
  // which a pass counts).
  const bool boolKeptChecked = In.FLogState == TLogMergeInput::TLog::Read && !kept.empty();
  const bool boolFewKept = kept.size() <= iFewKept;
  std::vector<uint64_t> sortedLog;
  if (!In.FSides.empty() || (boolKeptChecked && !boolFewKept)) {
    sortedLog = logHashes;
    TLogHashes::Sort(sortedLog);
  }
  // Each side file's lines that are new: not among the log's copies of that line, nor among the
  // copies an earlier side file has of it.
  std::vector<std::vector<uint64_t>> sideHashes(In.FSides.size());
  for (size_t s = 0; s < In.FSides.size(); ++s) sideHashes[s] = LogLineHashes(In.FSides[s], threads);
  const std::vector<std::vector<size_t>> sideNew = NewSideLines(sortedLog, sideHashes, &plan.FDuplicates);

  // What this instance knows goes out as its records; the rest stays.
  std::vector<uint64_t> storeHashes;
  if (In.FKeepCleared) {
    storeHashes = StoreHashes(List, threads);
    TLogHashes::Sort(storeHashes);
  }
  // Known in the order of its lines, the log's first lines that are those, in turn, are this
  // instance's copy for copy (each takes a copy of its line that none before it took): only the
  // lines known past them are a bag for the rest of the log. Another instance mostly adds its
  // lines at the end.
  size_t inStep = 0;
  std::vector<uint64_t> knownRest;
  const std::vector<uint64_t>* knownBag = In.FKeepCleared ? &storeHashes : In.FKnown;
  if (!In.FKeepCleared && !In.FKnownSorted) {
    const std::vector<uint64_t>& k = *In.FKnown;
    while (inStep < logHashes.size() && inStep < k.size() && logHashes[inStep] == k[inStep]) ++inStep;
    knownRest.assign(k.begin() + ptrdiff_t(inStep), k.end());
    TLogHashes::Sort(knownRest);
    knownBag = &knownRest;
  }
  THashBag known(*knownBag);
  std::vector<TStaying> staying;
  // The log's lines in turn against a bag they meet in no order: each bucket asked for ahead.
  constexpr size_t iAheadDirectory = 16, iAheadBucket = 8;
  for (size_t i = inStep; i < logHashes.size(); ++i) {
    if (i + iAheadDirectory < logHashes.size()) known.PrefetchDirectory(logHashes[i + iAheadDirectory]);
    if (i + iAheadBucket < logHashes.size()) known.PrefetchBucket(logHashes[i + iAheadBucket]);
    if (!known.Take(logHashes[i])) staying.push_back({-1, i});
  }
  for (size_t s = 0; s < sideNew.size(); ++s)
    for (size_t j : sideNew[s])
      if (!known.Take(sideHashes[s][j])) staying.push_back({int(s), j});
  plan.FForeign = qsizetype(staying.size());
  // Kept for all that: this instance's own records cleared from its store (before anything it
  // recorded since, and not again at the end).
  if (In.FKeepCleared) {
    THashBag ours(*In.FKnown);
    for (TStaying& t : staying) t.FCleared = t.FSource < 0 && ours.Take(logHashes[t.FIndex]);
  }
  // The lines kept from before stay while the log holds them.
  if (boolKeptChecked && boolFewKept) {
    const TKeptCopies copies(kept, logHashes);
    size_t k = 0;
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const TLogExtraLine&) { return !copies.Take(k++); }),
               kept.end());
  } else if (boolKeptChecked) {
    THashBag inFile(sortedLog);
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const TLogExtraLine& e) { return !inFile.Take(RawLineHash(e.FLine)); }),
               kept.end());
  }

  // Each line that stays goes before the first record stamped later, in the order of its file.
  qsizetype at = 0;
  double order = kept.empty() ? -HUGE_VAL : kept.back().FOrder;
  int source = -1;
  for (const TStaying& t : staying) {
    if (t.FSource != source) {
      // Each side file's lines are placed by time on their own.
      source = t.FSource;
      at = 0;
      order = -HUGE_VAL;
    }
    const QByteArrayView raw = t.FSource < 0 ? In.FLog[t.FIndex] : In.FSides[size_t(t.FSource)][t.FIndex];
    QByteArray line = raw.toByteArray();
    // A record is written as this writer writes it, any other line as it was (in UTF-8).
    const QString text = ValidUtf8(line) ? DecodeUtf8(line) : DecodeCp1252(line);
    TLogLine parsed;
    if (ParseLogLine(text, parsed) == TLogLineResult::Record) {
      while (at < n && List.DateTime(TRecordIndex(at)) <= parsed.FDateTime) ++at;
      order = parsed.FDateTime;
      if (!LooksCanonical(line)) {
        line.clear();
        AppendLogLine(line, parsed.FDateTime, parsed.FMessage, parsed.FCategory);
        line.chop(2);
      }
    } else if (!ValidUtf8(line)) {
      line = text.toUtf8();
    }
    if (t.FCleared) kept.push_back(TLogExtraLine{0, std::move(line), -HUGE_VAL, true});
    else kept.push_back(TLogExtraLine{at, std::move(line), order});
  }
  // In time order where they go before the same record; ties keep the order they had.
  std::stable_sort(kept.begin(), kept.end(), ByPlace);
  plan.FLines = std::move(kept);
  return plan;
}
