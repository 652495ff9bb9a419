// libFuzzer target for base64 (and hexadecimal) decoding. The first byte chooses the mode
// (bit 0: hexadecimal allowed; bit 1: the text's units are byte pairs, so units above 255
// occur), the rest is the text. Base64 decoding never throws; hexadecimal decoding throws
// only its one number error. What decodes re-encodes (as base64 and as hexadecimal) into a
// text that decodes to the same bytes, and the count returned is the count written.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/ybase64 && cp tests/fuzz/corpus/ybase64/* /tmp/ybase64/
//   build/fuzz/tests/fuzz/ybase64_fuzz -max_total_time=600 -timeout=10 /tmp/ybase64
#include <cstdint>

#include "core/ybase64.h"
#include "core/yexception.h"
#include "fuzz_util.h"

namespace {

// The bytes the text decodes to; false when decoding refused the text.
bool Decode(const YString& text, bool allowHex, fuzz::Bytes& out) {
  YMemoryStream stream;
  int32_t count;
  try {
    count = Base64Decode(stream, text, allowHex);
  } catch (const YException& e) {
    fuzz::Check(allowHex, "base64 decoding never throws");
    fuzz::Check(e.message == YString("Invalid character to be converted to a number."),
                "hexadecimal decoding throws only its number error");
    return false;
  }
  out = fuzz::BytesOf(stream);
  fuzz::Check(count == static_cast<int32_t>(out.size()), "the count is the bytes written");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool allowHex = (data[0] & 1) != 0;
  const YString text =
      (data[0] & 2) != 0 ? fuzz::Utf16Text(data + 1, size - 1) : fuzz::Latin1Text(data + 1, size - 1);

  fuzz::Bytes bytes;
  if (!Decode(text, allowHex, bytes)) return 0;
  const bool base64 = !allowHex || (text.GetLength() > 0 && text.GetAt(0) == u'$');
  if (base64) {
    fuzz::Check(bytes.size() <= 3 * ((static_cast<size_t>(text.GetLength()) + 3) / 4),
                "base64 gives at most three bytes per four units");
  } else {
    fuzz::Check(bytes.size() == static_cast<size_t>(text.GetLength() / 2),
                "hexadecimal gives one byte per pair");
  }

  YMemoryStream source;
  source.Attach(bytes.data(), static_cast<int64_t>(bytes.size()));
  const YString encoded = BufferToText(source, true, true);
  fuzz::Check(encoded.GetLength() == 1 + 4 * static_cast<int32_t>((bytes.size() + 2) / 3),
              "the encoding has four characters per group behind the dollar");
  fuzz::Bytes again;
  fuzz::Check(Decode(encoded, true, again) && again == bytes, "decode-encode-decode with $");
  const YString plain = encoded.Mid(1, encoded.GetLength() - 1);
  fuzz::Check(Decode(plain, false, again) && again == bytes, "decode-encode-decode without $");

  source.Seek(0, 0);
  YString hex;
  ReadAllHex(source, hex, true);
  fuzz::Check(Decode(hex, true, again) && again == bytes, "decode-hex-decode");
  return 0;
}
