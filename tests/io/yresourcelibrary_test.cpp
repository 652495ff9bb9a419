/*
 * Builds resource libraries in memory, writes them to their stream form and checks what reading
 * gives back. LibraryForm produces the bytes that the tests read, cut short or patch, Zlib
 * prepares compressed contents, and ReadError turns a failed read into its error code. A failed
 * read must leave no entries behind, which ReadError checks each time. The last test swaps the
 * global access table, so it has to put the previous one back before it ends.
 */
#include "io/yresourcelibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "file_test_util.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "noise.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;
using Bytes = std::vector<uint8_t>;

YVariant Text(const std::string& text) {
  YVariant value;
  value.SetText(U(text));
  return value;
}

// The number is cut to 32 bits, so offsets and sizes passed here must stay below 2^31.
YVariant Int(int64_t number) {
  YVariant value;
  value.SetInt32(static_cast<int32_t>(number));
  return value;
}

std::string Zlib(const std::string& plain) {
  YMemoryStream out;
  YZlibStream zlib;
  zlib.Open(&out, true, 100);
  zlib.Write(plain.data(), static_cast<int64_t>(plain.size()));
  // The deflater may hold data back until it is told that the input has ended, so out is complete
  // only after this step.
  zlib.FinishDeflate();
  zlib.Close();
  return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The flag only adds an attribute to the definition. The caller must pass bytes that are already
// compressed, as Zlib returns them.
struct Resource {
  std::string id;
  std::string bytes;  // as stored
  bool compressed = false;
};

// A library whose data block holds the resources one after another, in its stream form.
Bytes LibraryForm(const std::vector<Resource>& resources) {
  YResourceLibrary library;
  library.name = U("library");
  YXmlItem* list = library.AppendSubItem(U("resources"));
  std::string block;
  for (const Resource& resource : resources) {
    YXmlItem* item = list->AppendSubItem(U("resource"));
    item->SetAttribute("id", Text(resource.id));
    // The offset is the block's length before this resource is appended, so the append has to stay
    // last in the loop. With "hello" first, the second resource gets offset 5.
    item->SetAttribute("offset", Int(static_cast<int64_t>(block.size())));
    item->SetAttribute("size", Int(static_cast<int64_t>(resource.bytes.size())));
    if (resource.compressed) item->SetAttribute("compressed", Int(1));
    block += resource.bytes;
  }
  // The extra byte keeps the request above zero when there are no bytes to store. The block isn't
  // freed here, because SetData hands it to the library.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(block.size() + 1));
  std::memcpy(bytes, block.data(), block.size());
  library.SetData(bytes, static_cast<int64_t>(block.size()), false);
  YMemoryStream out;
  library.Write(out);
  // The result is a copy, since the stream's block doesn't outlive this function.
  return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

std::string ReadAll(YStream& stream) {
  std::string out;
  char chunk[1000];
  // Reads until a call delivers nothing, so short reads in between don't end the loop early.
  for (int64_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;) out.append(chunk, n);
  return out;
}

// The stream borrows the bytes and is gone on return. One caller even passes a temporary vector,
// so after Read the library has to hold a copy of its own.
void ReadBytes(YResourceLibrary& library, const Bytes& bytes) {
  YMemoryStream in;
  in.Attach(bytes.data(), static_cast<int64_t>(bytes.size()));
  library.Read(in);
}

// Returns -1 when the read succeeds, which keeps success apart from error code 0, used for bad
// entries. The message is written only when an exception comes.
int32_t ReadError(const Bytes& bytes, std::string* message = nullptr) {
  YResourceLibrary library;
  try {
    ReadBytes(library, bytes);
  } catch (const YException& e) {
    EXPECT_EQ(library.entryCount, 0);
    if (message != nullptr) *message = S(e.message);
    return e.code;
  }
  return -1;
}

// Writes the lowest byte first: 17 at position 4 becomes 11 00 00 00 in hex. The four bytes must
// already exist, as nothing is inserted.
void PutInt32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The same length and seed give the same bytes on each run, so a failure can be repeated.
std::string Pattern(size_t n, int seed) {
  std::string out(n, '\0');
  testutil::Lcg lcg(0x9E3779B9u * (seed + 1));
  for (char& c : out) c = static_cast<char>(lcg.Next() >> 24);
  return out;
}

TEST(ResourceLibrary, ReadsBackEveryResourcePlainAndCompressed) {
  const std::string big = Pattern(200000, 1);
  const std::string text(5000, 'a');
  const Bytes form = LibraryForm({{"first", "hello"},
                                  {"Big", big},
                                  {"packed", Zlib(text), true},
                                  {"empty", ""},
                                  {"FIRST", "second with the same id"}});
  YResourceLibrary library;
  ReadBytes(library, form);
  ASSERT_EQ(library.entryCount, 5);

  EXPECT_EQ(ReadAll(*library.GetResource(U("first"))->OpenStream()), "hello");
  // Ids compare without regard to case or accents; the first of two equal ids wins.
  EXPECT_EQ(ReadAll(*library.GetResource(U("FÍRST"))->OpenStream()), "hello");
  EXPECT_EQ(ReadAll(*library.GetResource(U("big"))->OpenRawStream()), big);
  // The raw stream points straight into the library's block and copies nothing. "hello" fills the
  // first 5 bytes, so "Big" starts at 5.
  EXPECT_EQ(library.GetResource(U("big"))->OpenRawStream()->GetData(),
            library.data.bytes + 5);

  YResourceEntry* packed = library.GetResource(U("packed"));
  EXPECT_TRUE(packed->compressed);
  // A second open restarts the stream.
  YStream* stream = packed->OpenStream();
  char head[10];
  // Moves the stream off its start. The next open must still deliver all 5000 characters and not
  // the 4990 that are left.
  ASSERT_EQ(stream->Read(head, 10), 10);
  EXPECT_EQ(ReadAll(*packed->OpenStream()), text);
  try {
    // A raw stream lends the stored bytes as they are, and for a compressed entry these aren't its
    // contents, so the call throws.
    packed->OpenRawStream();
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Attempt to attach compressed resource using memory-stream.");
  }

  char byte;
  // A resource of size 0 still has a stream, which is at its end from the start.
  EXPECT_EQ(library.GetResource(U("empty"))->OpenStream()->Read(&byte, 1), 0);
  EXPECT_TRUE(library.HasResource(U("EMPTY")));
  EXPECT_FALSE(library.HasResource(U("missing")));
  try {
    // HasResource answers false for an unknown id, while GetResource throws and never returns null
    // for it.
    library.GetResource(U("missing"));
    ADD_FAILURE();
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Cannot find requested resource (missing).");
    EXPECT_EQ(e.code, 0);
  }

  // Writing again gives the same library.
  YMemoryStream again;
  library.Write(again);
  YResourceLibrary copy;
  // Write leaves the stream at its end, so it must be rewound before Read. Both arms name the same
  // stream, and the condition is what runs the Seek.
  copy.Read(again.Seek(0, 0) == 0 ? again : again);
  ASSERT_EQ(copy.entryCount, 5);
  EXPECT_EQ(ReadAll(*copy.GetResource(U("packed"))->OpenStream()), text);
  EXPECT_EQ(ReadAll(*copy.GetResource(U("big"))->OpenStream()), big);
}

TEST(ResourceLibrary, NestedLibraryAndFile) {
  const Bytes inner = LibraryForm({{"colour", "red"}});
  // The whole stream form of one library is stored as a resource of another, so the inner one can
  // be read directly from the entry's stream.
  const Bytes outer =
      LibraryForm({{"ystyle", std::string(inner.begin(), inner.end())}});
  testutil::TempFolder folder;
  const std::string path = folder / "lib.yrf";
  // The unnamed stream closes at the end of the statement, so the file is complete before
  // LoadFromFile opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(outer.data()),
                                              static_cast<std::streamsize>(outer.size()));
  YResourceLibrary library;
  YResourceLibrary::LoadFromFile(library, U(path));
  YResourceLibrary style;
  style.Read(*library.GetResource(U("YSTYLE"))->OpenStream());
  EXPECT_EQ(ReadAll(*style.GetResource(U("colour"))->OpenStream()), "red");
  // The definition was written as compressed binary.
  EXPECT_NE(std::memcmp(inner.data() + 12, "\0YBX", 4), 0);
}

TEST(ResourceLibrary, DamagedFormsThrowAndLeaveTheLibraryEmpty) {
  const Bytes form = LibraryForm({{"a", "0123456789"}, {"b", "abcdef"}});
  // Every truncation is a short read of the header, the definition or the data.
  for (size_t n = 0; n < form.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ReadError(Bytes(form.begin(), form.begin() + n)), 256);
  }
  struct Case {
    size_t at;
    uint32_t value;
  };
  // Position 4 holds the length of the definition and position 8 that of the data. Read as signed
  // numbers the values are -1, the largest and the smallest, and all must end in the same error as
  // a short read.
  for (const Case& c : {Case{4, 0xFFFFFFFFu}, Case{8, 0xFFFFFFFFu}, Case{4, 0x7FFFFFFFu},
                        Case{8, 0x7FFFFFFFu}, Case{8, 0x80000000u}}) {
    Bytes bad = form;
    PutInt32(bad, c.at, c.value);
    EXPECT_EQ(ReadError(bad), 256) << c.at << " " << c.value;
  }

  // Entries that reach outside the data block, or lack an attribute.
  auto withEntry = [](const char* offset, const char* size, bool id) {
    // A null offset or size, or a false id, leaves that attribute out. The data block is always 10
    // bytes long.
    YResourceLibrary library;
    YXmlItem* item = library.AppendSubItem(U("resources"))->AppendSubItem(U("resource"));
    if (id) item->SetAttribute("id", Text("x"));
    if (offset) item->SetAttribute("offset", Text(offset));
    if (size) item->SetAttribute("size", Text(size));
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(10));
    std::memset(bytes, 0, 10);
    library.SetData(bytes, 10, false);
    YMemoryStream out;
    library.Write(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
  };
  std::string message;
  // An entry may end exactly at the end of the block: 0 + 10 and 10 + 0 are both 10. The next
  // cases go one byte further.
  EXPECT_EQ(ReadError(withEntry("0", "10", true)), -1);
  EXPECT_EQ(ReadError(withEntry("10", "0", true)), -1);
  // The last pair adds up to 4294967294, which wraps to -2 in 32 bits, so a range check on a
  // 32-bit sum would let it through.
  for (auto [offset, size] : {std::pair{"0", "11"}, std::pair{"11", "0"}, std::pair{"-1", "2"},
                              std::pair{"5", "-1"}, std::pair{"2147483647", "2147483647"}}) {
    EXPECT_EQ(ReadError(withEntry(offset, size, true), &message), 0);
    EXPECT_EQ(message, "Resource (x) does not lie within the library's data.");
  }
  EXPECT_EQ(ReadError(withEntry("0", nullptr, true), &message), 0);
  EXPECT_EQ(message, "Could not find required attribute (size).");
  EXPECT_EQ(ReadError(withEntry("0", "1", false), &message), 0);
  EXPECT_EQ(message, "Could not find required attribute (id).");

  // Damaged compressed bytes fail while reading.
  YResourceLibrary library;
  std::string damaged = Zlib(std::string(3000, 'q'));
  damaged[damaged.size() / 2] ^= 0x55;
  // Byte 2 is the first one behind zlib's two-byte header. Loading the library doesn't look into
  // compressed bytes, so the error comes only when the entry is read.
  damaged[2] ^= 0x55;
  ReadBytes(library, LibraryForm({{"z", damaged, true}}));
  EXPECT_THROW(ReadAll(*library.GetResource(U("z"))->OpenStream()), YException);
}

TEST(ResourceLibrary, DefinitionNoFormReadsLeavesNoEntries) {
  Bytes form(12, 0);
  const std::string junk = "not a tree at all";
  // The header gives 17 bytes of definition and, with its last field left at zero, no data.
  PutInt32(form, 4, static_cast<uint32_t>(junk.size()));
  form.insert(form.end(), junk.begin(), junk.end());
  YResourceLibrary library;
  // Either outcome of the read is accepted. What counts is that no entries are left and a lookup
  // throws.
  try {
    ReadBytes(library, form);
  } catch (const YException&) {
  }
  EXPECT_EQ(library.entryCount, 0);
  EXPECT_THROW(library.GetResource(U("any")), YException);
}

TEST(ResourceLibrary, GlobalAccessReadsInPlaceByDefault) {
  // Null puts the library's own functions back.
  const YResourceLibraryAccess* previous = SetResourceLibraryAccess(nullptr);
  EXPECT_EQ(GetResourceLibraryAccess(), &g_realResourceLibraryAccess);
  const Bytes form = LibraryForm({{"ystyle", "style bytes"}});
  YResourceLibrary library;
  EXPECT_TRUE(GetResourceLibraryAccess()->isEmpty(library));
  YMemoryStream in;
  in.Attach(form.data(), static_cast<int64_t>(form.size()));
  // Unlike Read, this leaves the data where it is, so form must outlive the library. It is
  // declared first and therefore destroyed last.
  library.ReadFromMemory(in);
  EXPECT_FALSE(GetResourceLibraryAccess()->isEmpty(library));
  EXPECT_TRUE(library.data.borrowed);
  // The data block ends the form, and "style bytes" is 11 bytes long.
  EXPECT_EQ(library.data.bytes, form.data() + form.size() - 11);
  EXPECT_EQ(ReadAll(*library.GetResource(U("YStyle"))->OpenStream()), "style bytes");
  GetResourceLibraryAccess()->clear(library);
  EXPECT_EQ(library.entryCount, 0);
  EXPECT_TRUE(GetResourceLibraryAccess()->isEmpty(library));
  SetResourceLibraryAccess(previous);
}

}  // namespace
