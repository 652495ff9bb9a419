#pragma once
// An ordering of up to twelve items and its index: the index is a number in the factorial
// number system, least significant digit first, each digit choosing among the items not yet
// placed, so every order of n items has exactly one index below n!. The order controls and
// the multiparameters that own their order share the record.
#include <cstdint>

class YLockable;

struct YPermutation {
  static constexpr int32_t kMaximumCount = 12;
  // 12! - 1: the scale between an index and a normalized value, whatever the count.
  static constexpr int32_t kLargestIndex = 479001599;

  // Fills order[] from count and index; what lies beyond count! wraps.
  void Decode();
  // The index of order[].
  void Encode();
  // The identity order of a new count; false (nothing changed) for a count outside 0..12.
  bool Reset(int32_t newCount);
  // Takes the entry at position from out and inserts it at position to; false (nothing
  // changed) unless both lie below count.
  bool Move(int32_t from, int32_t to);

  int32_t count = 0;
  int32_t index = 0;
  int32_t order[kMaximumCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Taken exclusively around every change; it must be re-entrant, since Reset and Move
  // decode and encode under it. Null: no lock. Owned by whoever sets it.
  YLockable* lock = nullptr;
};
