// The record store, held by the log's rows (TLogRows): records are appended, never changed, and
// removed only all at once, so a record keeps its index while the store lives. A record costs 17
// bytes beside its UTF-16 text (its category once more in an array of its own, for passes over
// the categories). The texts lie in 2 MiB chunks (a longer message gets a chunk of its own); a
// message never straddles chunks, so Message reads it where it lies. The store keeps a message
// as given (AddRecorded, which recording a line calls, replaces its CR LF pairs).
// A snapshot shares the chunks, so that another thread can read records [0, n) while this store
// goes on growing or is cleared.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogIndex.h"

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
  // Appends a record and returns its index.
  qsizetype Add(double dtDateTime, QStringView strMsg, TTrelIDENotification eNotificationType);
  qsizetype Add(const TMsgNotification& Rec) { return Add(Rec.FDateTime, Rec.FMessage, Rec.FNotificationType); }
  // Appends a line as recording it keeps it: as Add, with each CR LF pair of the message
  // replaced by "\n" (a backslash and an n), found as the text is copied in.
  qsizetype AddRecorded(double dtDateTime, QStringView strMsg, TTrelIDENotification eNotificationType);
  // Filling in place, for a reader that decodes straight into the store: Room gives room for a
  // message of at most iMax code units where it will lie (a chunk of its own when it does not fit
  // the last one, as Add); Commit appends the record whose message is the first iUsed of them.
  // Room may be asked for again before a Commit: a message not kept costs nothing.
  char16_t* Room(size_t iMax);
  qsizetype Commit(double dtDateTime, size_t iUsed, TTrelIDENotification eNotificationType);
  // Moves every record of Other (filled on a thread of its own) behind this store's, with the
  // chunks their texts lie in: no text is copied. Other is left empty.
  void Splice(TMsgNotificationList& Other);
  // Removes every record; Generation() then counts one more.
  void Clear();
  void Reserve(qsizetype iRecords) {
    FRecords.reserve(size_t(iRecords));
    FCategories.reserve(size_t(iRecords));
  }

  // Room for iRecords records in all, for a store about to be filled in bulk: pages of it are
  // taken only as records fill them, and as huge pages where the system has them.
  void ReserveBulk(qsizetype iRecords);

  qsizetype Count() const { return qsizetype(FRecords.size()); }
  // A copy of record i (its message owns its text).
  TMsgNotification Item(qsizetype i) const;
  TMsgNotification Item(TRecordIndex Record) const { return Item(qsizetype(Record.Value())); }
  // The message of record i; valid until the store is cleared.
  QStringView Message(qsizetype i) const;
  QStringView Message(TRecordIndex Record) const { return Message(qsizetype(Record.Value())); }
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
  // after i in the same chunk lie right behind it, so that a scan can run over many messages as
  // one buffer. iChunk is a hint, the chunk of the record asked for last; it is updated.
  struct TTextRun {
    const char16_t* FBegin;
    const char16_t* FEnd;
    const char16_t* FChunkEnd;
    uint64_t FPos;  // where FBegin lies in the store's text space, as TextStart counts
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
  struct TChunk {
    std::shared_ptr<char16_t[]> FData;  // shared with snapshots
    uint64_t FBase;                     // position of FData[0] in the store's text space
    size_t FCapacity;
    size_t FUsed;
  };
  const TChunk& ChunkOf(uint64_t iPos) const;
  // Where Add puts a text of n units: the end of the last chunk, or a new chunk.
  char16_t* AddRoom(size_t n);
  uint64_t Start(qsizetype i) const { return FRecords[size_t(i)].FPacked & ((uint64_t(1) << 56) - 1); }

  std::vector<TRec> FRecords;
  std::vector<uint8_t> FCategories;  // NotificationType again, packed, for passes over every record
  std::vector<TChunk> FChunks;
  uint64_t FNextBase = 0;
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
  const char16_t* data = c.FData.get();
  return TTextRun{data + (start - c.FBase), data + (end - c.FBase), data + c.FUsed, start};
}
