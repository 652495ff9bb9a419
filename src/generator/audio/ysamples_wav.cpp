// The RIFF/WAVE reader and the collection of a WAV file's other chunks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/yexception.h"
#include "generator/audio/ysamples.h"
#include "generator/audio/ysamples_internal.h"
#include "io/ystream.h"

using samplefiles::Le16;
using samplefiles::Le32;
using samplefiles::ThrowContents;
using samplefiles::ThrowPlain;

namespace {

// The state of one WAV read.
struct YWavReader {
  bool floatingPoint = false;
  bool haveFormat = false;
  // Stays null until ReadHeader has found a data chunk; ReadWav takes null as a file without
  // samples.
  YStream* stream = nullptr;
  int32_t channels = 0;
  int32_t bitsPerSample = 0;
  int32_t dataSize = 0;
  // Bytes of the data chunk not read yet; starts at dataSize and falls with each ReadSamples.
  int32_t remaining = 0;
  int32_t sampleRate = 0;
  std::vector<uint8_t> bytes;

  void ReadHeader(YStream& from);
  void ReadSamples(YSamples& samples);
};

bool ReadExactly(YStream& stream, void* into, int64_t count) { return stream.Read(into, count) == count; }

// Leaves the stream at the first chunk, for both ReadHeader and YSampleChunks::Load. The RIFF size
// in bytes 4 to 7 is not looked at.
void CheckRiff(YStream& stream) {
  uint8_t header[12];
  if (!ReadExactly(stream, header, 12)) ThrowContents("No WAVe header found.");
  if (std::memcmp(header, "RIFF", 4) != 0) ThrowContents("The stream is not a RIFF standard file.");
  if (std::memcmp(header + 8, "WAVE", 4) != 0) ThrowContents("Note a WAVe file.");
}

// Walks the chunks until data and returns with the stream at the first sample byte. If the file
// ends before that, it returns with the member stream still null. A format that follows the data
// is not seen, which ReadWav notices through haveFormat.
void YWavReader::ReadHeader(YStream& from) {
  bytes.clear();
  stream = nullptr;
  CheckRiff(from);
  if (from.IsEnd()) return;
  uint8_t id[4];
  while (ReadExactly(from, id, 4)) {
    if (std::memcmp(id, "fmt ", 4) == 0) {
      // The chunk's 4-byte size and the 16 bytes of format fields that every WAV format has.
      uint8_t fmt[20];
      if (!ReadExactly(from, fmt, 20)) ThrowContents("No format chunk found.");
      const auto size = static_cast<int32_t>(Le32(fmt));
      // A negative size would step back before the chunk and read it again for ever.
      if (size < 0) ThrowContents("No format chunk found.");
      const uint16_t tag = Le16(fmt + 4);
      if (tag == 1 || tag == 0xFFFE) {
        floatingPoint = false;
      } else if (tag == 3) {
        floatingPoint = true;
      } else {
        ThrowContents("Invalid WAVe file format tag contents.");
      }
      channels = Le16(fmt + 6);
      sampleRate = static_cast<int32_t>(Le32(fmt + 8));
      bitsPerSample = Le16(fmt + 18);
      haveFormat = true;
      int64_t padded = (static_cast<int64_t>(size) + 1) & ~int64_t{1};
      // An extensible format names its sample format in the first two bytes of its
      // sub-format: IEEE floats there read as integers would be noise.
      if (tag == 0xFFFE && size >= 40) {
        uint8_t extension[10];
        // With 16 bytes of the body already read, these ten reach up to byte 25, so the
        // sub-format's first two bytes are at index 8.
        if (ReadExactly(from, extension, 10) && Le16(extension + 8) == 3) floatingPoint = true;
        padded -= 10;
      }
      // Skips what is left of the padded body. A plain 16-byte format skips nothing; an extensible
      // one of 40 bytes has had 10 more read and skips 40 - 10 - 16 = 14.
      from.Seek(padded - 16, kSeekFromPosition);
    } else if (std::memcmp(id, "data", 4) == 0) {
      uint8_t sizeBytes[4];
      if (!ReadExactly(from, sizeBytes, 4)) ThrowContents("No data chunk length found.");
      const auto size = static_cast<int32_t>(Le32(sizeBytes));
      // Lengths of 2 GiB and more turn negative in the cast and are refused together with 0.
      if (size <= 0) ThrowContents("Invalid data chunk length.");
      dataSize = remaining = size;
      stream = &from;
      return;
    } else {
      uint8_t sizeBytes[4];
      if (!ReadExactly(from, sizeBytes, 4)) ThrowContents("No unknown chunk length found.");
      const auto size = static_cast<int32_t>(Le32(sizeBytes));
      const int64_t padded = (static_cast<int64_t>(size) + 1) / 2 * 2;
      if (padded < 0) ThrowContents("Invalid unknown chunk length.");
      from.Seek(padded, kSeekFromPosition);
    }
    if (from.IsEnd()) return;
  }
  // Reached only when fewer than four bytes could be read where an identifier should stand; a file
  // that ends right after a chunk has returned above.
  ThrowContents("No chunk identifier found.");
}

void YWavReader::ReadSamples(YSamples& samples) {
  if (remaining == 0 || !samples.HasFrames()) {
    samples.Clear();
    return;
  }
  const int32_t frames = samples.GetFrameCount();
  const int32_t frameSize = channels * (bitsPerSample / 8);
  // The product is formed in 64 bits and then held to the bytes left in the chunk, so the result
  // fits 32 bits again.
  const int32_t readSize = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(frameSize) * frames, remaining));
  // Mono 32-bit floats already lie in the file as the channel holds them, so they are read
  // straight into it without a second buffer.
  if (bitsPerSample == 32 && floatingPoint && channels == 1) {
    if (!ReadExactly(*stream, samples.GetChannel(0), readSize)) ThrowContents("Could not load WAV samples.");
  } else {
    bytes.resize(static_cast<size_t>(readSize));
    if (!ReadExactly(*stream, bytes.data(), readSize)) ThrowContents("Could not load WAV samples.");
    // The file's channels beyond those of the buffer are passed as a surplus; it is 0 after
    // ReadWav, which gives the buffer the file's channel count.
    samples.ConvertPcm(bytes.data(), readSize, bitsPerSample, samples.GetChannelCount(), floatingPoint,
                       channels - samples.GetChannelCount(), 0);
  }
  remaining -= readSize;
}

}  // namespace

void YSamples::ReadWav(YStream& stream) {
  Clear();
  YWavReader reader;
  reader.ReadHeader(stream);
  if (reader.stream == nullptr) {
    // The chunks ended before any sample data: nothing to read.
    Clear();
    return;
  }
  // A data chunk before the format, or a format without channels or with a sample size that
  // has no conversion, leaves no frame size to divide by.
  if (!reader.haveFormat || reader.channels < 1) ThrowContents("No format chunk found.");
  const int32_t bits = reader.bitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) ThrowPlain("Invalid source bitrate.");
  if (reader.sampleRate <= 0) ThrowContents("Invalid sample rate.");
  sourceBits_ = bits;
  SetFloatingPointSource(reader.floatingPoint);
  // Rounded down, so bytes that do not fill a frame are left out: 1000 bytes of 24-bit stereo are
  // 166 frames with 4 bytes over.
  const int32_t frames = reader.dataSize / (reader.channels * (bits / 8));
  // The memory a file asks for is taken only when the file holds the bytes to fill it.
  if (static_cast<int64_t>(frames) * reader.channels * (bits / 8) > samplefiles::RemainingBytes(stream)) {
    ThrowContents("Could not load WAV samples.");
  }
  if (reader.channels != channels_ || frames != frames_ || !(std::fabs(sampleRate_ - reader.sampleRate) < 1e-10)) {
    Clear();
    sampleRate_ = reader.sampleRate;
    SetSize(reader.channels, frames);
  }
  reader.ReadSamples(*this);
}

// Collects the chunks other than format and data, and picks the sampler, loop and instrument
// records out of them as it passes. The sample data are skipped, not read.
void YSampleChunks::Load(YStream& stream) {
  chunks.clear();
  CheckRiff(stream);
  if (stream.IsEnd()) return;
  int64_t dataPosition = -1;
  do {
    uint8_t id[4];
    if (!ReadExactly(stream, id, 4)) ThrowContents("No chunk identifier found.");
    const bool data = std::memcmp(id, "data", 4) == 0;
    // Taken after the identifier, so it points at the data chunk's length field and not at the
    // first sample.
    if (data) dataPosition = stream.GetPosition();
    uint8_t sizeBytes[4];
    if (!ReadExactly(stream, sizeBytes, 4)) ThrowContents("No unknown chunk length found.");
    int64_t size = static_cast<int32_t>(Le32(sizeBytes));
    if (size < 0) ThrowContents("The file format seems to be broken.");
    if (!data) size = (size + 1) & ~int64_t{1};
    if (data || std::memcmp(id, "fmt ", 4) == 0) {
      stream.Seek(size, kSeekFromPosition);
      // In a do loop this goes to the condition, so the end of the stream is still tested.
      continue;
    }
    // Sizes are even here, so bodies up to 1048576 bytes are taken. A larger one ends the
    // collection but keeps the chunks found before it.
    if (size >= 1048577) break;
    Chunk chunk;
    std::memcpy(chunk.id, id, 4);
    chunk.size = static_cast<int32_t>(size);
    chunk.data.resize(static_cast<size_t>(size));
    const int64_t got = stream.Read(chunk.data.data(), size);
    // A file cut off inside the chunk leaves fewer bytes than chunk.size says, so the copies below
    // go by the bytes present.
    chunk.data.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    const size_t have = chunk.data.size();
    if (have == 0) {
      // Nothing of the chunk's body is there to pick records from.
    } else if (std::memcmp(id, "smpl", 4) == 0) {
      std::memcpy(samplerHeader, chunk.data.data(), std::min<size_t>(have, 36));
      hasSampler = true;
      // Byte 28 of a smpl body holds the number of loops; the loop records follow the 36-byte
      // header.
      if (Le32(samplerHeader + 28) != 0) {
        // Only the first loop's 24 bytes are kept. The test matters because the subtraction is
        // unsigned: a body of 50 bytes gives 14, while one under 36 would wrap to a huge count.
        if (have > 36) std::memcpy(firstLoop, chunk.data.data() + 36, std::min<size_t>(have, 60) - 36);
        hasLoop = true;
      }
    } else if (std::memcmp(id, "inst", 4) == 0) {
      std::memcpy(instrument, chunk.data.data(), std::min<size_t>(have, 7));
      hasInstrument = true;
    }
    // Moved only after the records were copied out, since the move takes the body away from the
    // local chunk.
    chunks.push_back(std::move(chunk));
  } while (!stream.IsEnd());
  // Puts the stream back at the length field of the last data chunk met; without one it stays
  // where the walk ended.
  if (dataPosition >= 0) stream.Seek(dataPosition, kSeekFromStart);
}
