/*
 * Manages the memory of multichannel float buffers, converts raw PCM bytes into them, resamples
 * them and picks the reader for an audio file. Channel pointers live in two parallel vectors:
 * blocks_ holds what was allocated, data_ points at frame 0, and a flag tells whether the memory
 * is borrowed. Operations that replace the contents go through Clear, which also drops the chunk
 * records, so whoever wants to keep those moves them aside first. Loading goes from a file or
 * memory through Dispatch to one of the stream readers, and WAV chunks are collected after the
 * samples are in.
 */
#include "generator/audio/ysamples.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yintlimits.h"
#include "dsp/kernels/ykernels.h"
#include "generator/audio/ysamples_internal.h"
#include "io/yfilestream.h"
#include "io/ystream.h"
#include "ipp/memory.h"

namespace samplefiles {

// Prefixes the text and uses code 256, which sets broken file contents apart from the plain errors
// below with their code 0.
void ThrowContents(const char* text) {
  YString message = YString::ConstructFromAscii("Invalid file contents. ");
  message.Append(YString::ConstructFromAscii(text));
  throw YException(YString(), message, 256);
}

void ThrowPlain(const char* text) { throw YException(YString(), YString::ConstructFromAscii(text), 0); }

void ThrowPlain(const YString& text) { throw YException(YString(), text, 0); }

// A position beyond the stream's size counts as 0 bytes left, so a caller never gets a negative
// length.
int64_t RemainingBytes(YStream& stream) {
  const int64_t left = stream.GetSize() - stream.GetPosition();
  return left > 0 ? left : 0;
}

}  // namespace samplefiles

using samplefiles::ThrowPlain;

// ---- the buffer ----

YSamples::YSamples() = default;

YSamples::~YSamples() { Clear(); }

// A channel needs its frames plus four guard samples: 100 frames take 416 bytes, or 104 floats,
// with data[-1] the first of them and data[102] the last. The size is computed in 64 bits because
// frames * 4 exceeds int32 from 536870912 frames on. The slots in blocks_ and data_ must exist
// before the call. The frames themselves are left uninitialised.
void YSamples::AllocateChannel(int32_t c, int32_t frames) {
  const int64_t bytes = static_cast<int64_t>(frames) * 4 + 16;
  auto* block = static_cast<float*>(platform::IppMalloc(bytes));
  if (block == nullptr) ThrowPlain("Out of memory.");
  blocks_[static_cast<size_t>(c)] = block;
  float* data = block + 1;
  data_[static_cast<size_t>(c)] = data;
  data[-1] = data[frames] = data[frames + 1] = data[frames + 2] = 0.0f;
}

// The borrowed flag has to be tested before it is reset further down; otherwise memory of another
// owner would be freed. Since channels_ survives, SetSize can't rely on the channel count alone to
// tell whether memory is there; it is frames_ = 0 that makes the next non-empty request allocate.
void YSamples::Clear() {
  if (!IsBorrowed()) {
    for (size_t c = 0; c < data_.size(); ++c) {
      // The allocation starts one float before frame 0, so blocks_[c] is what must be freed;
      // data_[c] - 1 is the same address when no block was recorded.
      platform::IppFree(blocks_[c] != nullptr ? blocks_[c] : (data_[c] != nullptr ? data_[c] - 1 : nullptr));
    }
  }
  // Swapping with an empty vector releases the vector's own storage too, which clear() would keep.
  std::vector<float*>().swap(data_);
  std::vector<float*>().swap(blocks_);
  frames_ = 0;
  allocatedFrames_ = 0;
  flags_ = static_cast<uint8_t>(flags_ & ~kBorrowed);
  chunks_.reset();
}

void YSamples::SetSize(int32_t channels, int32_t frames) {
  // An unchanged size keeps the memory, its contents and even a borrowed state; a caller that
  // needs fresh memory calls Clear first, as Setup does.
  if (channels == channels_ && frames == frames_) return;
  Clear();
  channels = std::max(channels, 0);
  frames = std::max(frames, 0);
  frames_ = frames;
  // All slots start as null before the first allocation. If a later channel runs out of memory,
  // the blocks already obtained are recorded and Clear frees them.
  data_.assign(static_cast<size_t>(channels), nullptr);
  blocks_.assign(static_cast<size_t>(channels), nullptr);
  channels_ = channels;
  for (int32_t c = 0; c < channels; ++c) AllocateChannel(c, frames);
  allocatedFrames_ = frames;
}

void YSamples::Setup(int32_t channels, double sampleRate, int32_t frames, bool clear) {
  // Written as a negated comparison so that a NaN rate counts as different. Clear then sets
  // frames_ to 0, which makes SetSize allocate again even when just the rate changed.
  if (channels != channels_ || frames != frames_ || !(std::fabs(sampleRate - sampleRate_) < 1e-10)) {
    Clear();
    sampleRate_ = sampleRate;
    SetSize(channels, frames);
  }
  if (clear) {
    for (float* channel : data_) std::fill(channel, channel + frames_, 0.0f);
  }
}

// The pointer array is read during the call and needs one entry per channel. Both vectors are
// filled so that they stay parallel, but the borrowed flag keeps Clear from freeing either.
// Borrowed channels need not have guard samples around them, which is why RenderResampled treats
// them separately.
void YSamples::AttachChannels(float* const* pointers, int32_t channels, int32_t frames, int32_t offset) {
  Clear();
  channels_ = std::max(channels, 0);
  frames_ = allocatedFrames_ = std::max(frames, 0);
  flags_ |= kBorrowed;
  for (int32_t c = 0; c < channels_; ++c) {
    blocks_.push_back(pointers[c]);
    data_.push_back(pointers[c] + offset);
  }
}

// For borrowed channels: the pointers are dropped without freeing, so owned blocks would be lost
// here. Unlike Clear, it leaves the chunk records in place.
void YSamples::DetachChannels() {
  std::vector<float*>().swap(data_);
  std::vector<float*>().swap(blocks_);
  frames_ = 0;
  allocatedFrames_ = 0;
  flags_ = static_cast<uint8_t>(flags_ & ~kBorrowed);
}

// With a source of 100 frames, maxFrames 30 and firstFrame 20, the view covers source frames 20 to
// 49. The length is limited by the source's frame count, not by what remains after firstFrame, so
// the caller must subtract that itself. Clear runs before the source is read, so a buffer cannot
// be given itself as source. The source's bit depth and format flag are not taken over.
void YSamples::ShareFrom(const YSamples& source, int32_t maxFrames, int32_t firstFrame) {
  Clear();
  channels_ = source.channels_;
  sampleRate_ = source.sampleRate_;
  allocatedFrames_ = source.allocatedFrames_;
  FileName = source.FileName;
  frames_ = std::max(0, std::min(source.frames_, maxFrames));
  flags_ |= kBorrowed;
  for (size_t c = 0; c < source.data_.size(); ++c) {
    data_.push_back(source.data_[c] + firstFrame);
    blocks_.push_back(source.blocks_[c] + firstFrame);
  }
}

void YSamples::ApplyGain(float gain, int32_t firstFrame, int32_t lastFrame) {
  // Floats next to 1 differ from it by about 6e-8 or more, so this tolerance skips exactly a gain
  // of 1.
  if (frames_ <= 0 || std::fabs(gain - 1.0f) < 1e-10 || data_.empty()) return;
  const int32_t start = std::max(0, std::min(firstFrame, frames_ - 1));
  // Holding the end to the buffer lets a caller pass kMaxFrames to mean up to the last frame, as
  // Resample does.
  int32_t end = std::min(lastFrame, frames_ - 1);
  if (end < start) end = start;
  for (float* channel : data_) {
    for (int32_t i = start; i <= end; ++i) channel[i] *= gain;
  }
}

void YSamples::RequireFrames() const {
  if (!HasFrames()) ThrowPlain("Empty audio file.");
}

// ---- PCM conversion ----

namespace {

// Splits interleaved frames into channels. The stride covers the skipped extra values as well,
// while the inner loop reads the first `channels` values of a frame. The frame offset is computed
// in 64 bits because the byte position can pass the int32 range.
template <typename Convert>
void ConvertFrames(const uint8_t* in, int32_t frames, int32_t channels, int32_t stride, int32_t width,
                   float* const* out, int32_t start, Convert convert) {
  for (int32_t k = 0; k < frames; ++k) {
    const uint8_t* frame = in + static_cast<int64_t>(k) * stride;
    for (int32_t c = 0; c < channels; ++c) out[c][start + k] = convert(frame + c * width);
  }
}

}  // namespace

// With a positive startFrame nothing is resized: the buffer must already hold that many channels
// and room for startFrame plus the converted frames. The floatingPoint argument matters for 32 and
// 64 bits; the other widths are read as integers.
void YSamples::ConvertPcm(const void* bytes, int64_t byteCount, int32_t bitsPerSample, int32_t channels,
                          bool floatingPoint, int32_t extraChannels, int32_t startFrame) {
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32 &&
      bitsPerSample != 64) {
    ThrowPlain("Invalid source bitrate.");
  }
  const int32_t width = bitsPerSample / 8;
  const int64_t stride64 = static_cast<int64_t>(channels + extraChannels) * width;
  if (channels < 1 || extraChannels < 0 || stride64 <= 0 || stride64 > kInt32Max) {
    ThrowPlain("Invalid source bitrate.");
  }
  const auto stride = static_cast<int32_t>(stride64);
  // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo have a stride of 4 and give
  // 250 frames, leaving 3 bytes unread. A negative byte count gives 0 frames.
  const int32_t frames = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(byteCount, 0) / stride, kMaxFrames));
  if (startFrame <= 0) {
    startFrame = 0;
    SetSize(channels, frames);
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  // Fetched after SetSize, which may replace the pointer vector; an earlier pointer would dangle.
  float* const* out = data_.data();
  using samplefiles::Le16;
  using samplefiles::Le32;
  switch (bitsPerSample) {
    case 8:
      // The factor is 1/127: byte 0 gives -1, 127 gives 0 and 254 gives 1.
      ConvertFrames(in, frames, channels, stride, width, out, startFrame,
                    [](const uint8_t* p) { return static_cast<float>(p[0] - 127) * 0.007874016f; });
      break;
    case 16:
      // The factor is 1/32767, so 32767 gives 1 and -32768 falls slightly below -1. The cast to
      // int16_t restores the sign.
      ConvertFrames(in, frames, channels, stride, width, out, startFrame, [](const uint8_t* p) {
        return static_cast<float>(static_cast<int16_t>(Le16(p))) * 3.0518509e-05f;
      });
      break;
    case 24:
      ConvertFrames(in, frames, channels, stride, width, out, startFrame, [](const uint8_t* p) {
        // The three bytes go into the top of the word so that the shift back by 8 extends the
        // sign: FF FF FF becomes 0xFFFFFF00, or -256, and then -1.
        const int32_t v = static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24) >> 8;
        return static_cast<float>(v) * 1.1920930e-07f;
      });
      break;
    case 32:
      if (floatingPoint) {
        ConvertFrames(in, frames, channels, stride, width, out, startFrame, [](const uint8_t* p) {
          float v;
          // Copied bytewise since a sample need not be aligned in the input. Values beyond 1 and
          // NaN pass through unchanged.
          std::memcpy(&v, p, 4);
          return v;
        });
      } else {
        ConvertFrames(in, frames, channels, stride, width, out, startFrame, [](const uint8_t* p) {
          // Scaled in double because a 32-bit integer has more digits than a float can hold;
          // rounding to float then happens once, at the end.
          return static_cast<float>(static_cast<double>(static_cast<int32_t>(Le32(p))) * 4.656612875245797e-10);
        });
      }
      break;
    default:
      if (floatingPoint) {
        ConvertFrames(in, frames, channels, stride, width, out, startFrame, [](const uint8_t* p) {
          double v;
          std::memcpy(&v, p, 8);
          // Held before the narrowing, which a double beyond the float range would break; a
          // NaN stays what it is, as the format's clamp leaves it.
          return static_cast<float>(v > 100.0 ? 100.0 : (v < -100.0 ? -100.0 : v));
        });
      } else {
        ConvertFrames(in, frames, channels, stride, width, out, startFrame, [](const uint8_t* p) {
          int64_t v;
          std::memcpy(&v, p, 8);
          // The factor is 2 to the power -63, so the smallest integer gives exactly -1.
          return static_cast<float>(static_cast<double>(v) * 1.0842021724855044e-19);
        });
      }
      break;
  }
}

// ---- resampling ----

namespace {

constexpr int32_t kSincTaps = 18;
// 19 * 128 + 1 points. The largest index read is 127 + 128 * 18 = 2431, and interpolation also
// reads the one after it, 2432.
constexpr int32_t kSincTableSize = 2433;
constexpr double kSincCutoff = 0.8314723729548406;

// The windowed sinc, 128 points per sample out to 19 samples: a Kaiser window whose width and
// shape reproduce the reference response and keep every fractional position's tap sum at 1.
const double* SincTable() {
  // Built once on first use; C++ makes concurrent first callers wait for the initialisation.
  static const std::vector<double> table = [] {
    constexpr double kHalfWidth = 19.23431113;
    constexpr double kBeta = 10.08002738;
    // Sums the power series of the modified Bessel function of order zero, ending when a term no
    // longer changes the sum in double precision.
    auto besselI0 = [](double x) {
      double sum = 1, term = 1;
      for (int k = 1; k < 60; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17) break;
      }
      return sum;
    };
    std::vector<double> t(kSincTableSize);
    const double norm = besselI0(kBeta);
    for (int32_t d = 0; d < kSincTableSize; ++d) {
      const double x = d / 128.0;
      const double r = x / kHalfWidth;
      const double window = besselI0(kBeta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
      const double a = M_PI * kSincCutoff * x;
      // The limit value 1 stands in at the centre, where the quotient would be 0 / 0.
      const double sinc = d == 0 ? 1.0 : std::sin(a) / a;
      t[static_cast<size_t>(d)] = kSincCutoff * sinc * window;
    }
    return t;
  }();
  return table.data();
}

inline double TableAt(const double* t, int32_t index, double fraction) {
  return t[index] + (t[index + 1] - t[index]) * fraction;
}

// Produces m output frames by reading the input at multiples of ratio, in blocks of 1024. The work
// array holds 18 samples of history, the block and 19 samples of look-ahead, so the taps on both
// sides need no bounds test. Input before the first and after the last frame counts as zero.
void SincResample(const float* x, int32_t n, float* y, int32_t m, double ratio) {
  const double* T = SincTable();
  float block[kSincTaps + 1043];
  float* w = block + kSincTaps;
  std::fill(block, block + kSincTaps, 0.0f);
  double pos = 0;
  int32_t k = 0;
  for (int64_t j = 0; j < n && k < m; j += 1024) {
    const auto jj = static_cast<int32_t>(j);
    const int32_t b = std::min(1024, n - jj);
    const int32_t copy = std::min(1043, n - jj);
    std::copy(x + jj, x + jj + copy, w);
    std::fill(w + copy, w + 1043, 0.0f);
    // The position carries over between blocks. With a ratio above 1024 a block may yield no
    // output at all, and the loop just moves on.
    while (pos < static_cast<double>(j + b) && k < m) {
      const auto i = static_cast<int64_t>(pos);
      const double f = pos - static_cast<double>(i);
      // The table has 128 points per sample, so p is the distance to the sample at or before the
      // position and q the distance to the next one. For a fraction of 0.25 they are 32 and 96;
      // left taps step on from p, right taps from q.
      const double p = f * 128;
      const double q = 128 - p;
      const auto a = static_cast<int32_t>(p);
      const double fa = p - a;
      const auto c = static_cast<int32_t>(q);
      const double fc = q - c;
      const float* at = w + (i - j);
      double s = TableAt(T, a, fa) * at[0];
      for (int32_t t = 1; t <= kSincTaps; ++t) {
        s += TableAt(T, a + 128 * t, fa) * at[-t] + TableAt(T, c + 128 * (t - 1), fc) * at[t];
      }
      // Narrowing a double outside the float range is undefined, so the sum is held to that range
      // first.
      y[k++] = static_cast<float>(std::clamp(s, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
      pos += ratio;
    }
    // The last 18 samples of the block, 1006 to 1023, become the history in front of the next one.
    std::copy(w + 1006, w + 1024, block);
  }
  // Accumulated rounding can bring the position to the input's end before m frames are written;
  // the rest must not stay uninitialised.
  std::fill(y + k, y + m, 0.0f);
}

// The four-point Catmull-Rom reading that the cubic kernel does, in single precision; the
// neighbours outside the channel are its zero guards.
inline float Cubic(const float* x, int32_t n, int64_t i, float t) {
  // The curve passes through the samples: t = 0 gives x0 and t = 1 gives x1. For neighbours 0, 0,
  // 1, 1 and t = 0.5 the terms are 0.25 + 0.375 - 0.125 = 0.5.
  auto at = [&](int64_t k) { return k >= 0 && k < n ? x[k] : 0.0f; };
  const float xm = at(i - 1), x0 = at(i), x1 = at(i + 1), x2 = at(i + 2);
  return x0 + t * (x1 - xm) / 2 + t * t * (xm - 2.5f * x0 + 2 * x1 - x2 / 2) +
         t * t * t * ((x2 - xm) / 2 + 1.5f * (x0 - x1));
}

}  // namespace

double YSamples::RenderResampled(YSamples& destination, int32_t offset, int32_t count, const YSamples& source,
                                 double start, double step, float gain) {
  // Long requests run in pieces of 1024 frames, with the returned position starting the next
  // piece, so the phase continues across them. start and step must not be negative, as they are
  // converted to unsigned fixed point, and the destination must have room for offset + count
  // frames.
  while (count > 1024) {
    start = RenderResampled(destination, offset, 1024, source, start, step, gain);
    offset += 1024;
    count -= 1024;
  }
  if (count <= 0) return start;
  const int32_t frames = source.frames_;
  // The number of steps that fit before the last source frame. Stretching 100 frames over 200 uses
  // step 0.5 and gives 99 / 0.5 = 198, so the last two output frames are zero.
  const double reach = (static_cast<double>(static_cast<float>(frames)) - 1 - start) * (1 / step);
  const int32_t L = std::max(0, static_cast<int32_t>(std::min<double>(count, std::max(0.0, std::trunc(reach)))));
  const auto channels = static_cast<int32_t>(std::min(destination.data_.size(), source.data_.size()));
  // Positions are 32.32 fixed point: the upper half is the frame index, the lower half the
  // fraction. Adding the increment is therefore exact and does not drift.
  const auto position0 = static_cast<uint64_t>(start * 4294967296.0);
  const auto increment = static_cast<uint64_t>(step * 4294967296.0);
  const uint64_t last = frames >= 2 ? static_cast<uint64_t>(frames - 2) << 32 : 0;
  // An owned source has its guard samples, which the kernel reads one before and two after a
  // position; a borrowed one is read with explicit bounds.
  if (!source.IsBorrowed() && frames >= 2) {
    for (int32_t c = 0; c < channels; ++c) {
      float* out = destination.data_[static_cast<size_t>(c)] + offset;
      YVectorKernels::ResampleCubic(out, L, source.data_[static_cast<size_t>(c)], frames - 2, start, step);
      if (gain != 1.0f) {
        for (int32_t k = 0; k < L; ++k) out[k] *= gain;
      }
      std::fill(out + L, out + count, 0.0f);
    }
    return start + step * L;
  }
  for (int32_t c = 0; c < channels; ++c) {
    const float* x = source.data_[static_cast<size_t>(c)];
    float* out = destination.data_[static_cast<size_t>(c)] + offset;
    uint64_t position = position0;
    int32_t k = 0;
    // Stops as soon as the next position would pass frame frames - 2; the remainder is filled with
    // zeros below.
    for (; k < L && frames >= 2 && position + increment <= last; ++k, position += increment) {
      const float t = static_cast<float>(static_cast<double>(position & 0xffffffffu) * (1.0 / 4294967296.0));
      out[k] = Cubic(x, frames, static_cast<int64_t>(position >> 32), t) * gain;
    }
    std::fill(out + k, out + count, 0.0f);
  }
  return start + step * L;
}

// The result is built in a temporary, so a failed allocation leaves this buffer as it was. A
// borrowed buffer becomes an owner here, and the memory it viewed is not modified.
void YSamples::Resample(int32_t newFrames, bool highQuality, bool scale) {
  newFrames = std::max(newFrames, 0);
  if (newFrames == frames_) return;
  if (newFrames == 0 || data_.empty()) {
    // Clear would discard the chunk records, which should outlive a change of length.
    std::unique_ptr<YSampleChunks> chunks = std::move(chunks_);
    Clear();
    chunks_ = std::move(chunks);
    return;
  }
  const double ratio = newFrames > 0 ? static_cast<double>(frames_) / newFrames : 0.0;
  const float gain = scale ? static_cast<float>(ratio) : 1.0f;
  YSamples temporary;
  temporary.channels_ = channels_;
  temporary.sampleRate_ = sampleRate_;
  temporary.SetSize(channels_, newFrames);
  if (highQuality) {
    for (int32_t c = 0; c < channels_; ++c) {
      SincResample(data_[static_cast<size_t>(c)], frames_, temporary.data_[static_cast<size_t>(c)], newFrames, ratio);
    }
    if (scale) temporary.ApplyGain(gain, 0, kMaxFrames);
  } else {
    RenderResampled(temporary, 0, newFrames, *this, 0.0, ratio, gain);
  }
  // The buffer takes the temporary's memory over in one step, so nobody sees half a result.
  std::unique_ptr<YSampleChunks> chunks = std::move(chunks_);
  // Frees or forgets the old channels and resets the borrowed flag, which must happen before the
  // owned pointers are swapped in. The temporary is left with empty vectors, so its destructor
  // frees nothing.
  Clear();
  chunks_ = std::move(chunks);
  data_.swap(temporary.data_);
  blocks_.swap(temporary.blocks_);
  frames_ = allocatedFrames_ = newFrames;
  temporary.frames_ = temporary.allocatedFrames_ = 0;
}

void YSamples::ChangeSampleRate(double newRate, bool highQuality, bool scale) {
  // A change below the rounding, such as 44100 to 44100.2, does nothing and leaves the stored rate
  // alone.
  if (std::nearbyint(newRate) == std::nearbyint(sampleRate_)) return;
  if (frames_ <= 0) return;
  // A rate that is no positive number has no length to convert to.
  if (!(newRate > 0) || !std::isfinite(newRate) || !(sampleRate_ > 0) || !std::isfinite(sampleRate_)) return;
  // Going from 48000 to 44100, 1000 frames give 918.75 and so 918. Resample derives its step from
  // the two frame counts, not from the rates, so the whole content still fits the new length.
  const double frames = std::trunc(static_cast<double>(frames_) * newRate / sampleRate_);
  if (frames > kMaxFrames) ThrowPlain("Out of memory.");
  Resample(static_cast<int32_t>(frames), highQuality, scale);
  // Set last, so that an exception from Resample leaves rate and frames matching.
  sampleRate_ = newRate;
}

// ---- loading ----

namespace {

// Returns the part after the last dot of the file name, without the dot. Dots in directory names
// don't count: `a.b\c` has no extension. Forward slashes are looked for when the path has no
// backslash.
YString ExtensionOf(const YString& path) {
  int32_t start = 0;
  for (int32_t i = path.GetLength() - 1; i >= 0; --i) {
    if (path.GetAt(i) == u'\\') {
      start = i + 1;
      break;
    }
  }
  if (start == 0) {
    for (int32_t i = path.GetLength() - 1; i >= 0; --i) {
      if (path.GetAt(i) == u'/') {
        start = i + 1;
        break;
      }
    }
  }
  for (int32_t i = path.GetLength() - 1; i >= start; --i) {
    if (path.GetAt(i) == u'.') return path.Mid(i + 1, path.GetLength() - i - 1);
  }
  return YString();
}

// The extension folded to ASCII lower case; other units become '?'.
std::string Folded(const YString& extension) {
  std::string out;
  for (int32_t i = 0; i < extension.GetLength(); ++i) {
    const char16_t c = extension.GetAt(i);
    out.push_back(c < 128 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?');
  }
  return out;
}

enum class Reader { kWav, kAiff, kYaf, kFlac, kMp3 };

using StreamMaker = std::function<std::unique_ptr<YStream>()>;

// Opens a new stream for the attempt, so the position left by a failed reader cannot affect the
// next one. The frame limit applies to FLAC.
void RunReader(YSamples& samples, Reader reader, const StreamMaker& open, int32_t maxFrames) {
  std::unique_ptr<YStream> stream = open();
  switch (reader) {
    case Reader::kWav:
      samples.ReadWav(*stream);
      break;
    case Reader::kAiff:
      samples.ReadAiff(*stream);
      break;
    case Reader::kYaf:
      samples.ReadYaf(*stream);
      break;
    case Reader::kFlac:
      samples.ReadFlac(*stream, maxFrames);
      break;
    case Reader::kMp3:
      samples.ReadMp3(*stream);
      break;
  }
}

}  // namespace

namespace samplefiles {

// The chunk walk after a WAV read: it never fails the load.
void CollectChunks(std::unique_ptr<YSampleChunks>& chunks, YStream& stream) {
  GuardedRun("Load custom chunks", [&] {
    // The sample reader has moved the stream on, while the chunk walk begins at the RIFF header.
    stream.Seek(0, kSeekFromStart);
    chunks = std::make_unique<YSampleChunks>();
    chunks->Load(stream);
  });
}

}  // namespace samplefiles

namespace {

// A known extension commits to its reader, whose exception reaches the caller. For an unknown one,
// the readers are tried in turn and a YException means on to the next. The chunks argument is the
// buffer's own record, passed in because it is private.
void Dispatch(YSamples& samples, const YString& path, const YString& extension, const StreamMaker& open,
              std::unique_ptr<YSampleChunks>& chunks) {
  const std::string ext = Folded(extension);
  auto wav = [&] {
    std::unique_ptr<YStream> stream = open();
    samples.ReadWav(*stream);
    // Has to follow ReadWav, which starts by clearing the buffer and with it any chunks.
    samplefiles::CollectChunks(chunks, *stream);
  };
  Reader known;
  bool isKnown = true;
  if (ext == "wav") {
    wav();
    return;
  }
  // A prefix test, so aif, aiff and aifc all match.
  if (ext.size() >= 3 && ext.compare(0, 3, "aif") == 0) {
    known = Reader::kAiff;
  } else if (ext == "yaf") {
    known = Reader::kYaf;
  } else if (ext == "flac") {
    known = Reader::kFlac;
  } else if (ext == "mp3") {
    known = Reader::kMp3;
  } else {
    isKnown = false;
    known = Reader::kWav;
  }
  if (isKnown) {
    RunReader(samples, known, open, YSamples::kMaxFrames);
    return;
  }
  try {
    wav();
    return;
  } catch (const YException&) {
  }
  for (Reader reader : {Reader::kAiff, Reader::kYaf, Reader::kFlac}) {
    try {
      RunReader(samples, reader, open, YSamples::kMaxFrames);
      return;
    } catch (const YException&) {
    }
  }
  // MP3 is tried for these two extensions alone, and must deliver frames to count as a success.
  if (ext == "mpg" || ext == "mpeg") {
    try {
      RunReader(samples, Reader::kMp3, open, YSamples::kMaxFrames);
      if (samples.HasFrames()) return;
    } catch (const YException&) {
    }
  }
  // Removes whatever the last failed reader left behind before the error is reported.
  samples.Clear();
  ThrowPlain(YFormatter(YString::ConstructFromAscii("Unknown audio format {0}.")).Arg(path).GetText());
}

}  // namespace

void YSamples::LoadFile(const YString& path) {
  const StreamMaker open = [&path] { return std::make_unique<YFileStream>(path, YFileStream::kOpenRead); };
  Dispatch(*this, path, ExtensionOf(path), open, chunks_);
  // A file without a frame is no sample, whatever reader took it.
  RequireFrames();
}

// Every attempt attaches a new stream to the same bytes. The made-up name appears in the error
// message for an unknown format.
void YSamples::LoadMemory(const void* bytes, int64_t count, const YString& extension) {
  const StreamMaker open = [bytes, count] {
    auto stream = std::make_unique<YMemoryStream>();
    stream->Attach(bytes, count);
    return stream;
  };
  YString name = YString::ConstructFromAscii("memory.");
  name.Append(extension);
  Dispatch(*this, name, extension, open, chunks_);
  RequireFrames();
}

// One stream serves both passes. Unlike LoadFile, the loaders from here on do not call
// RequireFrames.
void YSamples::LoadWavFile(const YString& path) {
  YFileStream stream(path, YFileStream::kOpenRead);
  ReadWav(stream);
  samplefiles::CollectChunks(chunks_, stream);
}

void YSamples::LoadAiffFile(const YString& path) {
  YFileStream stream(path, YFileStream::kOpenRead);
  ReadAiff(stream);
}

void YSamples::LoadYafFile(const YString& path) {
  YFileStream stream(path, YFileStream::kOpenRead);
  ReadYaf(stream);
}

// Takes the frame limit from the caller, where Dispatch passes kMaxFrames.
void YSamples::LoadFlacFile(const YString& path, int32_t maxFrames) {
  YFileStream stream(path, YFileStream::kOpenRead);
  ReadFlac(stream, maxFrames);
}

void YSamples::LoadMp3File(const YString& path) {
  YFileStream stream(path, YFileStream::kOpenRead);
  ReadMp3(stream);
}
