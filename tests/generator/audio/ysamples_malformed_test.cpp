// Damaged and hostile audio files: every one ends in a YException or in a buffer that holds
// frames, never in a crash, a hang, a huge allocation or an empty buffer taken as loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "exception_util.h"
#include "generator/audio/ysamples.h"
#include "reference_script.h"
#include "sample_bytes.h"

using namespace sampletest;
using testutil::Catch;
using testutil::TempFolder;

namespace {

// Loads the bytes under the name; true when they loaded, and then the buffer must hold frames.
bool LoadsOrThrows(const TempFolder& folder, const std::string& name, const std::string& bytes,
                   std::string* message = nullptr) {
  YSamples s;
  const auto start = std::chrono::steady_clock::now();
  // Catch turns the outcome into a value: a code of 0 or more means that an exception was thrown,
  // a negative one that the load returned normally. The time is taken around it, so refusals are
  // measured too.
  const auto thrown = Catch([&] { LoadAs(s, folder, name, bytes); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Reported, not asserted: a loaded machine may take longer.
  testing::Test::RecordProperty(name, std::to_string(seconds));
  if (message != nullptr) *message = thrown.message;
  if (thrown.code >= 0) {
    EXPECT_FALSE(thrown.message.empty()) << name;
    return false;
  }
  EXPECT_TRUE(s.HasFrames()) << name;
  EXPECT_GE(s.GetChannelCount(), 1) << name;
  EXPECT_GT(s.GetSampleRate(), 0) << name;
  return true;
}

// The commands run inside the temporary folder, so their relative file names land there and `file`
// is looked up there. A failed command is recorded with EXPECT, because ASSERT cannot be used in a
// function that returns a value; callers that depend on the result check its size themselves.
std::string Made(const TempFolder& folder, const std::string& commands, const std::string& file) {
  bool ok = false;
  testutil::RunCommand("cd " + testutil::ShellQuote(folder.Path()) + " && " + commands, ok);
  EXPECT_TRUE(ok) << commands;
  return testutil::ReadFile(folder / file);
}

// The FLAC stream without its "fLaC" marker and metadata blocks: frames only.
std::string FlacFrames(const std::string& flac) {
  // Starts behind the four marker bytes. Each metadata block has a four-byte header: the top bit
  // of the first byte marks the last block, the other three bytes are the big-endian length. With
  // a header of 80 00 00 22 the block is the last and 34 bytes long, so `at` goes from 4 to 42,
  // where the frames begin.
  size_t at = 4;
  bool last = false;
  while (!last && at + 4 <= flac.size()) {
    last = (static_cast<uint8_t>(flac[at]) & 0x80) != 0;
    const size_t length = static_cast<uint8_t>(flac[at + 1]) << 16 | static_cast<uint8_t>(flac[at + 2]) << 8 |
                          static_cast<uint8_t>(flac[at + 3]);
    at += 4 + length;
  }
  // A block length may point past the end, and substr throws for a start beyond the size; the
  // clamp gives an empty string instead.
  return flac.substr(std::min(at, flac.size()));
}

TEST(YSamplesMalformed, HeadersThatLoopOrDivideOrOverflow) {
  TempFolder folder;
  const std::string fmt = Chunk("fmt ", Fmt(1, 1, 8000, 16));
  const std::string data = Chunk("data", Le(1, 2) + Le(2, 2));
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // An empty message means that any exception will do. A size field of -8 would cancel the eight
  // bytes of a chunk header, so a reader adding it as a signed number would stay in place forever.
  // Offset 0x2e in the AIFF is the data offset field of "SSND": 12 bytes of form header, 26 of
  // "COMM" and 8 of chunk header come before it. In the YAF cases 2^29 frames of four bytes make
  // 2^31, too much for an int32, and 65536 * 65536 wraps to 0 in 32 bits.
  const Case cases[] = {
      {"riff12.wav", "RIFF" + Le(4, 4) + "WAVE", "Empty audio file."},
      {"riff12.dat", "RIFF" + Le(4, 4) + "WAVE", ""},
      {"fmtneg.wav", Riff("fmt " + Le(static_cast<uint32_t>(-8), 4) + Fmt(1, 1, 8000, 16) + data),
       "Invalid file contents. No format chunk found."},
      {"chunkneg.wav", Riff(fmt + "junk" + Le(static_cast<uint32_t>(-8), 4) + data),
       "Invalid file contents. Invalid unknown chunk length."},
      {"bits4.wav", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 4)) + data), "Invalid source bitrate."},
      {"huge.wav", Riff(fmt + Chunk("data", "ab", 0x7ffffff0)), "Invalid file contents. Could not load WAV samples."},
      {"offset.aiff", Aiff("AIFF", 1, 16, kRate44100, "", Le(1, 2)).replace(0x2e, 4, Be(1000, 4)),
       "Invalid file contents. Could not load AIFF samples."},
      {"chunkneg.aiff", Aiff("AIFF", 1, 16, kRate44100, "", Le(1, 2), "junk" + Be(0xfffffff8u, 4)), ""},
      {"nocomm.aiff", "FORM" + Be(20, 4) + "AIFF" + "SSND" + Be(10, 4) + Be(0, 8) + "ab", "Invalid file contents. No common chunk found."},
      {"rate0.aiff", Aiff("AIFF", 1, 16, std::string(10, '\0'), "", Le(1, 2)), "Invalid file contents. Invalid sample rate."},
      {"rateinf.aiff", Aiff("AIFF", 1, 16, std::string("\x7f\xff", 2) + std::string(8, '\0'), "", Le(1, 2)),
       "Invalid file contents. Invalid sample rate."},
      {"channels0.aiff", Aiff("AIFF", 0, 16, kRate44100, "", Le(1, 2)), "Invalid file contents. No common chunk found."},
      {"frames.yaf", Yaf(48000, 1, 1 << 29, 1.0f, Le(7, 4)), "Invalid file contents. Could not load samples."},
      {"product.yaf", Yaf(48000, 65536, 65536, 1.0f, Le(7, 4)), "Invalid file contents. Could not load samples."},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_FALSE(LoadsOrThrows(folder, c.name, c.bytes, &message)) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message) << c.name;
    }
  }
}

TEST(YSamplesMalformed, FlacWithoutStreamInfoOrWithAnotherChannelCount) {
  TempFolder folder;
  const std::string mono = Made(folder,
                                "sox -D -n -r 44100 -c 1 -b 16 m.wav synth 0.3 sine 440 && "
                                "flac --silent --no-padding -o m.flac m.wav",
                                "m.flac");
  const std::string stereo = Made(folder,
                                  "sox -D -n -r 44100 -c 2 -b 16 s.wav synth 0.3 sine 440 && "
                                  "flac --silent --no-padding -o s.flac s.wav",
                                  "s.flac");
  ASSERT_GT(mono.size(), 100u);
  std::string message;
  EXPECT_FALSE(LoadsOrThrows(folder, "frames.flac", FlacFrames(mono), &message));
  EXPECT_EQ(message, "Could not load FLAC file.");
  // The stream starts as valid mono, then frames with two channels follow without a new header, so
  // the channel count changes in the middle of decoding.
  EXPECT_FALSE(LoadsOrThrows(folder, "mixed.flac", mono + FlacFrames(stereo), &message));
  EXPECT_EQ(message, "Could not load FLAC file.");
  // Without an extension the same bytes must still be refused, whatever the message.
  EXPECT_FALSE(LoadsOrThrows(folder, "frames", FlacFrames(mono)));
}

TEST(YSamplesMalformed, MonoThenStereoMp3StartsTheNewChannelSilent) {
  TempFolder folder;
  // MP3 files can be joined with cat because the stream is a run of frames that each carry their
  // own header. Each part has 0.3 * 44100 = 13230 frames before padding, so the first 10000 lie in
  // the mono part and the last 10000 in the stereo part.
  const std::string both = Made(folder,
                                "sox -D -n -r 44100 -c 1 -b 16 m.wav synth 0.3 sine 440 && "
                                "sox -D -n -r 44100 -c 2 -b 16 s.wav synth 0.3 sine 440 && "
                                "lame --quiet m.wav m.mp3 && lame --quiet s.wav s.mp3 && cat m.mp3 s.mp3 > ms.mp3",
                                "ms.mp3");
  YSamples s;
  LoadAs(s, folder, "ms.mp3", both);
  // Both checks must stop the test, since the loops below index the second channel and count back
  // 10000 frames from the end.
  ASSERT_EQ(s.GetChannelCount(), 2);
  ASSERT_GT(s.GetFrameCount(), 20000);
  // The mono part (0.3 s and the decoders' padding) has nothing in the second channel.
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(s.GetChannel(1)[i], 0.0f) << i;
  // Silence would sum to 0, so this shows that the second channel does receive the stereo part.
  double energy = 0;
  for (int i = s.GetFrameCount() - 10000; i < s.GetFrameCount(); ++i) energy += s.GetChannel(1)[i] * s.GetChannel(1)[i];
  EXPECT_GT(energy, 1.0);
}

TEST(YSamplesMalformed, TruncatedFilesAtEveryFormat) {
  TempFolder folder;
  const char* const names[] = {"t.wav", "t.aiff", "t.aifc", "t.flac", "t.mp3"};
  // Called for the files it leaves in the folder; the returned bytes are not needed.
  Made(folder,
       "sox -D -n -r 44100 -c 2 -b 16 t.wav synth 0.2 sine 440 && sox t.wav t.aiff && "
       "sox t.wav -t aifc -e signed-integer t.aifc && flac --silent -o t.flac t.wav && lame --quiet t.wav t.mp3",
       "t.wav");
  // The header takes 60 bytes and 100 frames of two four-byte samples take 800. The cuts below
  // therefore end one byte short of the header, one byte into the samples and one byte before the
  // end.
  const std::string yaf = Yaf(48000, 2, 100, 1.0f, std::string(800, '\x11'));
  for (const char* name : names) {
    const std::string whole = testutil::ReadFile(folder / name);
    ASSERT_GT(whole.size(), 1000u) << name;
    // The small cuts fall in or just after the headers: 4 leaves only the first identifier and 11
    // is one byte short of the 12-byte RIFF or FORM header. The last drops a single byte, which
    // the unframed formats must still notice.
    for (size_t cut : {size_t{4}, size_t{11}, size_t{30}, size_t{60}, whole.size() / 2, whole.size() - 1}) {
      const std::string part = whole.substr(0, cut);
      const bool streamed = std::string(name).find(".flac") != std::string::npos ||
                            std::string(name).find(".mp3") != std::string::npos;
      // The prefix keeps the extension and leaves the whole file untouched.
      const bool loaded = LoadsOrThrows(folder, std::string("cut-") + name, part);
      // Framed formats may give what decoded before the cut; the others must refuse it.
      if (!streamed || cut < 100) {
        EXPECT_FALSE(loaded) << name << " cut at " << cut;
      }
    }
  }
  for (size_t cut : {size_t{59}, size_t{61}, yaf.size() - 1}) EXPECT_FALSE(LoadsOrThrows(folder, "cut.yaf", yaf.substr(0, cut)));
}

}  // namespace
