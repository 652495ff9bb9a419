/*
 * Checks the MD5 stream against known digests and the system's md5sum, and the block-buffering
 * base through a hash that records its blocks. A digest is made in a fixed order: Reset, any
 * number of Write calls, Finalize, then CopyDigest into a memory stream whose bytes are turned
 * into hexadecimal text. Because Write keeps an incomplete block until later bytes fill it,
 * several tests cut the same input at different places and expect the same outcome. Unsupported
 * calls must end in a YException with an exact message.
 */
#include "io/yhashstream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::S;

namespace {

// The digest of bytes written in one call, as lower-case hexadecimal digits.
std::string DigestHex(YMD5Stream& md5) {
  // Finalize has to come before CopyDigest, since MD5 takes in the padding and the message length
  // only at the end.
  md5.Finalize();
  YMemoryStream digest;
  md5.CopyDigest(digest);
  EXPECT_EQ(digest.GetSize(), 16);
  YString hex;
  std::string text = S(ReadAllHex(digest, hex, true));
  // The digits arrive in upper case, while the expected digests and md5sum use lower case. The
  // cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Serves as the reference for split writes, with the whole input in a single Write. An empty
// string becomes a zero-length Write and must still give a digest.
std::string Md5(const std::string& bytes) {
  YMD5Stream md5;
  md5.Reset();
  md5.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  return DigestHex(md5);
}

TEST(YMD5StreamTest, Rfc1321TestSuite) {
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md5(c.input), c.digest) << c.input;

  YMD5Stream md5;
  EXPECT_EQ(md5.DigestSize(), 16);
  EXPECT_TRUE(md5.IsValid());
}

TEST(YMD5StreamTest, AnyDivisionOfTheInputGivesTheSameDigest) {
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 5);
  YMD5Stream bytewise;
  bytewise.Reset();
  for (char b : bytes) bytewise.Write(&b, 1);
  // A null pointer with length zero is accepted and must leave the digest unchanged.
  bytewise.Write(nullptr, 0);
  const std::string whole = Md5(bytes);
  EXPECT_EQ(DigestHex(bytewise), whole);

  // Lengths around the padding boundary (55, 56 and 64 bytes need one or two extra blocks).
  for (size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u}) {
    YMD5Stream split;
    split.Reset();
    // Seven bytes leave a partial block, so the second write must fill it before going on. With n
    // = 120 it brings 113 bytes: 57 complete the first block and 56 stay buffered for the padding.
    split.Write(bytes.data(), 7);
    split.Write(bytes.data() + 7, static_cast<int64_t>(n - 7));
    EXPECT_EQ(DigestHex(split), Md5(bytes.substr(0, n))) << n;
  }
}

TEST(YMD5StreamTest, CopyDigestThroughReadAllHexGivesUpperCaseText) {
  YMD5Stream md5;
  md5.Reset();
  md5.Write("abc", 3);
  md5.Finalize();
  YMemoryStream digest;
  md5.CopyDigest(digest);
  ASSERT_EQ(digest.GetSize(), 16);
  YString hex;
  EXPECT_EQ(ReadAllHex(digest, hex, true), YString("900150983CD24FB0D6963F7D28E17F72"));

  // Reset after a finished digest: the new digest is of the new input only.
  md5.Reset();
  md5.Write("message digest", 14);
  EXPECT_EQ(DigestHex(md5), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(YMD5StreamTest, LargeFileInRandomSplitsAgreesWithMd5sum) {
  std::mt19937_64 random(0x5eed);
  std::vector<uint8_t> bytes(8 * 1024 * 1024 + 13);
  for (size_t i = 0; i < bytes.size(); i += 8) {
    const uint64_t v = random();
    // The length is 5 more than a multiple of 8, so the last round copies 5 bytes; a full 8 would
    // run past the end of the vector.
    std::memcpy(bytes.data() + i, &v, std::min<size_t>(8, bytes.size() - i));
  }
  const testutil::TempFile file(std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(file.ok);
  bool ok = false;
  const std::string output = testutil::RunCommand("md5sum " + testutil::ShellQuote(file.path), ok);
  ASSERT_TRUE(ok);
  const std::string reference = output.substr(0, 32);

  YMD5Stream md5;
  md5.Reset();
  size_t at = 0;
  while (at < bytes.size()) {
    // Mostly small writes, now and then a large one that spans many blocks.
    size_t n = random() % 8 == 0 ? random() % 200000 : random() % 130;
    // The clamp makes the last write stop exactly at the end of the data. A size of 0 can be drawn
    // too; it adds nothing and the loop draws again.
    n = std::min(n, bytes.size() - at);
    md5.Write(bytes.data() + at, static_cast<int64_t>(n));
    at += n;
  }
  EXPECT_EQ(DigestHex(md5), reference);
}

TEST(YMD5StreamTest, ReadingAndPositioningAreNotImplemented) {
  YMD5Stream md5;
  char byte;
  const struct {
    const char* message;
    std::function<void()> call;
  } cases[] = {
      {"Service \"read from stream\" is not implemented.", [&] { md5.Read(&byte, 1); }},
      {"Service \"get stream position\" is not implemented.", [&] { md5.GetPosition(); }},
      {"Service \"flush stream\" is not implemented.", [&] { md5.Flush(); }},
      {"Service \"stream size detection\" is not implemented.", [&] { md5.GetSize(); }},
      {"Trying to write a block of negative size.", [&] { md5.Write(&byte, -1); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception: " << c.message;
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), c.message);
    }
  }
}

// A block digest that records the blocks it is given.
class RecordingHash : public YHashStream {
 public:
  // A block size of 0 skips SetBlockSize and leaves the base unconfigured, the state in which
  // Write has to throw.
  explicit RecordingHash(int64_t blockSize) {
    if (blockSize > 0) SetBlockSize(blockSize);
  }
  // Copies the block's bytes, so the record stays valid whatever happens to the buffer after the
  // call.
  void ProcessBlock(const uint8_t* block) override {
    blocks.emplace_back(reinterpret_cast<const char*>(block),
                        static_cast<size_t>(GetBlockSize()));
  }
  void CopyDigest(YStream&) override {}
  int DigestSize() override { return 0; }
  std::vector<std::string> blocks;
};

TEST(YHashStreamTest, BlockBaseProcessesWholeBlocksAndPadsTheLastWithZeros) {
  std::string bytes(300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + i % 26);

  RecordingHash hash(64);
  hash.Reset();
  // 100 bytes are one block of 64, processed at once, and 36 that wait; Finalize then fills those
  // up with 28 zeros.
  hash.Write(bytes.data(), 100);
  ASSERT_EQ(hash.blocks.size(), 1u);
  EXPECT_EQ(hash.blocks[0], bytes.substr(0, 64));
  EXPECT_EQ(hash.GetBuffered(), 36);
  hash.Finalize();
  ASSERT_EQ(hash.blocks.size(), 2u);
  EXPECT_EQ(hash.blocks[1], bytes.substr(64, 36) + std::string(28, '\0'));
  EXPECT_EQ(hash.GetBuffered(), 0);
  hash.Finalize();  // nothing buffered: nothing to process
  EXPECT_EQ(hash.blocks.size(), 2u);

  // Filling exactly to the block edge, then several blocks in one call.
  hash.blocks.clear();
  // 10 + 54 is exactly 64, so the block must go out during the second write and not wait for more
  // input. The next 200 bytes make three more blocks and leave 8 buffered, which Reset then drops.
  hash.Write(bytes.data(), 10);
  hash.Write(bytes.data() + 10, 54);
  EXPECT_EQ(hash.GetBuffered(), 0);
  hash.Write(bytes.data() + 64, 200);
  ASSERT_EQ(hash.blocks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(hash.blocks[i], bytes.substr(64 * i, 64)) << i;
  EXPECT_EQ(hash.GetBuffered(), 8);
  hash.Reset();
  EXPECT_EQ(hash.GetBuffered(), 0);

  RecordingHash uninitialised(0);
  try {
    uninitialised.Write("x", 1);
    ADD_FAILURE() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(e.message, YString("Cryptographic hash stream has not been initialized."));
    EXPECT_EQ(e.code, kErrorGeneral);
  }
}

}  // namespace
