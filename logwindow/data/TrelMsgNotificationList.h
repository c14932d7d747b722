// The record store of a log (the live log's, TLiveLog; the rows, TLogRows, are built over it): records are appended,
// never changed, and removed only all at once, so a record keeps its index while the store lives. A record costs 13
// bytes: its time, its category (in an array of its own, for passes over the categories) and the
// id of its text. Each distinct message is kept once, as a text (TMsgTexts), and every record of that message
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
#include "TrelMsgTexts.h"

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

  // Records are read by their index, a TRecordIndex, from 0 to Count() - 1.
  // Appends a record and returns its index; the message is kept in Latin-1 where it fits.
  TRecordIndex Add(double dtDateTime, TMsgText Msg, TTrelIDENotification eNotificationType);
  // Appends a line as recording it keeps it: as Add, with each CR LF pair of the message
  // replaced by "\n" (a backslash and an n), found as the text is copied in.
  TRecordIndex AddRecorded(double dtDateTime, QStringView strMsg, TTrelIDENotification eNotificationType);
  // Filling in place, for a reader that decodes straight into the store: Room gives room for a
  // message of at most iMax code units where it will lie (a chunk of its own when it does not fit
  // the last one, as Add), Room8 for one of at most iMax Latin-1 characters; Commit appends the
  // record whose message is the first iUsed of those the last Room or Room8 gave. Either may be
  // asked for again before a Commit: a message not kept costs nothing.
  char16_t* Room(size_t iMax);
  char* Room8(size_t iMax);
  TRecordIndex Commit(double dtDateTime, size_t iUsed, TTrelIDENotification eNotificationType);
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
  // A copy of a record (its message owns its text).
  TMsgNotification Item(TRecordIndex Record) const;
  // The message of a record, at the width it is kept in; valid until the store is cleared.
  TMsgText Message(TRecordIndex Record) const { return Text(TextId(Record)); }
  double DateTime(TRecordIndex Record) const { return FTimes[size_t(Record.Value())]; }
  // The raw category byte: a log file may carry a number outside the twelve categories.
  TTrelIDENotification NotificationType(TRecordIndex Record) const {
    return TTrelIDENotification(FCategories[size_t(Record.Value())]);
  }
  // Every record's category byte, in record order (Count() of them): a pass over the categories
  // reads one byte a record instead of a whole record.
  const uint8_t* Categories() const { return FCategories.data(); }
  // How many records of a category the store holds.
  qsizetype CountOf(TTrelIDENotification eNotificationType) const { return FCounts[uint8_t(eNotificationType)]; }
  // The kinds of the messages (MessageKind), found as each text was first kept (Texts().Kinds()
  // by text): a pass by kind reads no text. A snapshot has none.
  const TLogKindTable& Kinds() const { return FKindTable; }
  TLogKindTable::TKindId KindOf(TRecordIndex Record) const { return FTexts.FKinds[TextId(Record)]; }
  // The distinct messages, the texts (TMsgTexts): each record names one (TextId; TextIds holds
  // them in record order, Count() of them). Two records of one text have the same message.
  using TTextId = TMsgTexts::TId;
  const TMsgTexts& Texts() const { return FTexts; }
  TTextId TextId(TRecordIndex Record) const { return FTextIds[size_t(Record.Value())]; }
  const TTextId* TextIds() const { return FTextIds.data(); }
  TMsgText Text(TTextId iText) const { return FTexts.Text(iText); }
  // For a pass over records in order, which reads their texts in no order: asks the processor
  // early for where record i's text lies (some records ahead), then for its first characters
  // (fewer records ahead).
  void PrefetchWhere(qsizetype i) const {
    const TTextId t = FTextIds[size_t(i)];
    __builtin_prefetch(&FTexts.FData[t]);
    __builtin_prefetch(&FTexts.FLengths[t]);
  }
  void PrefetchMessage(qsizetype i) const {
    const char* const p = FTexts.FData[FTextIds[size_t(i)]];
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

 private:
  using TChunk = TMsgTexts::TChunk;
  static constexpr TTextId iNoText = TMsgTexts::iNoText;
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
  // By text, and the chunks they lie in.
  TMsgTexts FTexts;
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
  uint64_t FChars = 0;
  uint64_t FGeneration = 0;
  std::array<qsizetype, 256> FCounts{};  // records by category byte
};
