// The record store, held by the log's rows (TLogRows): records are appended, never changed, and
// removed only all at once, so a record keeps its index while the store lives. A record costs 13
// bytes: its time, its category (in an array of its own, for passes over the categories) and the
// id of its text. Each distinct message is kept once, as a text, and every record of that message
// names it: the notifications of a session repeat (the same files opened, saved and compiled again
// and again), so that a log holds many times fewer texts than records, and a pass over the texts
// (the filter's) does that much less. A text costs 28 bytes beside its characters, and a slot or
// two of the table that finds it. Each kind's records are counted as they come, for the summary. A message whose every
// character is below U+0100 is kept in Latin-1, a byte a character, any other in UTF-16: log lines are nearly all
// ASCII, and half the bytes are half the memory and half the bandwidth of a pass. The texts lie in 2 MiB chunks (a
// longer message gets a chunk of its own), in the order they were first met, each part of a chunk holding texts of one
// width; a text never straddles parts, so Message reads it where it lies. The store keeps a message as given
// (AddRecorded, which recording a line calls, replaces its CR LF pairs). A snapshot shares the chunks, so that another
// thread can read records [0, n) while this store goes on growing or is cleared.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelIdSlots.h"
#include "TrelLogIndex.h"
#include "TrelLogKindTable.h"
#include "TrelMsgText.h"

// One log record, as copied into and out of the store.
struct TMsgNotification {
  double FDateTime = 0;  // local time, days since 30 Dec 1899
  QString FMessage;      // a recorded line has its CR LF pairs replaced by "\n"
  TTrelIDENotification FNotificationType = kivWizard;

  TMsgNotification() = default;
  TMsgNotification(double dtDateTime, const QString& strMsg, TTrelIDENotification eNotificationType)
      : FDateTime(dtDateTime), FMessage(strMsg), FNotificationType(eNotificationType) {}
};

class TMsgNotificationList {
 public:
  TMsgNotificationList();
  ~TMsgNotificationList();
  TMsgNotificationList(const TMsgNotificationList&) = delete;
  TMsgNotificationList& operator=(const TMsgNotificationList&) = delete;

  // Records are read by their index, a TRecordIndex; a pass over the whole store may count them
  // as plain positions, 0 to Count().
  // Appends a record and returns its index; the message is kept in Latin-1 where it fits.
  qsizetype Add(double dtDateTime, TMsgText Msg, TTrelIDENotification eNotificationType);
  qsizetype Add(const TMsgNotification& Rec) { return Add(Rec.FDateTime, Rec.FMessage, Rec.FNotificationType); }
  // Appends a line as recording it keeps it: as Add, with each CR LF pair of the message
  // replaced by "\n" (a backslash and an n), found as the text is copied in.
  qsizetype AddRecorded(double dtDateTime, QStringView strMsg, TTrelIDENotification eNotificationType);
  // Filling in place, for a reader that decodes straight into the store: Room gives room for a
  // message of at most iMax code units where it will lie (a chunk of its own when it does not fit
  // the last one, as Add), Room8 for one of at most iMax Latin-1 characters; Commit appends the
  // record whose message is the first iUsed of those the last Room or Room8 gave. Either may be
  // asked for again before a Commit: a message not kept costs nothing.
  char16_t* Room(size_t iMax);
  char* Room8(size_t iMax);
  qsizetype Commit(double dtDateTime, size_t iUsed, TTrelIDENotification eNotificationType);
  // Moves every record of Other (filled on a thread of its own) behind this store's, with the
  // chunks their texts lie in: no text is copied. Other is left empty.
  void Splice(TMsgNotificationList& Other);
  // Removes every record; Generation() then counts one more.
  void Clear();
  void Reserve(qsizetype iRecords) {
    FTimes.reserve(size_t(iRecords));
    FCategories.reserve(size_t(iRecords));
    FTextIds.reserve(size_t(iRecords));
  }

  // Room for iRecords records in all, for a store about to be filled in bulk: pages of it are
  // taken only as records fill them, and as huge pages where the system has them.
  void ReserveBulk(qsizetype iRecords);

  qsizetype Count() const { return qsizetype(FTimes.size()); }
  // A copy of record i (its message owns its text).
  TMsgNotification Item(qsizetype i) const;
  TMsgNotification Item(TRecordIndex Record) const { return Item(qsizetype(Record.Value())); }
  // The message of record i, at the width it is kept in; valid until the store is cleared.
  TMsgText Message(qsizetype i) const { return Text(FTextIds[size_t(i)]); }
  TMsgText Message(TRecordIndex Record) const { return Message(qsizetype(Record.Value())); }
  QString MessageString(qsizetype i) const { return Message(i).ToString(); }
  QString MessageString(TRecordIndex Record) const { return Message(Record).ToString(); }
  double DateTime(qsizetype i) const { return FTimes[size_t(i)]; }
  double DateTime(TRecordIndex Record) const { return DateTime(qsizetype(Record.Value())); }
  // The raw category byte: a log file may carry a number outside the twelve categories.
  TTrelIDENotification NotificationType(qsizetype i) const { return TTrelIDENotification(FCategories[size_t(i)]); }
  TTrelIDENotification NotificationType(TRecordIndex Record) const {
    return NotificationType(qsizetype(Record.Value()));
  }
  // Every record's category byte, in record order (Count() of them): a pass over the categories
  // reads one byte a record instead of a whole record.
  const uint8_t* Categories() const { return FCategories.data(); }
  // How many records of a category the store holds.
  qsizetype CountOf(TTrelIDENotification eNotificationType) const { return FCounts[uint8_t(eNotificationType)]; }
  // The kinds of the messages (MessageKind), and every text's kind id by text id (TextCount() of
  // them), found as each text was first kept: a pass by kind reads no text. A snapshot has none.
  const TLogKindTable& Kinds() const { return FKindTable; }
  const TLogKindTable::TKindId* TextKinds() const { return FTextKinds.data(); }
  TLogKindTable::TKindId KindOf(qsizetype i) const { return FTextKinds[FTextIds[size_t(i)]]; }
  // The distinct messages, the texts, by id: ids count up from 0 in the order the texts were first
  // met, and each record names one (TextId; TextIds holds them in record order, Count() of them).
  // Two records of one text have the same message.
  using TTextId = uint32_t;
  static constexpr TTextId iNoText = ~TTextId(0);
  static constexpr size_t iLongest = (size_t(1) << 31) - 1;
  qsizetype TextCount() const { return qsizetype(FTextStarts.size()); }
  TTextId TextId(qsizetype i) const { return FTextIds[size_t(i)]; }
  const TTextId* TextIds() const { return FTextIds.data(); }
  // The text iText, at the width it is kept in, and its length in characters.
  TMsgText Text(TTextId iText) const {
    const uint32_t n = FTextLengths[iText];
    if (n & iWide) return QStringView(reinterpret_cast<const char16_t*>(FTextData[iText]), qsizetype(n & ~iWide));
    return QLatin1StringView(FTextData[iText], qsizetype(n));
  }
  qsizetype TextLength(TTextId iText) const { return qsizetype(FTextLengths[iText] & ~iWide); }
  bool TextLatin1(TTextId iText) const { return !(FTextLengths[iText] & iWide); }
  // For a pass over records in order, which reads their texts in no order: asks the processor
  // early for where record i's text lies (some records ahead), then for its first characters
  // (fewer records ahead).
  void PrefetchWhere(qsizetype i) const {
    const TTextId t = FTextIds[size_t(i)];
    __builtin_prefetch(&FTextData[t]);
    __builtin_prefetch(&FTextLengths[t]);
  }
  void PrefetchMessage(qsizetype i) const {
    const char* const p = FTextData[FTextIds[size_t(i)]];
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
  }
  // How many records are of a kind, and the first and the last of them (record indexes): kept as
  // records are added, so that a summary of every record reads a line a kind. A snapshot has none;
  // kinds past the end have no records.
  struct TKindUse {
    int32_t FRecords;
    int32_t FFirst;
    int32_t FLast;
  };
  const std::vector<TKindUse>& KindUses() const { return FKindUses; }
  bool HasKindUses() const { return FTimes.empty() || !FKindUses.empty(); }
  // Whether every text is some record's message, as in a store that was only added to (not in a
  // snapshot of the records from a place on): a pass over every record then needs every text.
  bool EveryTextUsed() const { return FEveryTextUsed; }
  // The characters of the records' messages, all of them together: what writing them out takes,
  // about, without reading each record's text.
  uint64_t MessageChars() const { return FChars; }
  // Bytes held, records and texts together.
  size_t MemoryUsage() const;
  // How many times the store has been cleared.
  uint64_t Generation() const { return FGeneration; }
  // A store of its own holding the records as they are now; it copies 13 bytes a record and 20 a
  // text, and shares the texts' characters. Read-only: nothing may be added to it.
  std::unique_ptr<const TMsgNotificationList> Snapshot() const;
  // The records from iFrom on, as records 0, 1...: the same, copying 13 bytes only for each of
  // them and 20 for each of their texts, or every text when they are many (CountOf not kept).
  std::unique_ptr<const TMsgNotificationList> Snapshot(qsizetype iFrom) const;

  // The text iText as it lies in its chunk, and the end of the chunk's text: the texts after it
  // in the same chunk lie right behind it, at the same width, so that a scan can run over many
  // texts as one buffer. iChunk is a hint, the chunk of the text asked for last; it is updated.
  // The pointers are to Latin-1 bytes when FLatin1, else to UTF-16 units.
  struct TTextRun {
    const void* FBegin;
    const void* FEnd;
    const void* FChunkEnd;
    uint64_t FPos;  // where FBegin lies in the store's text space, as TextStart counts
    bool FLatin1;
    template <class C>
    const C* Begin() const {
      return static_cast<const C*>(FBegin);
    }
    template <class C>
    const C* End() const {
      return static_cast<const C*>(FEnd);
    }
    template <class C>
    const C* ChunkEnd() const {
      return static_cast<const C*>(FChunkEnd);
    }
    // Characters from FBegin to FEnd.
    qsizetype Size() const { return FLatin1 ? End<char>() - Begin<char>() : End<char16_t>() - Begin<char16_t>(); }
    TMsgText Text() const {
      return FLatin1 ? TMsgText(QLatin1StringView(Begin<char>(), End<char>()))
                     : TMsgText(QStringView(Begin<char16_t>(), End<char16_t>()));
    }
  };
  inline TTextRun TextRun(TTextId iText, size_t& iChunk) const;
  // Where text iText starts in the store's text space: increasing with the id, and a text lies at
  // [TextStart(iText), TextStart(iText) + its length).
  uint64_t TextStart(TTextId iText) const { return FTextStarts[iText]; }

 private:
  // A part of a chunk's memory holding texts of one width: a chunk starts as one, and a text of
  // the other width cuts it there, its room going to a part of that width. Positions in the text
  // space count characters, a part's from its FBase.
  struct TChunk {
    std::shared_ptr<char[]> FData;  // the part's first byte; the chunk's memory shared with snapshots
    uint64_t FBase;                 // position of FData[0] in the store's text space
    size_t FCapacity;               // characters
    size_t FUsed;
    bool FLatin1;
    size_t FBytesLeft;  // of the chunk's memory from FData on (FCapacity characters of its width)
    bool FMapped;       // the chunk's memory is a mapping of its own, not the allocator's
  };
  const TChunk& ChunkOf(uint64_t iPos) const;
  // Where a text of n characters of the width asked for goes: the end of the last part, a part of
  // that width cut from it, or a new chunk (bBulk: one as ReserveBulk fills them).
  char* RoomFor(size_t n, bool boolLatin1, bool boolBulk);
  // Gives the unused room of the last chunk back to the system and puts nothing there any more.
  void ReleaseLastRoom();
  // The id of the text of n characters of the width asked for at p, iNoText when the store has
  // none; iHash is TextHash of it.
  static uint32_t TextHash(const char* p, size_t iBytes);
  TTextId FindText(const char* p, size_t n, bool boolLatin1, uint32_t iHash) const;
  // Keeps a new text that lies at iStart in the text space, at p, and gives its id.
  TTextId NewText(uint64_t iStart, const char* p, size_t n, bool boolLatin1, uint32_t iHash,
                  TLogKindTable::TKindId iKind);
  void Reconsider();
  // Empties the store, its generation as it is.
  void Reset();
  void AppendRecord(double dtDateTime, TTextId iText, TTrelIDENotification eNotificationType) {
    FTimes.push_back(dtDateTime);
    FTextIds.push_back(iText);
    FCategories.push_back(uint8_t(eNotificationType));
    ++FCounts[uint8_t(eNotificationType)];
  }
  // The counts of kind iKind, the table grown to hold it.
  TKindUse& KindUse(size_t iKind) {
    if (iKind >= FKindUses.size()) FKindUses.resize(iKind + 1, TKindUse{0, -1, -1});
    return FKindUses[iKind];
  }
  // Where a part cut for a room not yet committed was cut from, so that a message already kept
  // takes the part back.
  struct TCut {
    size_t FCapacity, FBytesLeft;
    uint64_t FNextBase;
  };

  // By record.
  std::vector<double> FTimes;
  std::vector<uint8_t> FCategories;
  std::vector<TTextId> FTextIds;
  // By text.
  std::vector<uint64_t> FTextStarts;
  std::vector<const char*> FTextData;
  // In characters, with iWide set for a text in UTF-16: a message is at most iLongest characters
  // (a longer one is kept cut there).
  static constexpr uint32_t iWide = uint32_t(1) << 31;
  std::vector<uint32_t> FTextLengths;
  std::vector<uint32_t> FTextHashes;
  std::vector<TLogKindTable::TKindId> FTextKinds;
  // By kind.
  std::vector<TKindUse> FKindUses;
  // The texts by their hash.
  TIdSlots FSlots;
  // Whether a message is looked for among the texts kept: not while messages hardly repeat (every
  // line its own number, say), where looking would cost a table and a miss a message and find
  // nothing. Each iLookingWindow commits the choice is made again from how many messages were met
  // again (FMet of FCommits): found, or while not looking, the same as one of the recent ones
  // (FRecent, by hash).
  static constexpr uint32_t iLookingWindow = 65536;
  bool FLooking = true;
  std::vector<uint32_t> FRecent;
  uint32_t FCommits = 0, FMet = 0;
  bool FEveryTextUsed = true;
  std::optional<TCut> FCut;
  TLogKindTable FKindTable;
  std::vector<TChunk> FChunks;
  uint64_t FNextBase = 0;
  uint64_t FChars = 0;
  size_t FChunkBytes = 0;  // the chunks' memory
  uint64_t FGeneration = 0;
  std::array<qsizetype, 256> FCounts{};  // records by category byte
};

TMsgNotificationList::TTextRun TMsgNotificationList::TextRun(TTextId iText, size_t& iChunk) const {
  const uint64_t start = FTextStarts[iText];
  // Texts are asked for in increasing order: the chunk is mostly the one of the last call.
  if (iChunk >= FChunks.size() || start < FChunks[iChunk].FBase ||
      (iChunk + 1 < FChunks.size() && start >= FChunks[iChunk + 1].FBase))
    iChunk = size_t(&ChunkOf(start) - FChunks.data());
  const TChunk& c = FChunks[iChunk];
  const uint64_t end = start + uint64_t(TextLength(iText));
  const size_t w = c.FLatin1 ? 1 : 2;
  const char* data = c.FData.get();
  return TTextRun{data + (start - c.FBase) * w, data + (end - c.FBase) * w, data + c.FUsed * w, start, c.FLatin1};
}
