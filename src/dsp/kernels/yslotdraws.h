// The scalar rules that turn a 32-bit random draw into a slot or a table cell, shared by every
// build of the smearing kernels so that their scalar tails agree with the vector lanes bit for
// bit. Included inside each build's namespace (the wide builds are compiled with other
// instruction sets, so each gets its own copy rather than one inline function for all).
#pragma once

// The largest draw counts as 0, so that a draw scaled by the table's size never reaches it.
inline uint32_t FoldedDraw(uint32_t draw) {
  return draw == 4294967295u ? 0u : draw;
}

// d x top / 2^32 rounded to even: below 2^53, the whole part and the rest of the product
// decide it exactly.
inline int32_t WholeSlotOf(uint32_t draw, int32_t top) {
  const uint64_t p = uint64_t{FoldedDraw(draw)} * static_cast<uint64_t>(top);
  const uint64_t whole = p >> 32;
  const uint64_t rest = p & 0xFFFFFFFFu;
  const uint64_t up = (rest > 0x80000000u) | ((rest == 0x80000000u) & whole);
  return static_cast<int32_t>(whole + up);
}
