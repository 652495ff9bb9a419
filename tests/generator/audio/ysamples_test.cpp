/*
 * Tests YSamples from its bare buffer up to its file readers, its FLAC writer and its resampler.
 * The buffer tests settle guard samples, borrowed channels and ranges; the PCM tests settle the
 * scales, such as 1/32767 for 16 bits, which the WAV and AIFF tests use again as 3.0518509e-05f.
 * File tests build their bytes with helpers such as Chunk, Riff, Fmt, Aiff and Yaf, load them
 * through LoadAs under a chosen file name, and compare samples or the message and code that Catch
 * returns. Two tests also need outside programs: a reference script in one, sox and lame in the
 * other.
 */
#include "generator/audio/ysamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "exception_util.h"
#include "io/ystream.h"
#include "reference_script.h"
#include "sample_bytes.h"

using namespace sampletest;
using testutil::Catch;
using testutil::TempFolder;

namespace {

// The WAV and YAF1 tests put this before the message they expect. Errors such as "Empty audio
// file." or the failed read of a short AIFF come without it.
const std::string kPrefix = "Invalid file contents. ";

// ---- the buffer ----

TEST(YSamplesBuffer, NewChannelsHaveZeroGuardsAroundTheFrames) {
  YSamples s;
  EXPECT_EQ(s.GetSampleRate(), 48000);
  EXPECT_EQ(s.GetSourceBits(), 32);
  EXPECT_TRUE(s.IsFloatingPointSource());
  s.SetSize(2, 1000);
  for (int c = 0; c < 2; ++c) {
    const float* x = s.GetChannel(c);
    // It is the guard sample before frame 0 that lies on a 32-byte boundary, so frame 0 itself
    // sits 4 bytes past one. Code that wants aligned vectors has to start at x - 1.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(x - 1) % 32, 0u);
    // One zero before the frames and three after them mean that a read of x[i - 1] to x[i + 2]
    // stays inside the buffer for every i from 0 to 1000.
    for (int i : {-1, 1000, 1001, 1002}) EXPECT_EQ(x[i], 0.0f) << i;
  }
}

TEST(YSamplesBuffer, SetSizeKeepsContentsOnlyForTheSameSize) {
  YSamples s;
  s.Setup(1, 44100, 10, true);
  s.GetChannel(0)[3] = 0.5f;
  s.SetSize(1, 10);
  EXPECT_EQ(s.GetChannel(0)[3], 0.5f);
  // Near 44100 neighbouring doubles are about 7.3e-12 apart, so this rate is a different number
  // from the first one. It still has to count as the same rate, or the 0.5 would be lost.
  s.Setup(1, 44100 + 1e-11, 10, false);
  EXPECT_EQ(s.GetChannel(0)[3], 0.5f);
  // Channels and frames stay at 1 and 10 here, yet the old 0.5 must be gone: an equal size alone
  // does not keep the contents.
  s.Setup(1, 48000, 10, true);
  EXPECT_EQ(s.GetChannel(0)[3], 0.0f);
  EXPECT_EQ(s.GetSampleRate(), 48000);
}

TEST(YSamplesBuffer, ClearKeepsTheChannelCount) {
  YSamples s;
  s.SetSize(2, 10);
  s.Clear();
  EXPECT_EQ(s.GetChannelCount(), 2);
  EXPECT_EQ(s.GetFrameCount(), 0);
  // Two channels of no frames still count as empty, since HasFrames looks at the frames and not at
  // the channels that Clear left in place.
  s.SetSize(2, 0);
  EXPECT_FALSE(s.HasFrames());
  s.SetSize(2, 10);
  EXPECT_TRUE(s.HasFrames());
}

TEST(YSamplesBuffer, BorrowedChannelsAreNeverFreedOrChanged) {
  float a[4] = {1, 2, 3, 4};
  float b[4] = {5, 6, 7, 8};
  float* pointers[2] = {a, b};
  YSamples s;
  // The last two arguments are the frame count and the start frame. Three frames from frame 1 on
  // make frame 0 of the second channel b[1], which is 6.
  s.AttachChannels(pointers, 2, 3, 1);
  EXPECT_TRUE(s.IsBorrowed());
  EXPECT_EQ(s.GetChannel(1)[0], 6);
  // The arrays live on the stack, so freeing them would be an error. Both Clear and DetachChannels
  // have to forget the pointers and leave the floats as they were.
  s.Clear();
  EXPECT_FALSE(s.IsBorrowed());
  EXPECT_EQ(a[0], 1);
  s.AttachChannels(pointers, 2, 4, 0);
  s.DetachChannels();
  EXPECT_EQ(s.GetFrameCount(), 0);
  EXPECT_EQ(b[3], 8);
}

TEST(YSamplesBuffer, ShareFromGivesAViewWithTheSourcesProperties) {
  YSamples source;
  source.Setup(2, 22050, 100, true);
  source.FileName = YString("x.wav");
  source.GetChannel(1)[10] = 0.25f;
  YSamples view;
  // kMaxFrames asks for more than there is, so the view is cut to the 100 frames of the source.
  view.ShareFrom(source, YSamples::kMaxFrames, 0);
  EXPECT_EQ(view.GetChannelCount(), 2);
  EXPECT_EQ(view.GetFrameCount(), 100);
  EXPECT_EQ(view.GetSampleRate(), 22050);
  EXPECT_EQ(view.FileName, YString("x.wav"));
  EXPECT_EQ(view.GetChannel(1)[10], 0.25f);
  YSamples part;
  // Five frames starting at frame 8: frame 2 of the part is frame 8 + 2 = 10 of the source, where
  // the 0.25 was put.
  part.ShareFrom(source, 5, 8);
  EXPECT_EQ(part.GetFrameCount(), 5);
  EXPECT_EQ(part.GetChannel(1)[2], 0.25f);
}

TEST(YSamplesBuffer, ApplyGainRanges) {
  struct Case {
    float gain;
    int first, last;
    std::vector<float> expected;
  };
  // The range includes both ends and is held to the buffer: first to 0..4, then last to first..4.
  // So -5 to 1 scales frames 0 and 1, 9 to 20 scales only frame 4, and the reversed 3 to 1 becomes
  // 3 to 3 and scales one frame instead of none.
  const Case cases[] = {
      {1.0f, 0, 100, {1, 1, 1, 1, 1}},
      {0.5f, 0, 2147483647, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {0.5f, 3, 1, {1, 1, 1, 0.5f, 1}},
      {2.0f, -5, 1, {2, 2, 1, 1, 1}},
      {2.0f, 9, 20, {1, 1, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    YSamples s;
    s.SetSize(1, 5);
    std::fill(s.GetChannel(0), s.GetChannel(0) + 5, 1.0f);
    s.ApplyGain(c.gain, c.first, c.last);
    EXPECT_EQ(std::vector<float>(s.GetChannel(0), s.GetChannel(0) + 5), c.expected) << c.first << " " << c.last;
  }
  // Without frames there is no last frame to hold the range to, so the call must leave before it
  // touches a channel.
  YSamples empty;
  empty.ApplyGain(0.5f, 0, 10);
  EXPECT_FALSE(empty.HasFrames());
}

// ---- PCM conversion ----

float ConvertOne(const std::string& bytes, int bits, bool floating) {
  YSamples s;
  // After the depth come the channel count, the float flag, the number of extra channels to skip
  // in each frame and the start frame. The bytes must make up at least one frame, because frame 0
  // is read back.
  s.ConvertPcm(bytes.data(), static_cast<int64_t>(bytes.size()), bits, 1, floating, 0, 0);
  return s.GetChannel(0)[0];
}

// Integers are divided by the largest positive value of their depth, so the most negative one
// lands slightly below -1: -32768 / 32767 = -1.0000305. Eight-bit data is unsigned with its zero
// at 127, so 0 gives -127 / 127 = -1 and 254 gives 1. A 64-bit integer of 2^62 is half of full
// scale.
TEST(YSamplesConvertPcm, ScalesOfEveryDepth) {
  struct Case {
    std::string bytes;
    int bits;
    bool floating;
    float expected;
  };
  // Both values are beyond what 64-bit floats are held to, so they come back as 100 and -100
  // rather than as 250 and -1e9.
  double big = 250.0, huge = -1e9;
  float third = 1.0f / 3;
  // Byte strings with a zero in them are given an explicit length. Built from the bare literal,
  // std::string would end at the zero and pass on too few bytes.
  const Case cases[] = {
      {"\x7f", 8, false, 0.0f},
      {std::string("\x00", 1), 8, false, -1.0f},
      {"\xfe", 8, false, 1.0f},
      {Le(0x8000, 2), 16, false, -1.0000305f},
      {Le(32767, 2), 16, false, 1.0f},
      {"\xff\xff\x7f", 24, false, 1.0f},
      {std::string("\x00\x00\x80", 3), 24, false, -1.0000001f},
      {Le(2147483647, 4), 32, false, 1.0f},
      {std::string(reinterpret_cast<const char*>(&third), 4), 32, true, third},
      {std::string(reinterpret_cast<const char*>(&big), 8), 64, true, 100.0f},
      {std::string(reinterpret_cast<const char*>(&huge), 8), 64, true, -100.0f},
      {Le(uint64_t{1} << 62, 8), 64, false, 0.5f},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertOne(c.bytes, c.bits, c.floating), c.expected) << c.bits;
}

TEST(YSamplesConvertPcm, RejectsDepthsWithoutAScale) {
  // Four bytes are enough for a sample of each of these depths, so the refusal comes from the
  // depth itself and not from a lack of data. A depth of 20 is not rounded up to 24.
  for (int bits : {12, 20, 0, 4}) {
    YSamples s;
    EXPECT_EQ(Catch([&] { s.ConvertPcm("abcd", 4, bits, 1, false, 0, 0); }).message, "Invalid source bitrate.");
  }
}

TEST(YSamplesConvertPcm, WholeFramesAndSkippedExtraChannels) {
  YSamples s;
  const std::string ten = Le(1, 2) + Le(2, 2) + Le(3, 2) + Le(4, 2) + Le(5, 2);
  // A frame is 2 channels of 2 bytes, so 10 bytes hold two whole frames and the last 2 bytes are
  // dropped.
  s.ConvertPcm(ten.data(), 10, 16, 2, false, 0, 0);
  EXPECT_EQ(s.GetFrameCount(), 2);
  const std::string twelve = Le(1, 2) + Le(2, 2) + Le(9, 2) + Le(3, 2) + Le(4, 2) + Le(9, 2);
  // With one extra channel a frame takes 6 bytes in the source: 1, 2 and a skipped 9, then 3, 4
  // and a skipped 9. If the extra channel were not stepped over, channel 1 of frame 1 would not be
  // 4.
  s.ConvertPcm(twelve.data(), 12, 16, 2, false, 1, 0);
  EXPECT_EQ(s.GetFrameCount(), 2);
  EXPECT_EQ(s.GetChannel(1)[1], 4 * 3.0518509e-05f);
  // A positive start frame writes into the buffer as it is.
  s.ConvertPcm(ten.data(), 4, 16, 2, false, 0, 1);
  EXPECT_EQ(s.GetChannel(0)[1], 1 * 3.0518509e-05f);
}

// ---- files against an independent decoder ----

std::vector<float> Channels(const YSamples& s) {
  std::vector<float> out;
  // Channels go one after the other, not interleaved. The reference floats have the same layout,
  // which lets the caller compare the two in one pass.
  for (int c = 0; c < s.GetChannelCount(); ++c) out.insert(out.end(), s.GetChannel(c), s.GetChannel(c) + s.GetFrameCount());
  return out;
}

// The lag of b against a (b[i + lag] ~ a[i]) that fits best over the middle of the signal.
int BestLag(const float* a, int na, const float* b, int nb) {
  int best = 0;
  double bestError = 1e300;
  // Only lags of up to 2400 frames either way are tried. Starting at frame 3000 keeps i + lag at
  // 600 or more, so only the far end of b can cut the overlap short.
  for (int lag = -2400; lag <= 2400; ++lag) {
    double error = 0;
    int count = 0;
    for (int i = 3000; i < na - 3000; i += 3) {
      const int j = i + lag;
      if (j < 0 || j >= nb) continue;
      error += (a[i] - b[j]) * (a[i] - b[j]);
      ++count;
    }
    // The mean error is compared, not the sum, so a lag with a shorter overlap gains nothing from
    // it. More than 100 compared frames are needed; a signal of 6000 frames or fewer gives none at
    // all, and the lag stays 0.
    if (count > 100 && error / count < bestError) {
      bestError = error / count;
      best = lag;
    }
  }
  return best;
}

TEST(YSamplesFiles, FixtureMatrixMatchesIndependentDecoders) {
  TempFolder folder;
  const std::string listing = testutil::RunReference("sample_files.py", {folder.Path()});
  std::istringstream lines(listing);
  std::string name, kind;
  int channels, frames;
  double rate;
  int files = 0;
  // Each line of the listing names a file, its kind, channels, frames and rate. The loop ends at
  // the first line that does not parse, so the count of files after it is what reveals a listing
  // that is empty or cut short.
  while (lines >> name >> kind >> channels >> frames >> rate) {
    ++files;
    SCOPED_TRACE(name);
    YSamples s;
    s.LoadFile(testutil::U(folder / name));
    const std::string refBytes = testutil::ReadFile(folder / (name + ".ref"));
    // The reference file is raw 32-bit floats, so it is copied into a float vector rather than
    // read through a cast pointer, which might be misaligned.
    std::vector<float> ref(refBytes.size() / 4);
    std::memcpy(ref.data(), refBytes.data(), ref.size() * 4);
    ASSERT_EQ(s.GetChannelCount(), channels);
    EXPECT_EQ(s.GetSampleRate(), rate);
    if (kind == "pcm") {
      ASSERT_EQ(s.GetFrameCount(), frames);
      const std::vector<float> ours = Channels(s);
      ASSERT_EQ(ours.size(), ref.size());
      // PCM must agree bit for bit. A comparison of the floats with == would let 0.0 and -0.0 pass
      // as equal; memcmp does not.
      EXPECT_EQ(std::memcmp(ours.data(), ref.data(), ref.size() * 4), 0);
      continue;
    }
    // MP3: libmad and mpg123 differ in their start (libmad plays the encoder's information
    // frame as one frame of silence) and in rounding, not in the signal.
    const int ours = s.GetFrameCount();
    for (int c = 0; c < channels; ++c) {
      const float* a = ref.data() + static_cast<size_t>(c) * frames;
      const float* b = s.GetChannel(c);
      // Here a is the reference and b our decoding, so frame i of the reference is compared with
      // our frame i + lag.
      const int lag = BestLag(a, frames, b, ours);
      double worst = 0;
      int compared = 0;
      for (int i = 0; i < frames; ++i) {
        const int j = i + lag;
        if (j < 0 || j >= ours) continue;
        // The readers hold MP3 samples to full scale; mpg123's floats are not held.
        worst = std::max(worst, static_cast<double>(std::fabs(std::clamp(a[i], -1.0f, 1.0f) - b[j])));
        ++compared;
      }
      // The error is measured only where both signals overlap. This bound keeps a wrong lag from
      // passing with a short stretch that happens to fit: at least nine tenths of the frames must
      // take part.
      EXPECT_GT(compared, frames * 9 / 10);
      EXPECT_LT(worst, 1e-4) << "lag " << lag;
      RecordProperty(name + "_channel" + std::to_string(c), std::to_string(worst) + " at lag " + std::to_string(lag));
    }
  }
  EXPECT_EQ(files, 14);
}

TEST(YSamplesFiles, ExtensionChoosesTheReader) {
  TempFolder folder;
  const std::string wav = Wav16(1, 44100, {100, 200});
  const std::string aiff = Aiff("AIFF", 1, 16, kRate44100, "", Be(100, 2) + Be(200, 2));
  // Upper and lower case of the extension are alike, and an extension that names no format, such
  // as .dat, leaves the choice to the contents.
  for (const char* name : {"Drum.WAV", "c.Wav", "x.dat"}) {
    YSamples s;
    LoadAs(s, folder, name, wav);
    EXPECT_EQ(s.GetFrameCount(), 2) << name;
    EXPECT_EQ(s.GetSampleRate(), 44100);
    ASSERT_NE(s.GetChunks(), nullptr);
  }
  for (const char* name : {"x.AIFC", "x.aif", "y"}) {
    YSamples s;
    LoadAs(s, folder, name, aiff);
    EXPECT_EQ(s.GetChannel(0)[1], 200 * 3.0518509e-05f) << name;
  }
  YSamples s;
  // A known extension settles the reader: AIFF bytes named .wav fail in the WAV reader, with no
  // second try by content.
  EXPECT_EQ(Catch([&] { LoadAs(s, folder, "x.wav", aiff); }).message, kPrefix + "The stream is not a RIFF standard file.");
  const std::string text = "this is no audio at all, just words.";
  const auto thrown = Catch([&] { LoadAs(s, folder, "notes", text); });
  EXPECT_EQ(thrown.message, "Unknown audio format " + folder / "notes" + ".");
  // An unknown format carries code 0, while the WAV reader's complaints about contents carry 256,
  // so callers can tell the two apart.
  EXPECT_EQ(thrown.code, 0);
  // Under a known extension an empty result is not a sample either.
  EXPECT_EQ(Catch([&] { LoadAs(s, folder, "text.mp3", text); }).message, "Empty audio file.");
}

TEST(YSamplesFiles, FlacAndMp3WithoutTheirExtensions) {
  TempFolder folder;
  YSamples tone;
  tone.Setup(1, 44100, 4410, false);
  for (int i = 0; i < 4410; ++i) tone.GetChannel(0)[i] = 0.5f * std::sin(i * 0.0627f);
  {
    YMemoryStream out;
    tone.WriteFlac(out);
    // The detached memory now belongs to the test, which has to free it after copying it into the
    // file.
    YMemoryBuffer bytes = out.DetachBuffer();
    testutil::WriteFile(folder / "tone", std::string(reinterpret_cast<char*>(bytes.data), bytes.size));
    bytes.Free();
  }
  YSamples s;
  s.LoadFile(testutil::U(folder / "tone"));
  EXPECT_EQ(s.GetFrameCount(), 4410);
  // The tone was not given a source depth, so it still has a new buffer's 32 bits. The writer
  // stores any depth of 24 or more as 24, and that is what reading it reports.
  EXPECT_EQ(s.GetSourceBits(), 24);
  bool ok = false;
  // The tone lasts 0.2 s, which is 8820 frames at 44100 Hz; the later bound of 8000 leaves room
  // for what the MP3 coder does at the ends. The same MP3 is saved without an extension and as
  // .mpg.
  testutil::RunCommand("cd " + testutil::ShellQuote(folder.Path()) +
                           " && sox -D -n -r 44100 -c 1 -b 16 m.wav synth 0.2 sine 300 && lame --quiet m.wav m.mp3 && "
                           "cp m.mp3 m && cp m.mp3 m.mpg",
                       ok);
  ASSERT_TRUE(ok);
  // FLAC is recognised by its contents, MP3 is not: it needs an extension that stands for it.
  EXPECT_EQ(Catch([&] { s.LoadFile(testutil::U(folder / "m")); }).message, "Unknown audio format " + folder / "m" + ".");
  s.LoadFile(testutil::U(folder / "m.mpg"));
  EXPECT_GT(s.GetFrameCount(), 8000);
}

// ---- WAV ----

TEST(YSamplesWav, FormatChunkSizesAndSkippedChunks) {
  TempFolder folder;
  const std::string data = Chunk("data", Le(1000, 2) + Le(2000, 2));
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each file must yield the same two frames, so a walk that misses the data chunk by a single
  // byte fails. The odd cases put chunks of 17 and 11 bytes before it, and the 40-byte format has
  // a sub-format that is not IEEE float, so its data is read as integers.
  const Case cases[] = {
      {"fmt of 18", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, Le(0, 2))) + data)},
      {"fmt of 40", Riff(Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 16, std::string(24, '\x01'))) + data)},
      {"odd fmt", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, "x")) + data)},
      // 14 bytes declared: the next two bytes of the file are read as the bits and stepped back over.
      // 14 bytes declared: the first two bytes of the next chunk's identifier are read as the
      // bits, and the walk steps back to that chunk.
      {"fmt of 14", Riff("fmt " + Le(14, 4) + Fmt(1, 1, 8000, 16).substr(0, 14) + std::string("\x10\x00xx", 4) +
                         Le(0, 4) + data)},
      {"odd LIST", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("LIST", std::string(11, 'l')) + data)},
  };
  for (const Case& c : cases) {
    YSamples s;
    EXPECT_NO_THROW(LoadAs(s, folder, "f.wav", c.bytes)) << c.what;
    ASSERT_EQ(s.GetFrameCount(), 2) << c.what;
    EXPECT_EQ(s.GetChannel(0)[1], 2000 * 3.0518509e-05f) << c.what;
  }
}

TEST(YSamplesWav, Extensible24BitAndOddDataBytes) {
  TempFolder folder;
  YSamples s;
  LoadAs(s, folder, "e.wav", Riff(Chunk("fmt ", Fmt(0xFFFE, 1, 48000, 24, Le(22, 2) + std::string(22, '\0'))) +
                                  Chunk("data", std::string("\xff\xff\x7f", 3))));
  EXPECT_EQ(s.GetChannel(0)[0], 1.0f);
  EXPECT_EQ(s.GetSourceBits(), 24);
  EXPECT_FALSE(s.IsFloatingPointSource());
  // Ten bytes at 4 bytes a frame make two frames; the remaining 2 bytes are ignored.
  LoadAs(s, folder, "o.wav", Riff(Chunk("fmt ", Fmt(1, 2, 48000, 16)) + Chunk("data", std::string(10, '\x01'))));
  EXPECT_EQ(s.GetFrameCount(), 2);
  // An extensible format whose sub-format is IEEE float holds floats.
  const float half = 0.5f;
  // The extension holds its own size of 22, 32 valid bits, a channel mask and then the sub-format,
  // whose first two bytes are 3 for IEEE float. The 14 bytes after them are not those of the
  // standard identifier, so the first two alone must decide.
  const std::string subFormat = Le(22, 2) + Le(32, 2) + Le(3, 4) + Le(3, 2) + std::string(14, '\x10');
  LoadAs(s, folder, "f.wav", Riff(Chunk("fmt ", Fmt(0xFFFE, 1, 48000, 32, subFormat)) +
                                  Chunk("data", std::string(reinterpret_cast<const char*>(&half), 4))));
  EXPECT_EQ(s.GetChannel(0)[0], 0.5f);
  EXPECT_TRUE(s.IsFloatingPointSource());
}

TEST(YSamplesWav, RejectedHeaders) {
  TempFolder folder;
  const std::string fmt = Chunk("fmt ", Fmt(1, 1, 8000, 16));
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Chunk's third argument replaces the declared length. 0x80000000 is negative as a signed 32-bit
  // number and must be caught before it is used as a size; 4000 is a plausible length, so that
  // file fails only when its 4 bytes run out. A format with no channels is reported like a missing
  // one.
  const Case cases[] = {
      {"ADPCM", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 16)) + Chunk("data", "abcd")), "Invalid WAVe file format tag contents."},
      {"empty data", Riff(fmt + Chunk("data", "")), "Invalid data chunk length."},
      {"negative data", Riff(fmt + Chunk("data", "abcd", 0x80000000)), "Invalid data chunk length."},
      {"not WAVE", "RIFF" + Le(4, 4) + "AVI ", "Note a WAVe file."},
      {"short", "RIFF" + Le(4, 4), "No WAVe header found."},
      {"data before fmt", Riff(Chunk("data", "abcd") + fmt), "No format chunk found."},
      {"no channels", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 16)) + Chunk("data", "abcd")), "No format chunk found."},
      {"zero rate", Riff(Chunk("fmt ", Fmt(1, 1, 0, 16)) + Chunk("data", "abcd")), "Invalid sample rate."},
      {"cut short", Riff(fmt + Chunk("data", "abcd", 4000)), "Could not load WAV samples."},
  };
  for (const Case& c : cases) {
    YSamples s;
    const auto thrown = Catch([&] { LoadAs(s, folder, "bad.wav", c.bytes); });
    EXPECT_EQ(thrown.message, kPrefix + c.message) << c.what;
    EXPECT_EQ(thrown.code, 256) << c.what;
  }
}

TEST(YSamplesWav, SamplerAndInstrumentChunks) {
  TempFolder folder;
  std::string smpl;
  // These nine numbers are the 36-byte sampler header. The fourth is the unity note 60, at byte
  // 12, and the eighth is the number of loops, at byte 28. The six numbers added next are one
  // loop, whose start of 100 lies at its byte 8.
  for (uint32_t v : {1u, 2u, 22675u, 60u, 0u, 0u, 0u, 1u, 0u}) smpl += Le(v, 4);
  for (uint32_t v : {7u, 0u, 100u, 900u, 0u, 0u}) smpl += Le(v, 4);
  const std::string inst("\x3c\x00\x00\x00\x7f\x01\x7f", 7);
  const std::string fmt = Chunk("fmt ", Fmt(1, 1, 44100, 16));
  YSamples s;
  LoadAs(s, folder, "l.wav", Riff(fmt + Chunk("smpl", smpl) + Chunk("data", Le(5, 2)) + Chunk("inst", inst)));
  const YSampleChunks* chunks = s.GetChunks();
  ASSERT_NE(chunks, nullptr);
  EXPECT_TRUE(chunks->hasSampler && chunks->hasLoop && chunks->hasInstrument);
  EXPECT_EQ(chunks->samplerHeader[12], 60);
  EXPECT_EQ(chunks->firstLoop[8], 100);
  EXPECT_EQ(chunks->instrument[0], 0x3c);
  // Only the smpl and inst chunks are listed, not the format and the data. The 7 bytes of inst are
  // listed as 8, with the byte that pads them to an even length.
  ASSERT_EQ(chunks->chunks.size(), 2u);
  EXPECT_EQ(chunks->chunks[1].size, 8);
  smpl.resize(36);
  // With the loop cut off, the count at byte 28 has to become 0 as well, or the header would
  // promise a loop that the chunk does not hold.
  smpl.replace(28, 4, Le(0, 4));
  LoadAs(s, folder, "n.wav", Riff(fmt + Chunk("smpl", smpl) + Chunk("data", Le(5, 2))));
  EXPECT_TRUE(s.GetChunks()->hasSampler);
  EXPECT_FALSE(s.GetChunks()->hasLoop);
  // A huge chunk after the data ends the walk, a broken chunk header too; the samples stay.
  LoadAs(s, folder, "b.wav", Riff(fmt + Chunk("data", Le(5, 2)) + Chunk("junk", std::string(2 << 20, 'j'))));
  EXPECT_EQ(s.GetFrameCount(), 1);
  EXPECT_TRUE(s.GetChunks()->chunks.empty());
  LoadAs(s, folder, "t.wav", Riff(fmt + Chunk("data", Le(5, 2)) + "ju"));
  EXPECT_EQ(s.GetFrameCount(), 1);
}

// ---- AIFF and YAF1 ----

TEST(YSamplesAiff, RatesSwapsAndChunkOrder) {
  TempFolder folder;
  const std::string be = Be(1000, 2) + Be(0xF000, 2);
  const std::string le = Le(1000, 2) + Le(0xF000, 2);
  YSamples plain, sowt, late;
  LoadAs(plain, folder, "p.aiff", Aiff("AIFF", 1, 16, kRate44100, "", be));
  LoadAs(sowt, folder, "s.aifc", Aiff("AIFC", 1, 16, kRate44100, "sowt", le));
  // The rate is an 80-bit float: the exponent 0x400F stands for 2^16 and the mantissa 0xBB80 for
  // 48000 / 32768, which gives 96000. The NAME chunk has 3 bytes and a padding byte, which must be
  // skipped too.
  LoadAs(late, folder, "l.aif", Aiff("AIFF", 1, 16, std::string("\x40\x0F\xBB\x80\0\0\0\0\0\0", 10), "", be,
                                      "NAME" + Be(3, 4) + "abc" + std::string(1, '\0')));
  EXPECT_EQ(plain.GetSampleRate(), 44100);
  EXPECT_EQ(late.GetSampleRate(), 96000);
  EXPECT_EQ(Channels(plain), Channels(sowt));
  EXPECT_EQ(Channels(plain), Channels(late));
  // 0xF000 is -4096 as a signed 16-bit number, so the sign has to survive the byte swap.
  EXPECT_EQ(plain.GetChannel(0)[1], -4096 * 3.0518509e-05f);
  YSamples s;
  const auto thrown = Catch([&] { LoadAs(s, folder, "x.aiff", "FORM" + Be(4, 4) + "AIFF"); });
  EXPECT_EQ(thrown.message, "Could not read the required data from stream.");
  EXPECT_EQ(thrown.code, 256);
}

TEST(YSamplesYaf, HeaderChecksAndScale) {
  TempFolder folder;
  YSamples s;
  struct Case {
    std::string bytes;
    std::string message;
  };
  // Yaf takes the rate, the channels, the frames, the scale and the data. Three frames need 12
  // bytes and only 4 are there. With 1 << 29 frames the size would be 2^31 bytes, one more than a
  // signed 32-bit number holds, and this too must end as an error.
  const Case bad[] = {
      {std::string(59, 'Y'), "No YAF header found."},
      {Yaf(48000, 0, 1, 1.0f, Le(1, 4)), "Invalid YAF header."},
      {Yaf(48000, 1, 0, 1.0f, ""), "Invalid YAF header."},
      {Yaf(-1, 1, 1, 1.0f, Le(1, 4)), "Invalid YAF header."},
      {Yaf(48000, 1, 3, 1.0f, Le(1, 4)), "Could not load samples."},
      {Yaf(48000, 1, 1 << 29, 1.0f, Le(1, 4)), "Could not load samples."},
  };
  for (const Case& c : bad) EXPECT_EQ(Catch([&] { LoadAs(s, folder, "b.yaf", c.bytes); }).message, kPrefix + c.message);
  LoadAs(s, folder, "g.yaf", Yaf(22050, 2, 1, 0.5f, Le(2147483647, 4) + Le(0x80000000u, 4)));
  EXPECT_EQ(s.GetSampleRate(), 22050);
  // The samples are multiplied by the scale in the header: full scale times 0.5 is 0.5. The most
  // negative integer over 2147483647 rounds to -1 as a float and so gives -0.5.
  EXPECT_EQ(s.GetChannel(0)[0], 0.5f);
  EXPECT_EQ(s.GetChannel(1)[0], -0.5f);
  EXPECT_EQ(s.GetScale(), 0.5f);
}

// ---- FLAC ----

TEST(YSamplesFlac, WriteScalesAndDepths) {
  struct Case {
    int sourceBits;
    float value;
    int64_t expected;
  };
  // Full scale is held to the largest integer, and so is a sample beyond it.
  const Case cases[] = {{16, 1.0f, 32767},  {32, 1.0f, 8388607}, {16, 1.5f, 32767},  {16, -0.5f, -16384},
                        {24, -1.0f, -8388608}, {24, NAN, 0},      {24, 0.25f, 2097152}};
  for (const Case& c : cases) {
    YSamples s;
    s.Setup(1, 44100, 16, true);
    s.SetSourceBits(c.sourceBits);
    s.GetChannel(0)[5] = c.value;
    YMemoryStream out;
    s.WriteFlac(out);
    out.Seek(0, kSeekFromStart);
    YSamples back;
    back.ReadFlac(out, YSamples::kMaxFrames);
    const int bits = c.sourceBits < 24 ? 16 : 24;
    EXPECT_EQ(back.GetSourceBits(), bits);
    ASSERT_EQ(back.GetFrameCount(), 16);
    // The reader widens each sample to 32 bits and divides by 2147483647. Undoing that and
    // dividing by 65536 or 256 gives back the stored integer: -0.5 becomes -1073741824 and then
    // -16384.
    const double scale = bits == 16 ? 65536.0 : 256.0;
    EXPECT_EQ(std::llround(back.GetChannel(0)[5] / 4.656612875245797e-10 / scale), c.expected) << c.value;
  }
}

TEST(YSamplesFlac, ASampleReadBackWritesTheSameStream) {
  YSamples s;
  s.Setup(1, 48000, 4000, false);
  // The frequency rises with i, so the samples spread over nearly the whole range of 24-bit values
  // instead of repeating a few.
  for (int i = 0; i < 4000; ++i) s.GetChannel(0)[i] = static_cast<float>(0.999 * std::sin(0.013 * i * i));
  std::string streams[3];
  for (std::string& bytes : streams) {
    YMemoryStream out;
    s.WriteFlac(out);
    bytes.assign(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetSize()));
    out.Seek(0, kSeekFromStart);
    // Reading into the same object makes the next pass write decoded samples. Each float must
    // round back to the integer it came from, and the depth must stay 24, for the streams to be
    // equal.
    s.ReadFlac(out, YSamples::kMaxFrames);
  }
  EXPECT_EQ(streams[1], streams[0]);
  EXPECT_EQ(streams[2], streams[0]);
}

TEST(YSamplesFlac, RoundTripOfThreeChannelsAndRateLimits) {
  YSamples s;
  s.Setup(3, 48000, 5000, false);
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 5000; ++i) s.GetChannel(c)[i] = 0.25f * std::sin(0.01f * i * (c + 1));
  }
  YMemoryStream out;
  s.WriteFlac(out);
  out.Seek(0, kSeekFromStart);
  YSamples back;
  back.ReadFlac(out, YSamples::kMaxFrames);
  ASSERT_EQ(back.GetChannelCount(), 3);
  ASSERT_EQ(back.GetFrameCount(), 5000);
  // A 24-bit step is 1 / 8388608, about 1.2e-7, so the tolerance is less than two steps.
  for (int i = 0; i < 5000; i += 97) EXPECT_NEAR(back.GetChannel(2)[i], s.GetChannel(2)[i], 2e-7);
  // The frame limit stops the decoding, and the read with it.
  out.Seek(0, kSeekFromStart);
  EXPECT_EQ(Catch([&] { back.ReadFlac(out, 100); }).message, "Could not load FLAC file.");
  // A rate of 8000 can be written but is refused when read, so the error comes from ReadFlac.
  s.Setup(1, 8000, 100, true);
  YMemoryStream low;
  s.WriteFlac(low);
  low.Seek(0, kSeekFromStart);
  EXPECT_EQ(Catch([&] { back.ReadFlac(low, YSamples::kMaxFrames); }).message, "Could not load FLAC file.");
}

// ---- resampling ----

TEST(YSamplesResample, RatesThatChangeNothing) {
  YSamples s;
  s.ChangeSampleRate(44100, false, false);
  EXPECT_EQ(s.GetSampleRate(), 48000);
  s.Setup(1, 48000, 100, true);
  // The new rate is less than 1 Hz away, which counts as no change: the old rate stays and is not
  // replaced by 48000.4.
  s.ChangeSampleRate(48000.4, true, false);
  EXPECT_EQ(s.GetFrameCount(), 100);
  EXPECT_EQ(s.GetSampleRate(), 48000);
  s.Resample(100, true, true);
  EXPECT_EQ(s.GetFrameCount(), 100);
}

TEST(YSamplesResample, ChangeSampleRateGivesTheNewLength) {
  YSamples s;
  s.Setup(2, 44100, 44100, true);
  s.ChangeSampleRate(48000, false, false);
  EXPECT_EQ(s.GetFrameCount(), 48000);
  EXPECT_EQ(s.GetSampleRate(), 48000);
  EXPECT_FALSE(s.IsBorrowed());
  // Frame 48000 is the first guard sample after the new end, so the resampled buffer must have its
  // zeros too.
  EXPECT_EQ(s.GetChannel(1)[48000], 0.0f);
}

TEST(YSamplesResample, HighQualityKeepsAConstantLevel) {
  for (int target : {1500, 1000, 700}) {
    YSamples s;
    s.Setup(1, 48000, 1000, false);
    std::fill(s.GetChannel(0), s.GetChannel(0) + 1000, 1.0f);
    s.Resample(target, true, false);
    ASSERT_EQ(s.GetFrameCount(), target);
    const double ratio = 1000.0 / target;
    for (int k = 0; k < target; ++k) {
      const double source = k * ratio;
      // Near the ends the filter also takes in the silence outside the signal, so the level sags
      // there. The check leaves out 20 source frames on either side.
      if (source > 20 && source < 980) {
        EXPECT_NEAR(s.GetChannel(0)[k], 1.0, 2e-5) << target << " " << k;
      }
    }
  }
}

TEST(YSamplesResample, FastPathFillsUpToTheLastWholeInterval) {
  YSamples s;
  s.Setup(1, 48000, 1000, false);
  for (int i = 0; i < 1000; ++i) s.GetChannel(0)[i] = static_cast<float>(i % 7) - 3;
  s.Resample(2000, false, false);
  const float* y = s.GetChannel(0);
  EXPECT_EQ(y[0], -3.0f);
  EXPECT_EQ(y[2], -2.0f);
  EXPECT_NE(y[1995], 0.0f);
  // Output frame 1996 falls on source frame 998, whose value is 998 % 7 - 3 = 1. A zero there
  // shows that the fast path has stopped, while 1995, at 997.5, is still filled.
  for (int k = 1996; k < 2000; ++k) EXPECT_EQ(y[k], 0.0f) << k;
  YSamples loud;
  loud.Setup(1, 48000, 2000, false);
  std::fill(loud.GetChannel(0), loud.GetChannel(0) + 2000, 0.25f);
  // The last flag multiplies the samples by the ratio of the lengths: 2000 / 1000 doubles 0.25 to
  // 0.5.
  loud.Resample(1000, false, true);
  EXPECT_EQ(loud.GetChannel(0)[500], 0.5f);
}

TEST(YSamplesResample, SineUpsampledMatchesPolyphaseReference) {
  constexpr int n = 4410;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(2 * M_PI * 0.1 * i));
  YSamples s;
  s.Setup(1, 44100, n, false);
  std::copy(x.begin(), x.end(), s.GetChannel(0));
  s.ChangeSampleRate(48000, true, false);
  ASSERT_EQ(s.GetFrameCount(), 4800);
  // The band-limited sine, sampled at the new rate, is the exact answer away from the ends.
  for (int k = 100; k < 4700; k += 37) {
    // Output frame k lies at source position k * 44100 / 48000, and the sine makes 0.1 cycles per
    // source frame.
    EXPECT_NEAR(s.GetChannel(0)[k], std::sin(2 * M_PI * 0.1 * k * 44100.0 / 48000.0), 2e-3) << k;
  }
}

}  // namespace
