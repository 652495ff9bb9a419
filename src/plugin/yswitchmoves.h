#pragma once
// The count of switch moves, process-wide. Every store of a switch's or an on/off parameter's
// state (YBinaryParameter) counts it on after the store, and so does every binding of one to
// another variable: a reader on the audio thread that finds the count where it was when it last
// read some states knows that none of them has moved since. The modular host's row of modes
// reads its processors' Enabled switches so on every block, and looks at them again only after
// a move. Stores are rare (a click, an automation step, a load), so the one counter is shared.
#include <atomic>
#include <cstdint>

namespace yswitchmoves {

inline std::atomic<uint32_t> count{0};

// Before the states are read: a move stored after this load leaves the count changed.
inline uint32_t Current() { return count.load(std::memory_order_acquire); }
// After the state is stored: a reader that finds the new count finds the new state.
inline void Note() { count.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace yswitchmoves
