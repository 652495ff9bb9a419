// The AIFF and AIFF-C reader and the reader of the framework's own YAF1 sample files.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "generator/audio/ysamples.h"
#include "generator/audio/ysamples_internal.h"
#include "io/ystream.h"

using samplefiles::Be16;
using samplefiles::Be32;
using samplefiles::Le32;
using samplefiles::ThrowContents;
using samplefiles::ThrowPlain;

namespace {

// Read reports how many bytes it delivered, so a short read counts as a failure here and callers
// can use the buffer without checking it.
void ReadOrThrow(YStream& stream, void* into, int64_t count) {
  if (stream.Read(into, count) != count) ThrowStreamReadError();
}

// The 80-bit IEEE 754 extended number of an AIFF sample rate.
double ExtendedToDouble(const uint8_t* b) {
  // The top bit of the first byte is the sign and waits for the return. For 44100 the bytes begin
  // 40 0E AC 44, so the exponent is 0x400E = 16398.
  const int32_t exponent = (b[0] & 0x7F) << 8 | b[1];
  const uint32_t high = Be32(b + 2);
  const uint32_t low = Be32(b + 6);
  double value;
  if (exponent == 0 && high == 0 && low == 0) {
    value = 0;
  } else if (exponent == 0x7FFF) {
    // Infinity and NaN both come out as an infinite value, which the range check on the rate in
    // ReadAiff turns away.
    value = HUGE_VAL;
  } else {
    // The mantissa is a 64-bit integer with its leading 1 stored, and the exponent is biased by
    // 16383, so the high word weighs 2^(exponent - 16383 - 31) and the low word 2^32 less. For
    // 44100, 0xAC440000 times 2^(16398 - 16414) is 0xAC44 = 44100.
    value = std::ldexp(static_cast<double>(high), exponent - 16414) + std::ldexp(static_cast<double>(low), exponent - 16446);
  }
  return (b[0] & 0x80) != 0 ? -value : value;
}

}  // namespace

// Walks the chunks up to SSND, taking the format from COMM on the way, then reads the sample bytes
// in one piece. COMM has to come before SSND, because the walk ends there.
void YSamples::ReadAiff(YStream& stream) {
  Clear();
  uint8_t form[12];
  if (stream.Read(form, 4) != 4 || std::memcmp(form, "FORM", 4) != 0) {
    ThrowContents("The stream is not an AIFF standard file.");
  }
  ReadOrThrow(stream, form + 4, 8);
  const bool aifc = std::memcmp(form + 8, "AIFC", 4) == 0;
  if (!aifc && std::memcmp(form + 8, "AIFF", 4) != 0) ThrowContents("The stream is not an AIFF standard file.");
  // AIFF samples are big-endian unless the codec says otherwise.
  bool swap = true;
  bool haveCommon = false;
  bool floatingPoint = false;
  int32_t channels = 0;
  int32_t bits = 0;
  uint32_t size = 0;
  for (;;) {
    uint8_t chunk[8];
    // The loop has no other end than SSND or an exception: a file without sound data runs out of
    // bytes here or after a skip.
    ReadOrThrow(stream, chunk, 8);
    size = Be32(chunk + 4);
    if (std::memcmp(chunk, "SSND", 4) == 0) break;
    // Sizes are unsigned and never step back, so every chunk moves the walk forward.
    if (std::memcmp(chunk, "COMM", 4) != 0) {
      // Chunk bodies are padded to an even length that the size leaves out: a size of 5 skips 6
      // bytes.
      stream.Seek(static_cast<int64_t>(size) + (size & 1), kSeekFromPosition);
      if (stream.IsEnd()) ThrowStreamReadError();
      continue;
    }
    if (size < 18) ThrowContents("The common chunk is too short.");
    uint8_t common[22] = {};
    // These 18 bytes are the channels (2), the frame count (4), the sample size (2) and the rate
    // (10). The frame count is passed over; the length follows from the sound data itself.
    ReadOrThrow(stream, common, 18);
    channels = Be16(common);
    bits = Be16(common + 6);
    sourceBits_ = bits;
    SetFloatingPointSource(false);
    const double rate = ExtendedToDouble(common + 8);
    if (!(rate >= 1) || !(rate < double{kInt32Max})) ThrowContents("Invalid sample rate.");
    sampleRate_ = std::nearbyint(rate);
    int64_t rest = static_cast<int64_t>(size) - 18;
    if (rest >= 4) {
      ReadOrThrow(stream, common + 18, 4);
      // Plain AIFF gives these four bytes no meaning, but they have been read, so they must come
      // off the skip below in either case.
      rest -= 4;
      // Only little-endian PCM and IEEE floats are read; another codec has no conversion.
      if (aifc) {
        if (std::memcmp(common + 18, "sowt", 4) == 0) {
          swap = false;
        } else if (std::memcmp(common + 18, "fl32", 4) == 0 || std::memcmp(common + 18, "FL32", 4) == 0 ||
                   std::memcmp(common + 18, "fl64", 4) == 0 || std::memcmp(common + 18, "FL64", 4) == 0) {
          // The byte swap stays on, since these floats are stored big-endian.
          floatingPoint = true;
        } else if (std::memcmp(common + 18, "NONE", 4) != 0 && std::memcmp(common + 18, "twos", 4) != 0) {
          ThrowContents("The AIFF compression type is not supported.");
        }
      }
    }
    stream.Seek(rest + (size & 1), kSeekFromPosition);
    haveCommon = true;
  }
  if (!haveCommon || channels < 1) ThrowContents("No common chunk found.");
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) ThrowPlain("Invalid source bitrate.");
  uint8_t offsets[8];
  ReadOrThrow(stream, offsets, 8);
  const uint32_t offset = Be32(offsets);
  // The size counts the offset and block size fields just read, hence the 8. Testing size < 8
  // first keeps the unsigned subtraction from wrapping.
  if (size < 8 || offset > size - 8) ThrowContents("Could not load AIFF samples.");
  stream.Seek(offset, kSeekFromPosition);
  const int64_t dataBytes = static_cast<int64_t>(size) - offset - 8;
  // Checked before the vector is made, so that a false size cannot ask for more memory than the
  // file has bytes.
  if (dataBytes > samplefiles::RemainingBytes(stream) || dataBytes > kInt32Max) {
    ThrowContents("Could not load AIFF samples.");
  }
  std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
  if (stream.Read(data.data(), dataBytes) != dataBytes) ThrowContents("Could not load AIFF samples.");
  const int32_t width = bits / 8;
  if (swap) {
    // Turns each whole sample into the little-endian order that ConvertPcm also gets from WAV
    // files: 12 34 56 becomes 56 34 12. A partial sample at the end is left alone.
    for (size_t i = 0; i + static_cast<size_t>(width) <= data.size(); i += static_cast<size_t>(width)) {
      std::reverse(data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i) + width);
    }
  }
  if (bits == 8) {
    // AIFF keeps 8-bit points signed, with 0 as zero, where WAV data are unsigned around 127:
    // the same scale, without the shift.
    const auto frames = static_cast<int32_t>(dataBytes / channels);
    // The frame count was rounded down, so an incomplete last frame is dropped: 7 bytes of stereo
    // make 3 frames.
    SetSize(channels, frames);
    for (int32_t k = 0; k < frames; ++k) {
      for (int32_t c = 0; c < channels; ++c) {
        GetChannel(c)[k] = static_cast<float>(static_cast<int8_t>(data[static_cast<size_t>(k) * channels + c])) * 0.007874016f;
      }
    }
    return;
  }
  ConvertPcm(data.data(), dataBytes, bits, channels, floatingPoint, 0, 0);
}

// The 60-byte header is followed by little-endian 32-bit integers, one whole channel after another
// and not interleaved.
void YSamples::ReadYaf(YStream& stream) {
  Clear();
  uint8_t header[60];
  if (stream.Read(header, 60) != 60) ThrowContents("No YAF header found.");
  const auto rate = static_cast<int32_t>(Le32(header + 36));
  const auto channels = static_cast<int32_t>(Le32(header + 40));
  const auto frames = static_cast<int32_t>(Le32(header + 44));
  float scale;
  std::memcpy(&scale, header + 48, 4);
  // Fields above 2147483647 became negative in the casts and fail here too. A scale that is not
  // finite could make NaN samples, which the clamp below would let through.
  if (std::memcmp(header, "YAF1", 4) != 0 || channels <= 0 || frames <= 0 || rate <= 0 || !std::isfinite(scale)) {
    ThrowContents("Invalid YAF header.");
  }
  // The header's sizes are taken only when the file holds that many samples.
  if (static_cast<int64_t>(channels) * frames > samplefiles::RemainingBytes(stream) / 4) {
    ThrowContents("Could not load samples.");
  }
  sampleRate_ = rate;
  scale_ = scale;
  sourceBits_ = 32;
  SetSize(channels, frames);
  // The constant is 1 / 2147483647, so the largest integer comes out as the scale itself: with a
  // scale of 2, 2147483647 gives 2.0.
  const double factor = static_cast<double>(scale) * 4.656612875245797e-10;
  std::vector<uint8_t> block(static_cast<size_t>(frames) * 4);
  for (int32_t c = 0; c < channels; ++c) {
    if (stream.Read(block.data(), static_cast<int64_t>(block.size())) != static_cast<int64_t>(block.size())) {
      ThrowContents("Could not load samples.");
    }
    float* out = GetChannel(c);
    for (int32_t i = 0; i < frames; ++i) {
      // The largest integers times a scale near the float limit land just beyond it.
      const double v = static_cast<int32_t>(Le32(block.data() + 4 * static_cast<size_t>(i))) * factor;
      out[i] = static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    }
  }
}
