// The scalar rules that turn a 32-bit random draw into a slot or a table cell, shared by every
// build of the smearing kernels so that their scalar tails agree with the vector lanes bit for
// bit. Included inside each build's namespace (the wide builds are compiled with other
// instruction sets, so each gets its own copy rather than one inline function for all).
#pragma once

// The largest draw counts as 0, so that a draw scaled by the table's size never reaches it.
inline uint32_t FoldedDraw(uint32_t draw) {
  return draw == 4294967295u ? 0u : draw;
}

// Cells i .. n - 1 (i a multiple of 32) and their words of sign bits, one cell at a time.
inline void DrawCellsTail(int32_t* out, uint32_t* edges, const uint32_t* draws, const int32_t* table, int32_t i,
                          int32_t n, int32_t shift) {
  for (; i < n; i += 32) {
    const int32_t end = n - i < 32 ? n : i + 32;
    uint32_t negative = 0;
    for (int32_t k = i; k < end; ++k) {
      out[k] = table[FoldedDraw(draws[k]) >> shift];
      negative |= (static_cast<uint32_t>(out[k]) >> 31) << (k - i);
    }
    edges[i / 32] = negative;
  }
}

// The slot of a draw by the bounds of the slot edges: bounds[e] the value above which a draw lies
// surely past edge e, bounds[count + e] the value above which it may (as signed numbers, the
// folded draw's top bit flipped, the order of the unsigned values). The count s of sure bounds
// below the draw, unless it lies above the next edge's possible bound too, then -1 - s, from
// which the edge's own steps go on: with the edges rising, as SlotByEdges counts them. With a
// few edges this is cheaper than a cell's read, which waits on a gather.
inline int32_t BoundedSlotOf(uint32_t draw, const int32_t* bounds, int32_t count) {
  const int32_t o = static_cast<int32_t>(FoldedDraw(draw) ^ 0x80000000u);
  int32_t sure = 0;
  for (int32_t e = 0; e < count; ++e) sure += static_cast<int32_t>(o > bounds[e]);
  return sure < count && o > bounds[count + sure] ? -1 - sure : sure;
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

// The smearing's generator, s = (s x a + c) mod 2^48, whose draws are bits 16 .. 47 of each
// state; its k steps at once are one step by a^k and c (1 + a + ... + a^(k-1)), modulo 2^64
// as the products wrap, of which the 48 bits kept are the same.
constexpr uint64_t kGeneratorFactor = 25214903917ull;
constexpr uint64_t kGeneratorTerm = 11ull;
constexpr uint64_t kGeneratorMask = (uint64_t{1} << 48) - 1;
constexpr uint64_t GeneratorFactorOf(int32_t k) {
  uint64_t a = 1;
  for (int32_t i = 0; i < k; ++i) a *= kGeneratorFactor;
  return a;
}
constexpr uint64_t GeneratorTermOf(int32_t k) {
  uint64_t c = 0;
  for (int32_t i = 0; i < k; ++i) c = c * kGeneratorFactor + kGeneratorTerm;
  return c;
}

// Draws i .. n - 1 one step at a time; the last state.
inline uint64_t GeneratorTail(uint32_t* out, uint64_t state, int32_t i, int32_t n) {
  for (; i < n; ++i) {
    state = (state * kGeneratorFactor + kGeneratorTerm) & kGeneratorMask;
    out[i] = static_cast<uint32_t>(state >> 16);
  }
  return state;
}

// Slots i .. n - 1 of draws made one step at a time, as GeneratorTail and WholeSlotOf make
// them; the last state.
inline uint64_t GeneratorSlotTail(int32_t* out, uint64_t state, int32_t i, int32_t n, int32_t top) {
  for (; i < n; ++i) {
    state = (state * kGeneratorFactor + kGeneratorTerm) & kGeneratorMask;
    out[i] = WholeSlotOf(static_cast<uint32_t>(state >> 16), top);
  }
  return state;
}

// Elements j .. n - 1 of the smearing's mixed reads, in the lanes' steps: the input times kept
// plus the drawn row's element times smeared, two float products and their sum.
inline void MixDrawnRowsTail(float* out, const float* in, const float* rows, int32_t stride, const int32_t* picked,
                             int32_t at, int32_t j, int32_t n, float kept, float smeared) {
  for (; j < n; ++j) out[at + j] = in[at + j] * kept + rows[picked[j] * stride + at + j] * smeared;
}

// The last m draws of MixGeneratedRows (fewer than eight, from a multiple of eight, i before
// them), one step at a time, their rows and mixed reads as the lanes form them; the last state.
inline uint64_t MixGeneratedRowsTail(float* out, const float* in, const float* rows, int32_t stride, uint64_t state,
                                     int32_t at, int32_t i, int32_t m, float kept, float smeared, const int32_t* bounds,
                                     int32_t boundCount, const int32_t* cells, int32_t shift, int32_t top,
                                     YSmearEdge edge, void* context) {
  uint32_t draws[8];
  int32_t picked[8];
  state = GeneratorTail(draws, state, 0, m);
  for (int32_t k = 0; k < m; ++k) {
    picked[k] = bounds != nullptr  ? BoundedSlotOf(draws[k], bounds, boundCount)
                : cells != nullptr ? cells[FoldedDraw(draws[k]) >> shift]
                                   : WholeSlotOf(draws[k], top);
    if (picked[k] < 0) picked[k] = edge(context, draws, k, m, picked[k]);
  }
  MixDrawnRowsTail(out, in, rows, stride, picked, at + i, 0, m, kept, smeared);
  return state;
}
