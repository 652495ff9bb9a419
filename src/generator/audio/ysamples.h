#pragma once
// The framework's multichannel sample buffer: equal-length float channels, each in its own
// 32-byte aligned block with one zero guard sample before frame 0 and three after the last
// frame, so that a cubic reader may look one sample back and two ahead anywhere inside a
// channel without a bounds test. A buffer owns its channel memory or borrows someone else's
// (a view into another buffer or into a caller's arrays); a borrowed buffer never frees it.
//
// Audio files are read into it (WAV, AIFF and AIFF-C, the framework's YAF1, FLAC and MP3),
// it can be written as FLAC and it can be resampled in place.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/yintlimits.h"
#include "core/ystring.h"

class YStream;

// The other RIFF chunks of a loaded WAV file, in file order, with the sampler and instrument
// records picked out of them.
struct YSampleChunks {
  struct Chunk {
    char id[4] = {};
    // The chunk's bytes as far as the file held them; its size rounded up to even.
    int32_t size = 0;
    std::vector<uint8_t> data;
  };

  // Walks the RIFF chunks of a WAV stream from its start; throws a YException with code 256
  // ("Invalid file contents. ...") when the walk breaks; what was collected stays.
  void Load(YStream& stream);

  std::vector<Chunk> chunks;
  bool hasInstrument = false;
  bool hasSampler = false;
  bool hasLoop = false;
  // Unshifted note, fine tune, gain, low and high note, low and high velocity.
  uint8_t instrument[7] = {};
  // Nine little-endian 32-bit fields: manufacturer, product, sample period, MIDI unity note,
  // pitch fraction, SMPTE format and offset, number of loops, sampler data size.
  uint8_t samplerHeader[36] = {};
  // The first loop: cue point id, type, start, end, fraction, play count.
  uint8_t firstLoop[24] = {};
};

class YSamples {
 public:
  static constexpr uint8_t kBorrowed = 0x01;
  static constexpr uint8_t kFloatingPointSource = 0x02;
  static constexpr uint8_t k16BitStorage = 0x04;
  static constexpr int32_t kMaxFrames = kInt32Max;

  YSamples();
  ~YSamples();
  YSamples(const YSamples&) = delete;
  YSamples& operator=(const YSamples&) = delete;

  // Frees owned memory and empties the buffer; the channel count, rate, source format and
  // file name stay.
  void Clear();
  // Own memory for channels x frames; nothing when both are the current ones. The frames are
  // not initialised (the guards are). Throws "Out of memory.".
  void SetSize(int32_t channels, int32_t frames);
  // SetSize with a new rate when anything differs; with clear every frame becomes 0.
  void Setup(int32_t channels, double sampleRate, int32_t frames, bool clear);
  // Borrows the caller's arrays: channel i's frame 0 is pointers[i] + offset.
  void AttachChannels(float* const* pointers, int32_t channels, int32_t frames, int32_t offset);
  // Forgets borrowed channels without touching their memory.
  void DetachChannels();
  // A borrowed view of source's frames firstFrame .. firstFrame + min(source frames,
  // maxFrames) - 1; the caller keeps them inside the source and the source alive.
  void ShareFrom(const YSamples& source, int32_t maxFrames, int32_t firstFrame);
  // Multiplies frames first .. last (inclusive, held to the buffer) of every channel.
  void ApplyGain(float gain, int32_t firstFrame, int32_t lastFrame);

  // Replaces the contents with the file's samples, rate and source format, choosing the
  // reader by the extension and trying every reader for an extension it does not know.
  // Throws a YException on failure, also for a file that holds no frame ("Empty audio
  // file."). Does not set the file name.
  void LoadFile(const YString& path);
  void LoadWavFile(const YString& path);
  void LoadAiffFile(const YString& path);
  void LoadYafFile(const YString& path);
  void LoadFlacFile(const YString& path, int32_t maxFrames);
  void LoadMp3File(const YString& path);
  // LoadFile's choice over bytes in memory, for streams that have no file (the extension
  // stands for the file name's).
  void LoadMemory(const void* bytes, int64_t count, const YString& extension);

  // The stream readers; each starts from a cleared buffer and throws a YException.
  void ReadWav(YStream& stream);
  void ReadAiff(YStream& stream);
  void ReadYaf(YStream& stream);
  void ReadFlac(YStream& stream, int32_t maxFrames);
  void ReadMp3(YStream& stream);
  // Encodes the whole buffer as FLAC at the stream's position: 16 bits when the source had
  // fewer than 24, else 24, at the rate rounded to an integer.
  void WriteFlac(YStream& stream) const;

  // Converts interleaved little-endian sample bytes (channels values, then extra values that
  // are skipped, per frame) into channels 0 .. channels - 1 from startFrame on; a start frame
  // of 0 or less sizes the buffer first. Throws "Invalid source bitrate.".
  void ConvertPcm(const void* bytes, int64_t byteCount, int32_t bitsPerSample, int32_t channels,
                  bool floatingPoint, int32_t extraChannels, int32_t startFrame);

  // Stretches every channel over newFrames frames: windowed sinc with highQuality, else the
  // cubic reader; with scale the result is multiplied by old frames / new frames.
  void Resample(int32_t newFrames, bool highQuality, bool scale);
  // Resample to trunc(frames x newRate / rate) frames and take the new rate; nothing when the
  // rounded rates are equal or the buffer has no frames.
  void ChangeSampleRate(double newRate, bool highQuality, bool scale);
  // Writes count frames of destination from offset, reading source at start + k x step with
  // the cubic reader, times gain; frames beyond the source's end become 0. Returns the
  // position after the last frame written. The pan pair, envelope and accumulate inputs of
  // the general form are not needed by any caller and are left out.
  static double RenderResampled(YSamples& destination, int32_t offset, int32_t count,
                                const YSamples& source, double start, double step, float gain);

  int32_t GetChannelCount() const { return channels_; }
  int32_t GetFrameCount() const { return frames_; }
  int32_t GetAllocatedFrames() const { return allocatedFrames_; }
  double GetSampleRate() const { return sampleRate_; }
  void SetSampleRate(double rate) { sampleRate_ = rate; }
  // Frame 0 of channel c; indices -1 .. frames + 2 are readable for owned memory.
  float* GetChannel(int32_t c) const { return data_[static_cast<size_t>(c)]; }
  bool HasFrames() const { return frames_ > 0 && !data_.empty(); }
  bool IsBorrowed() const { return (flags_ & kBorrowed) != 0; }
  bool IsFloatingPointSource() const { return (flags_ & kFloatingPointSource) != 0; }
  int32_t GetSourceBits() const { return sourceBits_; }
  void SetSourceBits(int32_t bits) { sourceBits_ = bits; }
  float GetScale() const { return scale_; }
  const YSampleChunks* GetChunks() const { return chunks_.get(); }

  YString FileName;

 private:
  void AllocateChannel(int32_t c, int32_t frames);
  void SetFloatingPointSource(bool on) {
    flags_ = static_cast<uint8_t>(on ? (flags_ | kFloatingPointSource) : (flags_ & ~kFloatingPointSource));
  }
  // A load's result must hold frames; throws "Empty audio file." otherwise.
  void RequireFrames() const;

  std::vector<float*> data_;
  std::vector<float*> blocks_;
  int32_t frames_ = 0;
  double sampleRate_ = 48000;
  int32_t channels_ = 0;
  float scale_ = 0;
  int32_t allocatedFrames_ = 0;
  std::unique_ptr<YSampleChunks> chunks_;
  int32_t sourceBits_ = 32;
  uint8_t flags_ = kFloatingPointSource;
};
