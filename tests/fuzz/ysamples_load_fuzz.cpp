// libFuzzer target for the audio file readers over bytes in memory. The first byte chooses
// the extension the bytes are read under (each known one, and one that makes LoadFile try
// every reader), the rest is the file. A load either throws a YException or gives a buffer
// with frames, channels and a positive rate; such a buffer, when FLAC can hold it, writes as
// FLAC and reads back with the same shape.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/ysamples_load && cp tests/fuzz/corpus/ysamples_load/* /tmp/ysamples_load/
//   build/fuzz/tests/fuzz/ysamples_load_fuzz -max_total_time=600 -timeout=10 /tmp/ysamples_load
#include <cstdint>

#include "fuzz_util.h"
#include "generator/audio/ysamples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExtensions[] = {"wav", "aiff", "yaf", "flac", "mp3", "dat", "mpg"};
  const char* extension = kExtensions[data[0] % 7];
  YSamples samples;
  try {
    samples.LoadMemory(data + 1, static_cast<int64_t>(size - 1), YString::ConstructFromAscii(extension));
  } catch (const YException&) {
    return 0;
  }
  fuzz::Check(samples.HasFrames() && samples.GetChannelCount() >= 1, "a load reported as good holds frames");
  fuzz::Check(samples.GetSampleRate() > 0, "a loaded rate is positive");
  const int32_t channels = samples.GetChannelCount();
  const double rate = samples.GetSampleRate();
  if (channels > 8 || rate < 11000 || rate > 655350 || samples.GetFrameCount() > 1 << 16) return 0;
  YMemoryStream flac;
  try {
    samples.WriteFlac(flac);
  } catch (const YException& e) {
    YMemoryBuffer text = YString::ToUtf8(e.message, true);
    std::fprintf(stderr, "%s (rate %f, %d channels, %d frames)\n", reinterpret_cast<const char*>(text.data), rate,
                 channels, samples.GetFrameCount());
    text.Free();
    fuzz::Fail("a buffer FLAC can hold writes");
  }
  flac.Seek(0, kSeekFromStart);
  YSamples back;
  back.ReadFlac(flac, YSamples::kMaxFrames);
  fuzz::Check(back.GetChannelCount() == channels && back.GetFrameCount() == samples.GetFrameCount(),
              "the FLAC form reads back with the same shape");
  return 0;
}
