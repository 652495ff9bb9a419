// ombrivox-sampleinfo FILE [--wav OUT] [--flac OUT]
//
// Loads FILE with the framework's sample loader (YSamples::LoadFile) and prints what it read:
// the channel count, the rate, the frame count and length, the source's sample format, each
// channel's peak and, for WAV files, the other chunks. --wav writes the samples as a 32-bit
// float WAV file, --flac as FLAC through the loader's own writer. Exits with 1 and the
// loader's message when the file cannot be read, with 2 for bad arguments.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/yexception.h"
#include "generator/audio/ysamples.h"
#include "io/ycodec.h"
#include "io/yfilestream.h"

namespace {

YString FromUtf8(const std::string& text) {
  return YCodec::GetUtf8()->Decode(text.data(), static_cast<int64_t>(text.size()));
}

// The text is copied with its explicit length into a std::string before Free releases the buffer,
// so the result doesn't depend on the buffer's lifetime or on a terminating zero.
std::string ToUtf8(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size));
  bytes.Free();
  return out;
}

// Appends the low byte first, as RIFF requires, whatever the host's byte order: 16 becomes 10 00
// 00 00 in hex.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// The samples as they are, interleaved 32-bit floats in a WAV file.
void WriteWav(const YSamples& samples, const std::string& path) {
  const int32_t channels = samples.GetChannelCount();
  const int32_t frames = samples.GetFrameCount();
  // Both factors are widened first, so the product can't wrap in 32 bits before the limit below is
  // tested.
  const uint64_t bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * 4;
  // The limit keeps 36 + bytes within the 32-bit RIFF size field. It is tested before the output
  // is opened, so samples that are too long leave an existing file untouched.
  if (bytes > 0xFFFFFF00u) throw YException(YString(), YString("The samples are too long for a WAV file."), 0);
  const auto rate = static_cast<uint32_t>(std::nearbyint(samples.GetSampleRate()));
  std::string header = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's head make 36, plus the samples.
  Put32(header, static_cast<uint32_t>(36 + bytes));
  header += "WAVEfmt ";
  Put32(header, 16);
  // Format tag 3 means IEEE float; tag 1 would make readers take the same bits as integers.
  Put16(header, 3);
  Put16(header, static_cast<uint16_t>(channels));
  Put32(header, rate);
  // Bytes per second, then bytes per frame: 48000 Hz stereo gives 384000 and 8.
  Put32(header, rate * static_cast<uint32_t>(channels) * 4);
  Put16(header, static_cast<uint16_t>(channels * 4));
  Put16(header, 32);
  header += "data";
  Put32(header, static_cast<uint32_t>(bytes));
  YFileStream out(FromUtf8(path), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  out.Write(header.data(), static_cast<int64_t>(header.size()));
  std::string block;
  // Writes at most 4096 frames at a time, so memory use stays small: 10000 frames go out as 4096,
  // 4096 and 1808.
  for (int32_t first = 0; first < frames; first += 4096) {
    block.clear();
    for (int32_t k = first; k < std::min(frames, first + 4096); ++k) {
      for (int32_t c = 0; c < channels; ++c) block.append(reinterpret_cast<const char*>(samples.GetChannel(c) + k), 4);
    }
    out.Write(block.data(), static_cast<int64_t>(block.size()));
  }
  out.Close();
}

void WriteFlac(const YSamples& samples, const std::string& path) {
  YFileStream out(FromUtf8(path), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  samples.WriteFlac(out);
  out.Close();
}

void Print(const YSamples& s, const std::string& path) {
  const int32_t channels = s.GetChannelCount();
  std::printf("path: %s\n", path.c_str());
  std::printf("channels: %d\n", channels);
  std::printf("sample rate: %.10g\n", s.GetSampleRate());
  std::printf("frames: %d\n", s.GetFrameCount());
  std::printf("seconds: %.6f\n", s.GetFrameCount() / s.GetSampleRate());
  std::printf("source: %d-bit %s\n", s.GetSourceBits(), s.IsFloatingPointSource() ? "floating point" : "integer");
  std::printf("peak dBFS:");
  for (int32_t c = 0; c < channels; ++c) {
    // The peak is the largest magnitude, so negative swings count too. A peak of 0.5 prints as
    // -6.02, and a silent channel prints minus infinity without taking the logarithm of 0.
    float peak = 0;
    for (int32_t i = 0; i < s.GetFrameCount(); ++i) peak = std::max(peak, std::fabs(s.GetChannel(c)[i]));
    std::printf(c == 0 ? " %.2f" : ", %.2f", peak > 0 ? 20 * std::log10(peak) : -INFINITY);
  }
  std::printf("\n");
  const YSampleChunks* chunks = s.GetChunks();
  if (chunks != nullptr && !chunks->chunks.empty()) {
    std::printf("chunks:");
    for (const YSampleChunks::Chunk& chunk : chunks->chunks) {
      // The precision stops the output after four characters, so the id needs no terminating zero.
      std::printf(" %.4s(%d)", chunk.id, chunk.size);
    }
    std::printf("\n");
    if (chunks->hasSampler) {
      std::printf("sampler: unity note %u%s\n", static_cast<unsigned>(chunks->samplerHeader[12]),
                  chunks->hasLoop ? ", with a loop" : "");
    }
  }
}

int Usage() {
  std::fprintf(stderr, "usage: ombrivox-sampleinfo FILE [--wav OUT] [--flac OUT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, wav, flac;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option in last place has no value, falls through to the final branch and ends in the
    // usage text, as does a second file name. A repeated option keeps its last value.
    if ((arg == "--wav" || arg == "--flac") && i + 1 < argc) {
      (arg == "--wav" ? wav : flac) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      return Usage();
    } else if (file.empty() && !arg.empty() && arg[0] != '-') {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  try {
    YSamples samples;
    samples.LoadFile(FromUtf8(file));
    // The report comes before the exports, so it is still printed when writing fails. A YException
    // from the WAV export also skips the FLAC one.
    Print(samples, file);
    if (!wav.empty()) WriteWav(samples, wav);
    if (!flac.empty()) WriteFlac(samples, flac);
  } catch (const YException& e) {
    std::fprintf(stderr, "ombrivox-sampleinfo: %s\n", ToUtf8(e.message).c_str());
    return 1;
  }
  return 0;
}
