// The store's texts (TMsgNotificationList): each distinct message kept once, known by its id, in
// 2 MiB chunks in the order the texts were first met. The store fills them and its records name
// them; a pass over the texts (the filter's) reads them here, run by run, as they lie.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "TrelLogKindTable.h"
#include "TrelMsgText.h"

class TMsgTexts {
 public:
  // Ids count up from 0 in the order the texts were first met.
  using TId = uint32_t;
  static constexpr TId iNoText = ~TId(0);
  // A message is at most this many characters (a longer one is kept cut there).
  static constexpr size_t iLongest = (size_t(1) << 31) - 1;

  qsizetype Count() const { return qsizetype(FStarts.size()); }
  // The text iText, at the width it is kept in, and its length in characters.
  TMsgText Text(TId iText) const {
    const uint32_t n = FLengths[iText];
    if (n & iWide) return QStringView(reinterpret_cast<const char16_t*>(FData[iText]), qsizetype(n & ~iWide));
    return QLatin1StringView(FData[iText], qsizetype(n));
  }
  qsizetype Length(TId iText) const { return qsizetype(FLengths[iText] & ~iWide); }
  bool Latin1(TId iText) const { return !(FLengths[iText] & iWide); }
  // Every text's kind id (MessageKind), by text id (Count() of them), found as the text was first
  // kept: a pass by kind reads no text. A snapshot has none.
  const TLogKindTable::TKindId* Kinds() const { return FKinds.data(); }
  // Where text iText starts in the texts' space: increasing with the id, and a text lies at
  // [Start(iText), Start(iText) + its length).
  uint64_t Start(TId iText) const { return FStarts[iText]; }

  // The text iText as it lies in its chunk, and the end of the chunk's text: the texts after it
  // in the same chunk lie right behind it, at the same width, so that a scan can run over many
  // texts as one buffer. iChunk is a hint, the chunk of the text asked for last; it is updated.
  // The pointers are to Latin-1 bytes when FLatin1, else to UTF-16 units.
  struct TRun {
    const void* FBegin;
    const void* FEnd;
    const void* FChunkEnd;
    uint64_t FPos;  // where FBegin lies in the texts' space, as Start counts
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
  inline TRun Run(TId iText, size_t& iChunk) const;

 private:
  // The store fills the texts: it decides which message is a new text and where it lies.
  friend class TMsgNotificationList;

  // A part of a chunk's memory holding texts of one width: a chunk starts as one, and a text of
  // the other width cuts it there, its room going to a part of that width. Positions in the text
  // space count characters, a part's from its FBase.
  struct TChunk {
    std::shared_ptr<char[]> FData;  // the part's first byte; the chunk's memory shared with snapshots
    uint64_t FBase;                 // position of FData[0] in the texts' space
    size_t FCapacity;               // characters
    size_t FUsed;
    bool FLatin1;
    size_t FBytesLeft;  // of the chunk's memory from FData on (FCapacity characters of its width)
    bool FMapped;       // the chunk's memory is a mapping of its own, not the allocator's
  };
  const TChunk& ChunkOf(uint64_t iPos) const;

  // In characters, with iWide set for a text in UTF-16.
  static constexpr uint32_t iWide = uint32_t(1) << 31;
  std::vector<uint64_t> FStarts;
  std::vector<const char*> FData;
  std::vector<uint32_t> FLengths;
  std::vector<uint32_t> FHashes;
  std::vector<TLogKindTable::TKindId> FKinds;
  std::vector<TChunk> FChunks;
  uint64_t FNextBase = 0;
  size_t FChunkBytes = 0;  // the chunks' memory
};

TMsgTexts::TRun TMsgTexts::Run(TId iText, size_t& iChunk) const {
  const uint64_t start = FStarts[iText];
  // Texts are asked for in increasing order: the chunk is mostly the one of the last call.
  if (iChunk >= FChunks.size() || start < FChunks[iChunk].FBase ||
      (iChunk + 1 < FChunks.size() && start >= FChunks[iChunk + 1].FBase))
    iChunk = size_t(&ChunkOf(start) - FChunks.data());
  const TChunk& c = FChunks[iChunk];
  const uint64_t end = start + uint64_t(Length(iText));
  const size_t w = c.FLatin1 ? 1 : 2;
  const char* data = c.FData.get();
  return TRun{data + (start - c.FBase) * w, data + (end - c.FBase) * w, data + c.FUsed * w, start, c.FLatin1};
}
