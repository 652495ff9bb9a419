#pragma once
// What a module's block tells the core's clip after it, in YAudioPluginBase::clippedPeakChannels
// (which the core sets to the channels it clipped, once it has): a block whose outputs are
// already as the clip would leave them spares the core that pass.
#include <cstdint>
#include <limits>

namespace yclipmarks {

// Set by the block driver while a block runs that the core clips straight after it, nothing in
// between (the plain block: no oversampling, channel conversion, audition, output stage or
// bypass mix). Only then may a module clip outputs itself where that costs less, and mark them;
// a block without it (a state record's, an oversampled one) leaves its outputs unclipped.
constexpr int32_t kClipFollows = std::numeric_limits<int32_t>::max();

// The mark of a block whose every bus holds the channels the core clips as the clip leaves them
// (the mark -channels stands for the first bus only), the first bus's peak in clippedOutputPeak
// (NaN: not measured, where no meter reads it). Apart from every count of channels.
constexpr int32_t kEveryBusClipped = std::numeric_limits<int32_t>::min();

}  // namespace yclipmarks
