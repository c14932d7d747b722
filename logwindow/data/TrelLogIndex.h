// The log's four kinds of index, one for each stage of the rows (TLogVisibleRows), each a type of
// its own, so that one cannot be passed where another is meant: a record's place in the store
// (TRecordIndex); a row's place among the rows, the records of the shown categories and kinds
// (TRowIndex); a matched row's place among the rows the expression leaves (TMatchedRow); and a
// row's place in the list, the matched rows with repeats folded (TVisibleRow). Each is made from a
// number only on purpose, and is a plain int32_t underneath: it costs nothing over the int it
// replaces.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

template <class Tag>
class TLogIndex {
 public:
  // No index: what a search that found nothing returns.
  constexpr TLogIndex() = default;
  constexpr explicit TLogIndex(int32_t iValue) : FValue(iValue) {}
  constexpr int32_t Value() const { return FValue; }
  // Whether it names a place (is not negative); a bound is checked by whoever holds the list.
  constexpr bool Valid() const { return FValue >= 0; }
  friend constexpr bool operator==(TLogIndex, TLogIndex) = default;
  friend constexpr auto operator<=>(TLogIndex, TLogIndex) = default;
  // The place after or before this one.
  constexpr TLogIndex Next() const { return TLogIndex(FValue + 1); }
  constexpr TLogIndex Previous() const { return TLogIndex(FValue - 1); }

 private:
  int32_t FValue = -1;
};

using TRecordIndex = TLogIndex<struct TRecordIndexTag>;
using TRowIndex = TLogIndex<struct TRowIndexTag>;
using TMatchedRow = TLogIndex<struct TMatchedRowTag>;
using TVisibleRow = TLogIndex<struct TVisibleRowTag>;

// Made from a number only on purpose, never one kind from another, and no bigger than the number.
static_assert(!std::is_convertible_v<int32_t, TRecordIndex> && !std::is_convertible_v<TRecordIndex, int32_t>);
static_assert(!std::is_constructible_v<TRowIndex, TVisibleRow> && !std::is_constructible_v<TRecordIndex, TRowIndex>);
static_assert(!std::is_constructible_v<TMatchedRow, TRowIndex> && !std::is_constructible_v<TVisibleRow, TMatchedRow>);
static_assert(sizeof(TRecordIndex) == sizeof(int32_t) && std::is_trivially_copyable_v<TVisibleRow>);
