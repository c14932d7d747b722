// The record store, held by the log's rows (TLogRows): records are appended, never changed, and
// removed only all at once, so a record keeps its index while the store lives. A record costs 21
// bytes beside its text (its category once more in an array of its own, for passes over the
// categories, and the id of its kind in another, for passes by kind). A message whose every character is below U+0100
// is kept in Latin-1, a byte a character, any other in UTF-16: log lines are nearly all ASCII, and half the bytes are
// half the memory and half the bandwidth of a pass. The texts lie in 2 MiB chunks (a longer message gets a chunk of its
// own), each part of a chunk holding texts of one width; a message never straddles parts, so Message reads it where it
// lies. The store keeps a message as given (AddRecorded, which recording a line calls, replaces its CR LF pairs). A
// snapshot shares the chunks, so that another thread can read records [0, n) while this store goes on growing or is
// cleared.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "TrelIDENotificationTypes.h"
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
    FRecords.reserve(size_t(iRecords));
    FCategories.reserve(size_t(iRecords));
    FKindIds.reserve(size_t(iRecords));
  }

  // Room for iRecords records in all, for a store about to be filled in bulk: pages of it are
  // taken only as records fill them, and as huge pages where the system has them.
  void ReserveBulk(qsizetype iRecords);

  qsizetype Count() const { return qsizetype(FRecords.size()); }
  // A copy of record i (its message owns its text).
  TMsgNotification Item(qsizetype i) const;
  TMsgNotification Item(TRecordIndex Record) const { return Item(qsizetype(Record.Value())); }
  // The message of record i, at the width it is kept in; valid until the store is cleared.
  TMsgText Message(qsizetype i) const;
  TMsgText Message(TRecordIndex Record) const { return Message(qsizetype(Record.Value())); }
  QString MessageString(qsizetype i) const { return Message(i).ToString(); }
  QString MessageString(TRecordIndex Record) const { return Message(Record).ToString(); }
  double DateTime(qsizetype i) const { return FRecords[size_t(i)].FDateTime; }
  double DateTime(TRecordIndex Record) const { return DateTime(qsizetype(Record.Value())); }
  // The raw category byte: a log file may carry a number outside the twelve categories.
  TTrelIDENotification NotificationType(qsizetype i) const {
    return TTrelIDENotification(FRecords[size_t(i)].FPacked >> 56);
  }
  TTrelIDENotification NotificationType(TRecordIndex Record) const {
    return NotificationType(qsizetype(Record.Value()));
  }
  // Every record's category byte, in record order (Count() of them): a pass over the categories
  // reads one byte a record instead of a whole record.
  const uint8_t* Categories() const { return FCategories.data(); }
  // How many records of a category the store holds.
  qsizetype CountOf(TTrelIDENotification eNotificationType) const { return FCounts[uint8_t(eNotificationType)]; }
  // The kinds of the messages (MessageKind), and every record's kind id in record order (Count()
  // of them), found as each record was added: a pass by kind reads no text. A snapshot has none.
  const TLogKindTable& Kinds() const { return FKindTable; }
  const TLogKindTable::TKindId* KindIds() const { return FKindIds.data(); }
  TLogKindTable::TKindId KindOf(qsizetype i) const { return FKindIds[size_t(i)]; }
  // Bytes held, records and texts together.
  size_t MemoryUsage() const;
  // How many times the store has been cleared.
  uint64_t Generation() const { return FGeneration; }
  // A store of its own holding the records as they are now; it copies 16 bytes a record and
  // shares the texts. Read-only: nothing may be added to it.
  std::unique_ptr<const TMsgNotificationList> Snapshot() const;
  // The records from iFrom on, as records 0, 1...: the same, copying 16 bytes only for each of
  // them (the texts shared, CountOf not kept).
  std::unique_ptr<const TMsgNotificationList> Snapshot(qsizetype iFrom) const;

  // The text of record i as it lies in its chunk, and the end of the chunk's text: the records
  // after i in the same chunk lie right behind it, at the same width, so that a scan can run over
  // many messages as one buffer. iChunk is a hint, the chunk of the record asked for last; it is
  // updated. The pointers are to Latin-1 bytes when FLatin1, else to UTF-16 units.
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
  inline TTextRun TextRun(qsizetype i, size_t& iChunk) const;
  // Where record i's text starts in the store's text space: increasing with i, and a record's
  // text lies at [TextStart(i), TextStart(i) + its length).
  uint64_t TextStart(qsizetype i) const { return Start(i); }

 private:
  struct TRec {
    double FDateTime;
    uint64_t FPacked;  // category in the top byte, text start in the low 56 bits
  };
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
  uint64_t Start(qsizetype i) const { return FRecords[size_t(i)].FPacked & ((uint64_t(1) << 56) - 1); }

  std::vector<TRec> FRecords;
  std::vector<uint8_t> FCategories;  // NotificationType again, packed, for passes over every record
  TLogKindTable FKindTable;
  std::vector<TLogKindTable::TKindId> FKindIds;  // by record
  std::vector<TChunk> FChunks;
  uint64_t FNextBase = 0;
  size_t FChunkBytes = 0;  // the chunks' memory
  uint64_t FGeneration = 0;
  std::array<qsizetype, 256> FCounts{};  // records by category byte
};

TMsgNotificationList::TTextRun TMsgNotificationList::TextRun(qsizetype i, size_t& iChunk) const {
  const uint64_t start = Start(i);
  // Records are asked for in increasing order: the chunk is mostly the one of the last call.
  if (iChunk >= FChunks.size() || start < FChunks[iChunk].FBase ||
      (iChunk + 1 < FChunks.size() && start >= FChunks[iChunk + 1].FBase))
    iChunk = size_t(&ChunkOf(start) - FChunks.data());
  const TChunk& c = FChunks[iChunk];
  uint64_t end = c.FBase + c.FUsed;
  if (size_t(i) + 1 < FRecords.size()) end = std::min(end, Start(i + 1));
  if (end < start) end = start;
  const size_t w = c.FLatin1 ? 1 : 2;
  const char* data = c.FData.get();
  return TTextRun{data + (start - c.FBase) * w, data + (end - c.FBase) * w, data + c.FUsed * w, start, c.FLatin1};
}
