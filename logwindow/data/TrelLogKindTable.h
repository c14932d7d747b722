// The kinds of a store's messages (MessageKind: the text before the first " = ", or the whole
// message when it has none), each held once and known by a small number, its id: ids count up
// from 0 in the order the kinds were first met and keep their kind until Clear. The store gives
// each record the id of its kind as the record is added, so that a pass by kind (the summary,
// the hidden kinds) reads four bytes a record instead of its text.
#pragma once

#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TrelIdSlots.h"

class TLogKindTable {
 public:
  using TKindId = uint32_t;
  static constexpr TKindId iNoKind = ~TKindId(0);

  // The id of the kind of the message of n units at p, a new id when its kind is new; of one of
  // n Latin-1 characters at p (the same kind as in UTF-16).
  TKindId IdOfMessage(const char16_t* p, size_t n);
  TKindId IdOfLatin1Message(const char* p, size_t n);
  // The id of a kind (the kind itself, not a message), a new id when it is new.
  TKindId IdOfKind(QStringView strKind);
  // The id of a kind, iNoKind when the table does not hold it.
  TKindId Find(QStringView strKind) const;
  // The text of kind iId (< Count()); valid until the table changes.
  QStringView Kind(TKindId iId) const {
    const TEntry& e = FEntries[iId];
    return QStringView(FText.data() + e.FStart, qsizetype(e.FLength));
  }
  // The text of kind iId in Latin-1 (the same characters), where every character of it fits.
  bool Latin1Kind(TKindId iId, const char*& Text, size_t& iLength) const {
    const TEntry& e = FEntries[iId];
    if (e.FStart8 == size_t(-1)) return false;
    Text = FText8.data() + e.FStart8;
    iLength = e.FLength;
    return true;
  }
  size_t Count() const { return FEntries.size(); }
  void Clear();
  // Adds the kinds of Other and gives, for each id of Other, the id of its kind here.
  std::vector<TKindId> Absorb(const TLogKindTable& Other);
  void Swap(TLogKindTable& Other) noexcept;
  size_t MemoryUsage() const;

 private:
  struct TEntry {
    size_t FStart;   // in FText
    size_t FStart8;  // in FText8, npos when the kind does not fit Latin-1
    size_t FLength;
    uint32_t FHash;
  };
  static uint32_t Hash(const char16_t* p, size_t n);
  static std::array<TKindId, 256> MakeRecent() {
    std::array<TKindId, 256> a;
    a.fill(iNoKind);
    return a;
  }
  TKindId Intern(const char16_t* p, size_t n, uint32_t iHash);

  std::vector<char16_t> FText;   // the kinds' texts, one after another
  std::vector<char> FText8;      // those that fit Latin-1 again, in Latin-1
  std::vector<char16_t> FWide;   // a Latin-1 kind widened, for a hash of it
  std::vector<TEntry> FEntries;  // by id
  TIdSlots FSlots;               // the ids by their hash
  // The kinds met lately, by a few of their units and their length, in UTF-16 and in Latin-1
  // messages.
  std::array<TKindId, 256> FRecent = MakeRecent(), FRecent8 = MakeRecent();
};
