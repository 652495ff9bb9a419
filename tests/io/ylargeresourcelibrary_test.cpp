/*
 * Packs folders of generated files into a library, opens the library again and compares each
 * file's bytes with the source on disk. The tree of YXmlItem elements drives both directions:
 * packing walks it and asks an opener for each source, and reading restores it so that OpenFile
 * can turn an element into a stream. The tests cover the mapped view set up by Open as well as the
 * plain stream used by Read. Others alter the stored bytes or the attributes, or make sources
 * fail, and check the resulting errors.
 */
#include "io/ylargeresourcelibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "file_test_util.h"
#include "io/yfilestream.h"
#include "io/yhashstream.h"
#include "io/yxmlitem.h"
#include "noise.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;
using Library = YLargeResourceLibrary;

// Gives the same bytes for the same n, seed and flag, so a file can be made again without change.
// The compressible form keeps the top three bits of each number, giving the eight letters 'a' to
// 'h'; the other form keeps the top eight bits and leaves a compressor little to gain.
std::string Pattern(size_t n, uint32_t seed, bool compressible) {
  std::string out(n, '\0');
  testutil::Lcg lcg(0x9E3779B9u * (seed + 1));
  for (size_t i = 0; i < n; ++i) {
    const uint32_t x = lcg.Next();
    out[i] = compressible ? static_cast<char>('a' + (x >> 29)) : static_cast<char>(x >> 24);
  }
  return out;
}

// The parent folders are created first, because names such as "sub/file0.bin" point into a folder
// that may not exist yet.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  testutil::WriteFile(path, bytes);
}

std::string ReadAll(YStream& stream) {
  std::string out;
  char chunk[4096];
  for (int64_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;) out.append(chunk, n);
  return out;
}

std::string Md5Hex(const std::string& bytes) {
  YMD5Stream md5;
  md5.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  md5.Finalize();
  YMemoryStream digest;
  md5.CopyDigest(digest);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int64_t i = 0; i < digest.GetSize(); ++i) {
    out += kHex[digest.GetData()[i] >> 4];
    out += kHex[digest.GetData()[i] & 15];
  }
  return out;
}

// md5sum's digest of each file, by path relative to the folder.
std::map<std::string, std::string> Md5Sums(const std::string& folder, const std::vector<std::string>& names) {
  // Changing into the folder makes md5sum print the names as they were given, so the map keys
  // match the "path" attributes in the library.
  std::string command = "cd '" + folder + "' && /usr/bin/md5sum";
  for (const std::string& name : names) command += " '" + name + "'";
  std::map<std::string, std::string> sums;
  FILE* pipe = popen(command.c_str(), "r");
  char line[4096];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // A line holds 32 digits, two separator characters and then the name, which therefore starts
    // at 34. If the command fails, lines are missing and the caller notices the smaller map.
    sums[text.substr(34)] = text.substr(0, 32);
  }
  if (pipe != nullptr) pclose(pipe);
  return sums;
}

struct StandardOpener : YPackSourceOpener {
  YStream* OpenSource(const YString& base, YXmlItem& element) override {
    return Library::OpenSourceFile(base, element);
  }
};

// A folder of files of many sizes; returns the names relative to the folder.
std::vector<std::string> MakeFiles(const testutil::TempFolder& folder, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string name = (i % 3 == 0 ? "sub/" : "") + std::string("file") + std::to_string(i) + ".bin";
    // Every seventh file, starting with the first, is empty; the others have 1 to 150000 bytes.
    // For i = 1 the size is 7920, and for i = 19 the product 150461 wraps to 461 and gives 462.
    const size_t size = i % 7 == 0 ? 0 : (i * 7919) % 150000 + 1;
    WriteFile(folder / name, Pattern(size, i, i % 2 == 0));
    names.push_back(name);
  }
  return names;
}

// Packs the files into folder/out.ylib through the atomic file stream; returns the batches.
int32_t Pack(const testutil::TempFolder& folder, const std::vector<std::string>& names, int32_t flags,
             const std::string& libraryPath) {
  YXmlItem root;
  root.name = U("backup");
  YStringArray paths;
  for (const std::string& name : names) paths.Add(U(name));
  Library::AddFiles(paths, root);
  StandardOpener opener;
  YFileStream out(U(libraryPath), YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  const int32_t batches = Library::PackFiles(U(folder.Path()), root, out, opener, flags);
  // Closed before returning, because the callers open the finished library by its path.
  out.Close();
  return batches;
}

// Compares the library with md5sum's view of the source files, so the stream code under test is
// not its own only witness. A path that md5sum did not report makes sums.at throw, and the final
// count catches elements missing from the library. The ASSERT checks leave only this helper, not
// the calling test.
void ExpectReadBack(const testutil::TempFolder& folder, const std::vector<std::string>& names,
                    const std::string& libraryPath) {
  const std::map<std::string, std::string> sums = Md5Sums(folder.Path(), names);
  ASSERT_EQ(sums.size(), names.size());
  Library library;
  library.Open(U(libraryPath));
  ASSERT_NE(library.view, nullptr);
  int files = 0;
  for (YXmlItem* item = library.subItems.first; item != nullptr; item = item->next) {
    const std::string path = S(item->GetRequiredAttribute("path").ToString());
    std::unique_ptr<YResourceFileStream> stream(library.OpenFile(*item));
    EXPECT_EQ(Md5Hex(ReadAll(*stream)), sums.at(path)) << path;
    ++files;
  }
  EXPECT_EQ(files, static_cast<int>(names.size()));
}

TEST(LargeResourceLibrary, PacksManyFilesInBatchesAndReadsThemBackMapped) {
  testutil::TempFolder folder;
  const std::vector<std::string> names = MakeFiles(folder, 130);
  const int32_t before = GetGlobals().workerPool.GetThreadCount();
  // Two batches for 130 files and three for 131 fit batches of 65 files: the last file of the
  // second run needs a batch of its own.
  EXPECT_EQ(Pack(folder, names, 3, folder / "backup.ylib"), 2);
  // The shared pool was left as it was.
  EXPECT_EQ(GetGlobals().workerPool.GetThreadCount(), before);
  ExpectReadBack(folder, names, folder / "backup.ylib");

  // This rewrites the first 130 files with identical bytes and adds one, since both names and
  // contents depend only on the index.
  const std::vector<std::string> more = MakeFiles(folder, 131);
  EXPECT_EQ(Pack(folder, more, 3, folder / "more.ylib"), 3);
  ExpectReadBack(folder, more, folder / "more.ylib");
}

TEST(LargeResourceLibrary, EveryFormReadsBackTheSameBytes) {
  testutil::TempFolder folder;
  const std::vector<std::string> names = MakeFiles(folder, 12);
  // Each flag set gets a library file of its own. Reading must work without being told the flags:
  // they are restored from the library and compared below.
  for (int32_t flags : {0, 1, 2, 3, 1 | 8, 3 | 4, 3 | 4 | 8, 3 | 16, 3 | 8 | 16, 2 | 16}) {
    SCOPED_TRACE(flags);
    const std::string path = folder / ("lib" + std::to_string(flags));
    Pack(folder, names, flags, path);
    ExpectReadBack(folder, names, path);
    // Read from a plain stream, without a view, too.
    Library library;
    YFileStream in(U(path), YFileStream::kOpenRead);
    library.Read(in);
    EXPECT_EQ(library.flags, flags);
    EXPECT_EQ(library.view, nullptr);
    // The second element is taken because the first file is empty and would prove little; this one
    // has 7920 bytes. The input stream has to stay open while the file's stream is read, as there
    // is no view to read from.
    YXmlItem* item = library.subItems.first->next;
    std::unique_ptr<YResourceFileStream> stream(library.OpenFile(*item));
    std::ifstream source(folder / S(item->GetRequiredAttribute("path").ToString()), std::ios::binary);
    EXPECT_EQ(ReadAll(*stream), std::string(std::istreambuf_iterator<char>(source), {}));
  }
}

TEST(LargeResourceLibrary, EmptyLibrarySourcePathsAndDefinitionLayout) {
  YXmlItem root;
  root.name = U("backup");
  YMemoryStream out;
  StandardOpener opener;
  // The base folder need not exist here, since an empty tree gives the packer no file to open.
  Library::PackFiles(U("/nonexistent"), root, out, opener, 3);
  YMemoryStream definition;
  YXmlItem::WriteBinary(root, definition, true);
  // Flags 3: the once-compressed definition compressed again, its digest that of the first.
  Library library;
  library.Read(out);
  EXPECT_EQ(library.subItems.count, 0);
  // The last 28 bytes begin with the 16-byte digest, followed by the stored definition's length in
  // 8 bytes, low byte first. With no packed files in front, that length plus 28 has to equal the
  // whole output.
  const uint8_t* trailer = out.GetData() + out.GetSize() - 28;
  static const char kHex[] = "0123456789abcdef";
  std::string storedDigest;
  for (int i = 0; i < 16; ++i) {
    storedDigest += kHex[trailer[i] >> 4];
    storedDigest += kHex[trailer[i] & 15];
  }
  EXPECT_EQ(storedDigest, Md5Hex(std::string(reinterpret_cast<const char*>(definition.GetData()),
                                             definition.GetSize())));
  int64_t stored = 0;
  for (int i = 0; i < 8; ++i) stored |= static_cast<int64_t>(trailer[16 + i]) << (8 * i);
  EXPECT_EQ(stored + 28, out.GetSize());

  // srcpath is where the bytes come from; path stays.
  testutil::TempFolder folder;
  WriteFile(folder / "real.bin", "the real bytes");
  YXmlItem tree;
  Library::AddFile(U(folder.Path()), tree);
  // No such file exists in the folder, yet the element can be added. Packing succeeds only because
  // "srcpath" is set on it before PackFiles runs.
  Library::AddFile(U("virtual/name.bin"), tree);
  YVariant src;
  src.SetText(U("real.bin"));
  tree.subItems.last->SetAttribute("srcpath", src);
  EXPECT_EQ(S(tree.subItems.first->name), "dir");
  YMemoryStream packed;
  Library::PackFiles(U(folder.Path()), tree, packed, opener, 1);
  Library read;
  read.Read(packed);
  YXmlItem* file = read.subItems.last;
  EXPECT_EQ(S(file->GetRequiredAttribute("path").ToString()), "virtual/name.bin");
  std::unique_ptr<YResourceFileStream> stream(read.OpenFile(*file));
  EXPECT_EQ(ReadAll(*stream), "the real bytes");
  // The first element stands for a folder and has no contents, so opening it as a file must throw.
  EXPECT_THROW(read.OpenFile(*read.subItems.first), YException);
}

// Turns the outcome into text, so that success and failure can be compared in the same way.
// Exceptions of other types pass through and fail the test.
std::string Message(const std::function<void()>& body) {
  try {
    body();
  } catch (const YException& e) {
    return S(e.message);
  }
  return "no error";
}

TEST(LargeResourceLibrary, DamagedLibrariesThrow) {
  testutil::TempFolder folder;
  WriteFile(folder / "a.txt", Pattern(5000, 3, true));
  YXmlItem root;
  Library::AddFile(U("a.txt"), root);
  StandardOpener opener;
  YMemoryStream good;
  Library::PackFiles(U(folder.Path()), root, good, opener, 1);
  const std::string bytes(reinterpret_cast<const char*>(good.GetData()), good.GetSize());
  // Reading the definition alone would miss damage in the packed data, so every file is opened and
  // read to its end as well.
  auto readBytes = [](const std::string& data) {
    YMemoryStream in;
    in.Attach(data.data(), static_cast<int64_t>(data.size()));
    Library library;
    library.Read(in);
    for (YXmlItem* item = library.subItems.first; item != nullptr; item = item->next) {
      std::unique_ptr<YResourceFileStream> stream(library.OpenFile(*item));
      ReadAll(*stream);
    }
  };
  EXPECT_EQ(Message([&] { readBytes(bytes); }), "no error");
  // 27 bytes are one short of the 28-byte trailer, so the read fails before any field can be
  // checked.
  EXPECT_EQ(Message([&] { readBytes(bytes.substr(0, 27)); }),
            "Could not read the required data from stream.");
  // Overwrites only the length field, which starts 12 bytes before the end, just after the digest.
  // The rest of the library stays intact, so the error can come only from the length.
  auto withSize = [&](uint64_t size) {
    std::string bad = bytes;
    for (int i = 0; i < 8; ++i) bad[bad.size() - 12 + i] = static_cast<char>(size >> (8 * i));
    return bad;
  };
  EXPECT_EQ(Message([&] { readBytes(withSize(2097153)); }),
            "Invalid large resource library format (incorrect definition size 2097153).");
  // With all bits set the value would be -1 as a signed number; the message has to show it
  // unsigned.
  EXPECT_EQ(Message([&] { readBytes(withSize(~uint64_t{0})); }),
            "Invalid large resource library format (incorrect definition size 18446744073709551615).");
  EXPECT_NE(Message([&] { readBytes(withSize(bytes.size())); }), "no error");
  std::string flipped = bytes;
  // 30 bytes from the end lies two bytes before the trailer, inside the stored definition, so the
  // flipped bit must be caught before its contents are used.
  flipped[flipped.size() - 30] ^= 1;
  EXPECT_EQ(Message([&] { readBytes(flipped); }), "Resource library file is corrupt.");

  // A packed file cut short ends early; a start beyond the data is rejected.
  Library library;
  library.Read(good);
  YXmlItem* file = library.subItems.first;
  YVariant value;
  value.SetInt64(good.GetSize() + 1);
  file->SetAttribute("filestart", value);
  // Setting the view by hand makes the library act as if it were mapped, with viewSize as the
  // limit for the altered start.
  library.view = good.GetData();
  library.viewSize = good.GetSize();
  EXPECT_THROW(library.OpenFile(*file), YException);
  // This start lies inside the data, so OpenFile accepts it. Only 40 bytes remain from there,
  // trailer included, and the error appears when the stream is read.
  value.SetInt64(good.GetSize() - 40);
  file->SetAttribute("filestart", value);
  std::unique_ptr<YResourceFileStream> stream(library.OpenFile(*file));
  EXPECT_THROW(ReadAll(*stream), YException);
  file->RemoveAttribute("filesize");
  EXPECT_EQ(Message([&] { library.OpenFile(*file); }), "Could not find required attribute (filesize).");
}

// A source that fails part-way.
struct FailingStream : YStream {
  // Opening works and the size looks normal, so the failure comes only once packing has begun to
  // read.
  int64_t Read(void*, int64_t) override { ThrowYException(YString("Disk read failed.")); }
  int64_t GetSize() override { return 100; }
};

struct FailingOpener : StandardOpener {
  YStream* OpenSource(const YString& base, YXmlItem& element) override {
    // The root has no parent and is passed on at once; below it, the path's first three letters
    // decide which sources fail.
    if (element.parent != nullptr && S(element.GetAttributeText("path", YString())).find("bad") == 0) {
      return new FailingStream;
    }
    return StandardOpener::OpenSource(base, element);
  }
};

TEST(LargeResourceLibrary, EveryFileThatFailsIsReported) {
  testutil::TempFolder folder;
  WriteFile(folder / "good.txt", "fine");
  YXmlItem root;
  for (const char* name : {"bad1", "good.txt", "bad2"}) Library::AddFile(U(name), root);
  FailingOpener opener;
  for (int32_t flags : {3, 3 | 8}) {
    YMemoryStream out;
    const std::string message =
        Message([&] { Library::PackFiles(U(folder.Path()), root, out, opener, flags); });
    // Without the 8 bit, packing goes on past a failure: "good.txt" between the two bad files does
    // not hide the second one, and the errors are listed in tree order. With it, the single error
    // comes through unchanged, without the summary line.
    if ((flags & 8) == 0) {
      EXPECT_EQ(message, "Could not pack 2 file(s):\nbad1: Disk read failed.\nbad2: Disk read failed.");
    } else {
      EXPECT_EQ(message, "Disk read failed.");
    }
  }
}

TEST(LargeResourceLibrary, TaskIdentityIsItsAddressInSixteenHexDigits) {
  Library::PackFileTask task(nullptr, nullptr, 0, nullptr, nullptr, 0);
  char expected[32];
  // The expected text is padded with zeros to 16 digits in upper case, so the identity has the
  // same length for every address.
  std::snprintf(expected, sizeof expected, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&task)));
  EXPECT_EQ(S(task.GetIdentity()), expected);
  EXPECT_TRUE(task.IsReady());
}

}  // namespace
