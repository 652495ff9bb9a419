// FLAC through libFLAC (read and written) and MP3 through libmad (read).
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <mad.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/yexception.h"
#include "generator/audio/ysamples.h"
#include "generator/audio/ysamples_internal.h"
#include "io/ystream.h"

using samplefiles::ThrowPlain;

namespace {

// ---- FLAC decoding ----

struct FlacDecodeState {
  // Not owned: the stream belongs to the caller of ReadFlac, and the callbacks reach it through
  // their data pointer.
  YStream* stream = nullptr;
  // The decoded samples of each channel, scaled to the 32-bit range.
  std::vector<std::vector<int32_t>> channels;
  uint64_t totalSamples = 0;
  uint32_t sampleRate = 0;
  uint32_t channelCount = 0;
  // Sample size from STREAMINFO; FlacWrite refuses frames that differ from it.
  uint32_t bitsPerSample = 0;
  // Factor that brings a sample of bitsPerSample bits to the 32-bit range.
  int32_t multiplier = 1;
  // Frames per channel at which FlacWrite stops the decoding.
  int64_t frameLimit = 0;
};

// On entry *bytes is the room in the buffer, on return the count delivered. Exceptions are caught
// in this and the other stream callbacks because they must not unwind through the C library; they
// become status codes instead.
FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
  auto* state = static_cast<FlacDecodeState*>(data);
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  int64_t got = 0;
  try {
    got = state->stream->Read(buffer, static_cast<int64_t>(*bytes));
  } catch (const YException&) {
    return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  }
  *bytes = static_cast<size_t>(std::max<int64_t>(got, 0));
  // An empty read means the end of the data, while a read that threw has already aborted the
  // decoding above.
  return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// Offsets count from the start of the stream, the same origin that FlacTell reports from.
FLAC__StreamDecoderSeekStatus FlacSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
  try {
    static_cast<FlacDecodeState*>(data)->stream->Seek(static_cast<int64_t>(offset), kSeekFromStart);
  } catch (const YException&) {
    return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus FlacTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
  try {
    *offset = static_cast<FLAC__uint64>(static_cast<FlacDecodeState*>(data)->stream->GetPosition());
  } catch (const YException&) {
    return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
  try {
    *length = static_cast<FLAC__uint64>(static_cast<FlacDecodeState*>(data)->stream->GetSize());
  } catch (const YException&) {
    return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacEof(const FLAC__StreamDecoder*, void* data) {
  try {
    return static_cast<FlacDecodeState*>(data)->stream->IsEnd();
  } catch (const YException&) {
    // A stream that cannot answer counts as ended, so the decoder does not go on asking for data.
    return true;
  }
}

// Appends one decoded block to the channel vectors. libFLAC hands over one array per channel, so
// nothing has to be deinterleaved.
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* data) {
  auto* state = static_cast<FlacDecodeState*>(data);
  // Frames without a STREAMINFO before them, or whose channel count or sample size is not the
  // stream's, have no channel stream to go to or no scale to come out with.
  if (frame->header.channels != state->channels.size() || state->channels.empty() ||
      frame->header.bits_per_sample != state->bitsPerSample) {
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const uint32_t n = frame->header.blocksize;
  for (size_t c = 0; c < state->channels.size(); ++c) {
    std::vector<int32_t>& out = state->channels[c];
    const size_t start = out.size();
    out.resize(start + n);
    const FLAC__int32* in = buffer[c];
    if (state->multiplier == 1) {
      std::copy(in, in + n, out.begin() + static_cast<std::ptrdiff_t>(start));
    } else {
      // The product stays within 32 bits because the sample size was checked above: the largest
      // 24-bit sample, 8388607, times 256 is 2147483392.
      for (uint32_t i = 0; i < n; ++i) out[start + i] = in[i] * state->multiplier;
    }
  }
  // Aborting makes the decoder's process call return false, so ReadFlac refuses a file that
  // reaches the limit and does not cut it short. The test follows a whole block: with blocks of
  // 4096 and a limit of 10000 the vectors stop at 12288 frames.
  return static_cast<int64_t>(state->channels[0].size()) >= state->frameLimit ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                                                             : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Takes the stream's figures from STREAMINFO, which comes before the audio frames. Fields that are
// 0 leave the state as it was; for the total, 0 is FLAC's way of saying unknown.
void FlacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  auto* state = static_cast<FlacDecodeState*>(data);
  const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
  if (info.total_samples != 0) state->totalSamples = info.total_samples;
  if (info.sample_rate != 0) state->sampleRate = info.sample_rate;
  if (info.channels != 0) state->channelCount = info.channels;
  if (info.bits_per_sample != 0) state->bitsPerSample = info.bits_per_sample;
  // Makes the vectors that FlacWrite appends to; until this has run, it aborts on any frame.
  state->channels.resize(state->channelCount);
  // The sample size decides the shift to the 32-bit range: a 16-bit 16384 times 65536 is
  // 1073741824, which ReadFlac turns into 0.5.
  switch (state->bitsPerSample) {
    case 8:
      state->multiplier = 1 << 24;
      break;
    case 16:
      state->multiplier = 1 << 16;
      break;
    case 24:
      state->multiplier = 1 << 8;
      break;
    default:
      state->multiplier = 1;
      break;
  }
}

// libFLAC does not initialise a decoder without an error callback. Nothing is recorded here;
// ReadFlac goes by the result of the process call and the figures in the state.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// ---- FLAC encoding ----

FLAC__StreamEncoderWriteStatus FlacEncodeWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                               uint32_t, uint32_t, void* data) {
  if (bytes == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  try {
    static_cast<YStream*>(data)->Write(buffer, static_cast<int64_t>(bytes));
  } catch (const YException&) {
    // The encoder passes this failure on as a false result from its process or finish call, where
    // WriteFlac throws.
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Needed at the end of encoding, when the encoder goes back to fill in the STREAMINFO block with
// figures it only knows by then, such as the checksum of the samples.
FLAC__StreamEncoderSeekStatus FlacEncodeSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
  try {
    static_cast<YStream*>(data)->Seek(static_cast<int64_t>(offset), kSeekFromStart);
  } catch (const YException&) {
    // Unsupported, unlike an error status, lets the encoder finish and leave the header as it was
    // first written.
    return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
  }
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

// The encoder notes where STREAMINFO was written and later hands that position to FlacEncodeSeek,
// so both must count from the start of the stream.
FLAC__StreamEncoderTellStatus FlacEncodeTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
  try {
    *offset = static_cast<FLAC__uint64>(static_cast<YStream*>(data)->GetPosition());
  } catch (const YException&) {
    return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
  }
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// Would receive the final STREAMINFO; the encoder already rewrites that block itself through the
// seek callback.
void FlacEncodeMetadata(const FLAC__StreamEncoder*, const FLAC__StreamMetadata*, void*) {}

// Lets a unique_ptr free the encoder on every way out of WriteFlac, exceptions included.
struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

// Joins our text and libFLAC's own name for the status or state, so the message tells which
// condition stopped the encoder.
[[noreturn]] void ThrowWithName(const char* text, const char* name) {
  YString message = YString::ConstructFromAscii(text);
  message.Append(YString::ConstructFromAscii(name));
  ThrowPlain(message);
}

// ---- MP3 decoding ----

struct Mp3DecodeState {
  // Points into the byte vector of ReadMp3, which has to live until the decoder has run.
  const unsigned char* data = nullptr;
  unsigned long length = 0;
  // Set once Mp3Input has handed over the data.
  bool given = false;
  uint32_t sampleRate = 0;
  // Like the rate, this is the value of the latest decoded frame, because Mp3Output overwrites it
  // each time.
  uint32_t channels = 0;
  std::vector<float> samples[2];
};

// libmad calls this whenever it has used up its input. The first call gives it the whole file, the
// second ends the run.
mad_flow Mp3Input(void* data, mad_stream* stream) {
  auto* state = static_cast<Mp3DecodeState*>(data);
  if (state->given) return MAD_FLOW_STOP;
  state->given = true;
  mad_stream_buffer(stream, state->data, state->length);
  return MAD_FLOW_CONTINUE;
}

mad_flow Mp3Output(void* data, const mad_header* header, mad_pcm* pcm) {
  auto* state = static_cast<Mp3DecodeState*>(data);
  state->channels = std::min<uint32_t>(pcm->channels, 2);
  state->sampleRate = header->samplerate;
  // Channel 0 is in every frame, so its length is the position in time for both channels. It must
  // be taken before the loop makes the vectors longer.
  const size_t k = state->samples[0].size();
  const uint32_t n = pcm->length;
  for (uint32_t c = 0; c < state->channels; ++c) {
    std::vector<float>& out = state->samples[c];
    // A channel that the earlier frames did not have starts with silence where they were.
    out.resize(k + n, 0.0f);
    for (uint32_t j = 0; j < n; ++j) {
      // libmad's samples are fixed-point numbers with MAD_F_FRACBITS fraction bits, so 1 <<
      // MAD_F_FRACBITS stands for 1.0 and half of that gives 0.5.
      const float v = static_cast<float>(pcm->samples[c][j] * (1.0 / (1 << MAD_F_FRACBITS)));
      // Decoded peaks can pass full scale, as MP3 does not keep the exact waveform.
      out[k + j] = std::clamp(v, -1.0f, 1.0f);
    }
  }
  return MAD_FLOW_CONTINUE;
}

// Carries on after an error, so that a damaged frame or bytes that are no audio, such as a tag,
// cost only themselves and not the rest of the file.
mad_flow Mp3Error(void*, mad_stream*, mad_frame*) { return MAD_FLOW_CONTINUE; }

}  // namespace

// Decodes the whole file into a local state first and touches this object only after the checks,
// so a failed load leaves the old samples in place.
void YSamples::ReadFlac(YStream& stream, int32_t maxFrames) {
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  if (decoder == nullptr) ThrowPlain("Error allocating FLAC decoder.");
  FLAC__stream_decoder_set_md5_checking(decoder, true);
  FlacDecodeState state;
  state.stream = &stream;
  state.frameLimit = maxFrames;
  // No owner object holds the decoder, so each way out has to delete it before throwing.
  if (FLAC__stream_decoder_init_stream(decoder, FlacRead, FlacSeek, FlacTell, FlacLength, FlacEof, FlacWrite,
                                       FlacMetadata, FlacError, &state) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    FLAC__stream_decoder_delete(decoder);
    ThrowPlain("Error initializing FLAC decoder.");
  }
  const bool processed = FLAC__stream_decoder_process_until_end_of_stream(decoder);
  // All results are in the state by now, so the decoder can go before the checks that may throw.
  FLAC__stream_decoder_delete(decoder);
  // A file without STREAMINFO fails here, its figures still being 0. Rates from 11000 to 9999999
  // Hz and one to eight channels pass; an 8000 Hz file is refused.
  if (!processed || state.bitsPerSample < 8 || state.bitsPerSample > 64 || state.sampleRate < 11000 ||
      state.sampleRate > 9999999 || state.channelCount < 1 || state.channelCount > 8 || state.channels.empty()) {
    ThrowPlain("Could not load FLAC file.");
  }
  sourceBits_ = static_cast<int32_t>(state.bitsPerSample);
  // Counts what was decoded and not what the header promised. FlacWrite lengthens all channels
  // together, so the first speaks for the rest.
  const auto frames = static_cast<int32_t>(state.channels[0].size());
  const auto channels = static_cast<int32_t>(state.channelCount);
  // A buffer that already has the right shape and rate is kept and overwritten.
  if (channels != channels_ || frames != frames_ || !(std::fabs(sampleRate_ - state.sampleRate) < 1e-10)) {
    Clear();
    sampleRate_ = state.sampleRate;
    SetSize(channels, frames);
  }
  for (int32_t c = 0; c < channels && frames > 0; ++c) {
    const std::vector<int32_t>& in = state.channels[static_cast<size_t>(c)];
    float* out = GetChannel(c);
    // The factor is 1 / 2147483647, applied in double before rounding to float.
    for (int32_t i = 0; i < frames; ++i) out[i] = static_cast<float>(in[static_cast<size_t>(i)] * 4.656612875245797e-10);
  }
}

void YSamples::WriteFlac(YStream& stream) const {
  const int32_t frames = HasFrames() ? frames_ : 0;
  const int32_t channels = channels_;
  // The file is written with 16 or 24 bits: an 8-bit source becomes 16, a 32-bit source 24.
  const int32_t bits = sourceBits_ < 24 ? 16 : 24;
  std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
  if (encoder == nullptr) ThrowPlain("Error allocating FLAC encoder.");
  FLAC__StreamEncoder* e = encoder.get();
  const double rate = std::nearbyint(sampleRate_);
  // The highest rate is what fits STREAMINFO's 20-bit field, and the negated test also refuses
  // NaN. It must precede the cast to an unsigned integer further down. The setters only store
  // their values; one that FLAC cannot hold, such as nine channels, fails at the init call.
  if (channels < 1 || !(rate >= 1 && rate <= 1048575) || !FLAC__stream_encoder_set_verify(e, true) ||
      !FLAC__stream_encoder_set_compression_level(e, 8) ||
      // A rate that FLAC's frame headers cannot name (above 65535 Hz and no multiple of
      // 10 Hz) leaves the streamable subset; the file is still whole FLAC.
      !FLAC__stream_encoder_set_streamable_subset(e, false) ||
      !FLAC__stream_encoder_set_channels(e, static_cast<uint32_t>(channels)) ||
      !FLAC__stream_encoder_set_bits_per_sample(e, static_cast<uint32_t>(bits)) ||
      !FLAC__stream_encoder_set_sample_rate(e, static_cast<uint32_t>(rate)) ||
      !FLAC__stream_encoder_set_total_samples_estimate(e, static_cast<FLAC__uint64>(frames) * static_cast<uint32_t>(channels))) {
    ThrowPlain("Error initializing FLAC encoder.");
  }
  const FLAC__StreamEncoderInitStatus init =
      FLAC__stream_encoder_init_stream(e, FlacEncodeWrite, FlacEncodeSeek, FlacEncodeTell, FlacEncodeMetadata, &stream);
  if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    ThrowWithName("Error initializing FLAC encoder.", FLAC__StreamEncoderInitStatusString[init]);
  }
  // The buffer holds at most 4096 values, which is 2048 frames of stereo. Init has refused more
  // than eight channels by now, so a block has at least 512 frames and the loop moves on.
  const int32_t block = 4096 / channels;
  std::vector<FLAC__int32> interleaved(static_cast<size_t>(block) * static_cast<size_t>(channels));
  for (int32_t first = 0; first < frames; first += block) {
    const int32_t n = std::min(block, frames - first);
    for (int32_t k = 0; k < n; ++k) {
      for (int32_t c = 0; c < channels; ++c) {
        // Held to full scale first: a louder or broken sample would wrap around or make the
        // encoder's verification fail. The scale is the power of two that the reader divides
        // by, so that a sample read back writes the same integer again: a stored period
        // survives any number of saves and loads unchanged.
        float x = data_[static_cast<size_t>(c)][first + k];
        // NaN has to be caught first, since clamp would pass it through.
        x = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
        // Truncation is enough to get a stored integer back. ReadFlac's factor is a trace above 1
        // / 2^31, but rounding to float removes that: 12345 is read as exactly 12345 / 32768 and
        // written as 12345. The min is for 1.0, which would give 32768, one more than 16 bits
        // hold; -1.0 fits as -32768.
        const FLAC__int32 v = bits == 16
                                  ? std::min(static_cast<int32_t>(static_cast<double>(x) * 32768.0), 32767)
                                  : std::min(static_cast<int32_t>(static_cast<double>(x) * 8388608.0), 8388607);
        interleaved[static_cast<size_t>(k) * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
      }
    }
    // The count is in frames, not in single values. False can come from a failed write or from the
    // encoder's own verification.
    if (!FLAC__stream_encoder_process_interleaved(e, interleaved.data(), static_cast<uint32_t>(n))) {
      ThrowWithName("Error encoding FLAC stream.", FLAC__stream_encoder_get_resolved_state_string(e));
    }
  }
  // Flushes the last, shorter block and updates STREAMINFO. Called here and not left to the
  // deleter, which would lose the result.
  if (!FLAC__stream_encoder_finish(e)) {
    ThrowWithName("Error finishing FLAC stream.", FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(e)]);
  }
}

void YSamples::ReadMp3(YStream& stream) {
  Clear();
  std::vector<unsigned char> bytes(static_cast<size_t>(samplefiles::RemainingBytes(stream)));
  // Cut to what was really read, so that the decoder never sees the unread tail of the buffer.
  bytes.resize(static_cast<size_t>(std::max<int64_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size())), 0)));
  Mp3DecodeState state;
  state.data = bytes.data();
  state.length = static_cast<unsigned long>(bytes.size());
  mad_decoder decoder;
  mad_decoder_init(&decoder, &state, Mp3Input, nullptr, nullptr, Mp3Output, Mp3Error, nullptr);
  // Runs in this thread and returns once Mp3Input has nothing more to give. Its result is not
  // used: the samples collected decide below whether the load worked.
  mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
  mad_decoder_finish(&decoder);
  // A longer file is cut at kMaxFrames, where ReadFlac refuses one that reaches its limit.
  const auto frames = static_cast<int32_t>(std::min<size_t>(state.samples[0].size(), kMaxFrames));
  const auto channels = static_cast<int32_t>(state.channels);
  if (channels == 0 || frames == 0) {
    // Nothing decodable: the buffer stays empty and LoadFile says so.
    sampleRate_ = 0;
    channels_ = 0;
    return;
  }
  Clear();
  sampleRate_ = state.sampleRate;
  SetSize(channels, frames);
  for (int32_t c = 0; c < channels; ++c) {
    std::vector<float>& in = state.samples[c];
    // Brings the channel to the capped length, so that the copy stays inside the vector.
    in.resize(static_cast<size_t>(frames), 0.0f);
    std::copy(in.begin(), in.begin() + frames, GetChannel(c));
  }
}
