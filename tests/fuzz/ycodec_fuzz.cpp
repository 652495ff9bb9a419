// libFuzzer target for the text codecs' decoders. The first byte chooses the codec (ASCII,
// UTF-8, UTF-16 or one of the code pages), the rest are the bytes. Decoding never fails and
// stops at the first NUL (a NUL unit for UTF-16); what it gives encodes to bytes that decode
// to the same text (exactly the same bytes for ASCII and UTF-16). The line reader over the
// same bytes gives the same text line by line, and the channel writer writes what Encode
// gives. UTF-8 decodes to well-formed UTF-16 without a byte-order mark.
//
// One exception is kept on purpose: U+10FE01 to U+10FEFF carry one raw byte of a file name
// and encode as that byte, so a text holding them has no UTF-8 round trip.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/ycodec && cp tests/fuzz/corpus/ycodec/* /tmp/ycodec/
//   build/fuzz/tests/fuzz/ycodec_fuzz -max_total_time=600 -timeout=10 /tmp/ycodec
#include <algorithm>
#include <cstdint>

#include "core/yexception.h"
#include "io/ycodec.h"
#include "fuzz_util.h"

namespace {

constexpr int32_t kCodecCount = 3 + kCodePageCount;

YCodec* CodecAt(int32_t index) {
  if (index == 0) return YCodec::GetAscii();
  if (index == 1) return YCodec::GetUtf8();
  if (index == 2) return YCodec::GetUtf16();
  return GetCodePageCodec(index - 3);
}

fuzz::Bytes BufferBytes(YMemoryBuffer buffer) {
  fuzz::Bytes bytes(buffer.data, buffer.data + buffer.size);
  buffer.Free();
  return bytes;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Whether the text is well-formed UTF-16; carriers tells whether it holds a raw-byte code
// point.
bool WellFormed(const YString& text, bool& carriers) {
  carriers = false;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t u = text.GetAt(i);
    if (IsLow(u)) return false;
    if (!IsHigh(u)) continue;
    if (i + 1 >= text.GetLength() || !IsLow(text.GetAt(i + 1))) return false;
    const uint32_t cp = 0x10000 + ((u - 0xD800u) << 10) + (text.GetAt(i + 1) - 0xDC00u);
    if (cp >= 0x10FE01 && cp <= 0x10FEFF) carriers = true;
    ++i;
  }
  return true;
}

// The text the line reader must give for a decoded text: CRs dropped and every line,
// the last one too, ended by one LF; an empty last line is no line.
YString ExpectedLines(const YString& decoded) {
  YString out;
  for (int32_t i = 0; i < decoded.GetLength(); ++i) {
    if (decoded.GetAt(i) != u'\r') out.Append(YString(decoded.Mid(i, 1)));
  }
  if (!out.IsEmpty() && out.GetAt(out.GetLength() - 1) != u'\n') out.Append(YString(u"\n"));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const int32_t index = data[0] % kCodecCount;
  YCodec* codec = CodecAt(index);
  const uint8_t* bytes = data + 1;
  const int64_t n = static_cast<int64_t>(size) - 1;

  const YString text = codec->Decode(bytes, n);
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    fuzz::Check(text.GetAt(i) != 0, "decoding stops at the first NUL");
  }

  // The bytes that decoding read: those before the NUL (unit) it stopped at.
  int64_t used = 0;
  if (index == 2) {
    while (used + 1 < n && (bytes[used] | bytes[used + 1]) != 0) used += 2;
  } else {
    while (used < n && bytes[used] != 0) ++used;
  }

  bool carriers = false;
  if (index == 1) {
    fuzz::Check(WellFormed(text, carriers), "UTF-8 decodes to well-formed UTF-16");
    for (int32_t i = 0; i < text.GetLength(); ++i) {
      fuzz::Check(text.GetAt(i) != 0xFEFF, "UTF-8 drops the byte-order mark");
    }
  } else {
    fuzz::Check(text.GetLength() == (index == 2 ? used / 2 : used), "one unit per unit read");
  }

  const fuzz::Bytes encoded = BufferBytes(codec->Encode(text, false));
  if (index == 0 || index == 2) {
    fuzz::Check(encoded == fuzz::Bytes(bytes, bytes + used), "the same bytes come back");
  }
  if (!carriers) {
    const YString again = codec->Decode(encoded.data(), static_cast<int64_t>(encoded.size()));
    fuzz::Check(again == text, "decode-encode-decode keeps the text");
  }
  fuzz::Bytes terminated = BufferBytes(codec->Encode(text, true));
  const size_t nul = index == 2 ? 2 : 1;
  fuzz::Check(terminated.size() == encoded.size() + nul &&
                  std::equal(encoded.begin(), encoded.end(), terminated.begin()) &&
                  terminated.back() == 0,
              "a terminated encoding is the encoding and a NUL");

  // The same bytes line by line through a channel.
  YMemoryStream source;
  if (index == 2) codec->WriteHeader(source);
  source.Write(bytes, used);
  source.Seek(0, 0);
  YTextChannel reader;
  reader.Open(source, codec, false);
  YString lines;
  YString line;
  int32_t guard = 0;
  while (codec->ReadLine(reader, line)) {
    fuzz::Check(++guard <= used + 1, "the line reader ends");
    lines.Append(line);
    lines.Append(YString(u"\n"));
  }
  reader.Close();
  fuzz::Check(lines == ExpectedLines(text), "the line reader reads what Decode reads");

  // The channel writer writes what Encode gives.
  YMemoryStream written;
  YTextChannel writer;
  writer.Open(written, codec, true);
  codec->Write(writer, text);
  writer.Close();
  fuzz::Bytes expected;
  if (index == 2) expected = {0xFF, 0xFE};
  expected.insert(expected.end(), encoded.begin(), encoded.end());
  fuzz::Check(fuzz::BytesOf(written) == expected, "the channel writes the encoding");
  return 0;
}
