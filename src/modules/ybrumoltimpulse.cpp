/*
 * Turns a WAV file into one float vector per channel and, as a separate step, stretches or shrinks
 * those vectors to another rate. Reading walks the RIFF chunks in order, keeps the last format
 * chunk seen before the samples, and returns at the first data chunk. Refusals leave as a
 * YException, whose text names the path while reading. Resampling works in place on what reading
 * returned and relies on its channels having equal lengths.
 */
#include "modules/ybrumoltimpulse.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ymemorybuffer.h"

namespace {

[[noreturn]] void Fail(const char* message, const YString& path) {
  throw YException(YString("ReadImpulseResponse"), YFormatter(YString::ConstructFromAscii(message)).Arg(path).GetText(), 0);
}

std::string Utf8(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size));
  bytes.Free();
  return out;
}

// Each byte is widened before its shift, so a top byte of 0x80 or more cannot overflow a signed
// int. Bytes 44 AC 00 00 give 0xAC44, or 44100.
uint32_t Le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

YImpulseResponse ReadImpulseResponse(const YString& path) {
  const std::string name = Utf8(path);
  const size_t dot = name.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != "wav") Fail("Unknown audio format {0}.", path);
  std::ifstream file(name, std::ios::binary);
  if (!file) Fail("Could not open the impulse response {0}.", path);
  unsigned char header[12];
  if (!file.read(reinterpret_cast<char*>(header), 12) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0) {
    Fail("The impulse response {0} is not a WAV file.", path);
  }
  int32_t format = 0;
  int32_t channels = 0;
  int32_t bits = 0;
  double rate = 0;
  bool haveFormat = false;
  while (true) {
    unsigned char chunk[8];
    if (!file.read(reinterpret_cast<char*>(chunk), 8)) Fail("The impulse response {0} has no sample data.", path);
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > 1024) Fail("The impulse response {0} has a malformed format chunk.", path);
      unsigned char fmt[1024];
      if (!file.read(reinterpret_cast<char*>(fmt), size)) Fail("The impulse response {0} is cut short.", path);
      format = Le16(fmt);
      channels = Le16(fmt + 2);
      rate = Le32(fmt + 4);
      bits = Le16(fmt + 14);
      // An extensible header holds the real format code in the first two bytes of its sub-format,
      // at offset 24, so the chunk must reach 26 bytes for them to have been read.
      if (format == 0xFFFE && size >= 26) format = Le16(fmt + 24);
      haveFormat = true;
      if ((size & 1) != 0) file.ignore(1);
      continue;
    }
    if (std::memcmp(chunk, "data", 4) != 0) {
      // Chunks are padded to an even length. The sum is made in the wider type, so a size of
      // 0xFFFFFFFF does not wrap to 0; skipping past the end makes the next header read fail,
      // which ends the loop.
      file.ignore(static_cast<std::streamsize>(size) + (size & 1));
      continue;
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floats = format == 3 && (bits == 32 || bits == 64);
    // This must precede the division below: it guarantees at least one channel and one byte per
    // sample, hence a nonzero frame size.
    if (!haveFormat || channels < 1 || channels > 64 || !(rate >= 1 && rate <= 1536000) || !(pcm || floats)) {
      Fail("The impulse response {0} has a sample format that is not supported.", path);
    }
    const int32_t frameBytes = channels * (bits / 8);
    const uint64_t frames = size / static_cast<uint32_t>(frameBytes);
    // Tested on the declared size before anything is reserved. At 48000 Hz, 1440000 frames pass
    // and one more is refused.
    if (static_cast<double>(frames) > YImpulseResponse::kMaxSeconds * rate) {
      Fail("The impulse response {0} is longer than 30 seconds.", path);
    }
    std::vector<unsigned char> data(static_cast<size_t>(frames) * static_cast<size_t>(frameBytes));
    file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file that ends early is accepted with the whole frames it holds: 20 bytes of 6-byte frames
    // give 3.
    const size_t got = static_cast<size_t>(file.gcount()) / static_cast<size_t>(frameBytes);
    YImpulseResponse response;
    response.sampleRate = rate;
    response.channels.assign(static_cast<size_t>(channels), std::vector<float>(got));
    const int32_t width = bits / 8;
    for (size_t i = 0; i < got; ++i) {
      for (int32_t c = 0; c < channels; ++c) {
        const unsigned char* p = data.data() + i * static_cast<size_t>(frameBytes) + static_cast<size_t>(c * width);
        double v = 0;
        if (floats && bits == 32) {
          float f;
          std::memcpy(&f, p, 4);
          v = f;
        } else if (floats) {
          std::memcpy(&v, p, 8);
        } else if (bits == 8) {
          v = (p[0] - 128) / 128.0;
        } else if (bits == 16) {
          v = static_cast<int16_t>(Le16(p)) / 32768.0;
        } else if (bits == 24) {
          // The three bytes fill the top of the word, so the shift back down extends the sign: 00
          // 00 80 becomes -8388608, then -1.0.
          const int32_t s = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24)) >> 8;
          v = s / 8388608.0;
        } else {
          v = static_cast<int32_t>(Le32(p)) / 2147483648.0;
        }
        // A sample that is not a number would make the whole convolution silent or endless.
        response.channels[static_cast<size_t>(c)][i] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
      }
    }
    return response;
  }
}

void ResampleImpulse(YImpulseResponse& response, double rate) {
  // The negated comparison also turns away a NaN rate. An early return leaves sampleRate as it
  // was.
  if (!(rate > 0) || std::nearbyint(rate) == std::nearbyint(response.sampleRate) || response.GetLength() == 0) {
    return;
  }
  const int32_t length = response.GetLength();
  const double ratio = response.sampleRate / rate;
  // Counts the output positions that fall within the input: 5 samples from 48000 to 96000 Hz have
  // a ratio of 0.5 and give 4 / 0.5 + 1 = 9.
  const double newLength = std::floor((length - 1) / ratio) + 1;
  if (newLength > YImpulseResponse::kMaxSeconds * rate) {
    throw YException(YString("ResampleImpulse"), YString("The resampled impulse response is longer than 30 seconds."), 0);
  }
  const size_t n = static_cast<size_t>(newLength);
  for (std::vector<float>& channel : response.channels) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
      const double position = i * ratio;
      const size_t k = static_cast<size_t>(position);
      const double f = position - static_cast<double>(k);
      const double a = channel[k];
      // The last input sample has no right neighbour, so it is held.
      const double b = k + 1 < channel.size() ? channel[k + 1] : a;
      out[i] = static_cast<float>(a + f * (b - a));
    }
    channel.swap(out);
  }
  response.sampleRate = rate;
}
