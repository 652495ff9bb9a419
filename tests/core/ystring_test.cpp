/*
 * Checks a string record of 16-bit units that keeps its text in one of three places: a borrowed
 * narrow literal, the record itself, or a reference-counted heap block. Each test runs an
 * operation and then reads back kind, block capacity, pointer or reference count, so it pins where
 * the text lives as well as what it says. Up to 59 units fit inline in a YString; the short and
 * medium records move to a block sooner but can share the same blocks. The last test shares one
 * block among threads and expects the count to return to one.
 */
#include "core/ystring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "text_util.h"

using testutil::S;

namespace {

// Unit i is first + i % 26, so a copy that is off by one unit no longer compares equal. With n = 0
// the constructor still gets a valid pointer and yields an inline text, unlike the default
// constructor, whose empty text is borrowed.
YString Units(int32_t n, char16_t first = u'a') {
  std::u16string s;
  for (int32_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(first + i % 26));
  return YString(s.data(), n);
}

constexpr YTextKind kBorrowed = YTextKind::kBorrowed, kInline = YTextKind::kInline,
                     kHeap = YTextKind::kHeap;

}  // namespace

TEST(YStringRecord, EmptyTextIsTheSharedBorrowedLiteral) {
  YString a, b;
  EXPECT_EQ(a.GetKind(), kBorrowed);
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_EQ(a.GetNarrow(), b.GetNarrow());
  EXPECT_EQ(a.GetAt(0), 0);
}

TEST(YStringRecord, LiteralsAreBorrowedAndWidenedWithoutSign) {
  static const char text[] = "caf\xE9";
  YString s(text);
  EXPECT_EQ(s.GetKind(), kBorrowed);
  EXPECT_EQ(s.GetNarrow(), text);
  EXPECT_EQ(s.GetLength(), 4);
  // The byte 0xE9 has its top bit set, so widening it through a signed char would give 0xFFE9
  // instead.
  EXPECT_EQ(s.GetAt(3), 0x00E9);
  EXPECT_TRUE(s == testutil::U("café"));
  EXPECT_TRUE(testutil::U("café") == s);
  EXPECT_FALSE(s == testutil::U("cafe"));
  s.MakeWritable();
  EXPECT_EQ(s.GetKind(), kInline);
  EXPECT_EQ(s.GetAt(3), 0x00E9);
  EXPECT_EQ(std::string(text), "caf\xE9");  // the literal itself never changes
}

// A block needs 2 * length + 10 bytes: 60 units take 130 and get 256, 123 units take exactly 256,
// and 124 units take 258 and so move up to 512. Inline texts report capacity 0.
TEST(YStringRecord, StorageKindAndBlockSizeFollowTheLength) {
  struct Case {
    int32_t length;
    YTextKind kind;
    int32_t capacity;
  } cases[] = {{0, kInline, 0},    {59, kInline, 0},    {60, kHeap, 256},
               {123, kHeap, 256},  {124, kHeap, 512},   {1000, kHeap, 2048}};
  for (const Case& c : cases) {
    YString s = Units(c.length);
    EXPECT_EQ(s.GetKind(), c.kind) << c.length;
    EXPECT_EQ(s.GetBlockCapacity(), c.capacity) << c.length;
    EXPECT_EQ(s.GetLength(), c.length);
    EXPECT_EQ(s.GetAt(c.length), 0) << "NUL behind the text";
  }
  EXPECT_EQ(ytext::BlockSizeFor(60), 256);
  EXPECT_EQ(ytext::BlockSizeFor(123), 256);
  EXPECT_EQ(ytext::BlockSizeFor(124), 512);
}

TEST(YStringRecord, CopiesShareLongTextsAndInlineShortOnes) {
  YString longText = Units(100);
  YString copy(longText);
  EXPECT_EQ(copy.GetKind(), kHeap);
  EXPECT_EQ(copy.GetWide(), longText.GetWide());
  EXPECT_EQ(longText.GetReferences(), 2);

  YString shortText = Units(10);
  YString shortCopy(shortText);
  EXPECT_EQ(shortCopy.GetKind(), kInline);
  EXPECT_NE(shortCopy.GetWide(), shortText.GetWide());

  // A heap text shortened to 59 units copies inline instead of sharing.
  YString shortened = Units(100);
  // Removes everything from index 59 on but leaves the text in its block. The copy below therefore
  // has to choose its storage by length, not by the kind of its source.
  shortened.Delete(59, 100);
  ASSERT_EQ(shortened.GetKind(), kHeap);
  YString fromShortened(shortened);
  EXPECT_EQ(fromShortened.GetKind(), kInline);
  EXPECT_EQ(shortened.GetReferences(), 1);
  EXPECT_TRUE(fromShortened == shortened);
}

TEST(YStringRecord, WriteToOneCopyNeverChangesAnother) {
  YString a = Units(100);
  YString b = a;
  YString c;
  c = b;
  EXPECT_EQ(a.GetReferences(), 3);
  // The block has three owners here, so b must detach before it writes; a and c keep the old block
  // and its count falls to 2.
  b.Append("!");
  EXPECT_EQ(b.GetLength(), 101);
  EXPECT_EQ(a.GetLength(), 100);
  EXPECT_EQ(a.GetReferences(), 2);
  EXPECT_TRUE(a == c);
  EXPECT_FALSE(a == b);
  c.GetBuffer();  // reading the buffer pointer alone changes nothing
  // Has to come before the write through GetBuffer. Without it c would still share its block with
  // a, and the 'Z' would show up in both.
  c.MakeWritable();
  c.GetBuffer()[0] = u'Z';
  EXPECT_EQ(a.GetAt(0), u'a');
  EXPECT_EQ(c.GetAt(0), u'Z');
  EXPECT_EQ(a.GetReferences(), 1);
}

TEST(YStringRecord, ReserveFollowsItsFourCases) {
  YString empty;
  empty.Reserve(0);
  EXPECT_EQ(empty.GetKind(), kInline);
  EXPECT_EQ(empty.GetLength(), 0);

  YString s = Units(150);
  ASSERT_EQ(s.GetBlockCapacity(), 512);
  // Room for 200 units means 410 bytes. The 512-byte block of s already has that, while t below
  // starts with 256 and must move to a larger block.
  s.Reserve(200);
  EXPECT_EQ(s.GetBlockCapacity(), 512);

  YString t = Units(100);
  ASSERT_EQ(t.GetBlockCapacity(), 256);
  t.Reserve(200);
  EXPECT_EQ(t.GetBlockCapacity(), 512);
  EXPECT_TRUE(t == Units(100));

  // Inline text growing past the inline maximum moves to a block.
  YString u = Units(20);
  u.Reserve(59);
  EXPECT_EQ(u.GetKind(), kInline);
  u.Reserve(60);
  EXPECT_EQ(u.GetKind(), kHeap);
  EXPECT_TRUE(u == Units(20));

  // A shared block reserved below its length is copied and cut.
  YString shared = Units(100);
  YString other = shared;
  shared.Reserve(10);
  EXPECT_EQ(shared.GetKind(), kInline);
  EXPECT_EQ(shared.GetLength(), 10);
  EXPECT_EQ(other.GetLength(), 100);
  EXPECT_EQ(other.GetReferences(), 1);

  // A borrowed literal reserved large is widened into a block.
  YString lit("abc");
  lit.Reserve(100);
  EXPECT_EQ(lit.GetKind(), kHeap);
  EXPECT_EQ(S(lit), "abc");
}

TEST(YStringRecord, SelfAssignmentLeavesTheTextUnchanged) {
  YString a = Units(100);
  const YString& alias = a;
  // The block has a single reference, so an assignment that released the target before taking the
  // source would free the very text it is about to keep.
  a = alias;
  EXPECT_TRUE(a == Units(100));
  EXPECT_EQ(a.GetReferences(), 1);
  YString b = Units(5);
  b = b;
  EXPECT_TRUE(b == Units(5));
  YShortString c("abcdef");
  c.CopyFrom(c);
  EXPECT_EQ(c.GetLength(), 6);
}

TEST(YStringRecord, AppendGrowsAndAppendsItself) {
  YString s("ab");
  s.Append(s);
  EXPECT_EQ(S(s), "abab");
  YString big = Units(100);
  // Source and target are the same record, and 200 units outgrow the 256-byte block. The old units
  // must stay readable until they have been copied into the new block twice.
  big.Append(big);
  EXPECT_EQ(big.GetLength(), 200);
  EXPECT_TRUE(big.Mid(100, 100) == Units(100));
  YString e;
  e.Append(YString());
  EXPECT_EQ(e.GetKind(), kBorrowed);  // nothing to append: stays as it was
}

TEST(YStringRecord, ConversionsBetweenTheThreeRecords) {
  // 10 inline units into a short record need a block of 32 bytes (2 * 10 + 10 = 30).
  YShortString small(Units(10));
  EXPECT_EQ(small.GetKind(), kHeap);
  EXPECT_EQ(small.GetBlockCapacity(), 32);

  YShortString three(Units(3));
  EXPECT_EQ(three.GetKind(), kInline);

  // A heap block is shared across record types.
  YString longText = Units(80);
  YMediumString medium(longText);
  YShortString shortFromMedium(medium);
  // The owners are longText, medium and shortFromMedium; building back from the short record adds
  // the fourth without copying a unit.
  EXPECT_EQ(longText.GetReferences(), 3);
  YString back = YString::ConstructFromShort(shortFromMedium);
  EXPECT_EQ(longText.GetReferences(), 4);
  EXPECT_TRUE(back == longText);

  YMediumString m23(Units(23));
  EXPECT_EQ(m23.GetKind(), kInline);
  YMediumString m24(Units(24));
  EXPECT_EQ(m24.GetKind(), kHeap);

  // Literals stay borrowed in every record.
  YShortString lit("parameter");
  EXPECT_EQ(lit.GetKind(), kBorrowed);
  YString fromLit(lit);
  EXPECT_EQ(fromLit.GetKind(), kBorrowed);
  EXPECT_EQ(fromLit.GetNarrow(), lit.GetNarrow());
}

TEST(YStringRecord, AsciiCopiesAndLiteralAssignment) {
  std::string buffer = "temporary text";
  YString copy = YString::ConstructFromAscii(buffer.c_str());
  // Changing the source buffer shows that ConstructFromAscii copied the text; a borrowed one would
  // now begin with 'X'.
  buffer[0] = 'X';
  EXPECT_EQ(S(copy), "temporary text");
  EXPECT_EQ(copy.GetKind(), kInline);

  std::string longBuffer(70, 'q');
  YString longCopy = YString::ConstructFromAscii(longBuffer.c_str());
  EXPECT_EQ(longCopy.GetKind(), kHeap);
  // Three units fit inline, so the assignment gives up the heap block instead of reusing it.
  longCopy.AssignCString("\xE9t\xE9");
  EXPECT_EQ(longCopy.GetKind(), kInline);
  EXPECT_EQ(longCopy.GetAt(0), 0xE9);

  YString held = Units(100);
  held.SetLiteral("Index out of range.");
  EXPECT_EQ(held.GetKind(), kBorrowed);
  EXPECT_EQ(held.GetLength(), 19);
}

TEST(YStringRecord, MoveLeavesTheSourceEmpty) {
  YString a = Units(100);
  const char16_t* units = a.GetWide();
  YString b(std::move(a));
  // The same pointer and a count of 1 show that the block changed hands, with neither a copy nor
  // an extra reference left behind.
  EXPECT_EQ(b.GetWide(), units);
  EXPECT_EQ(a.GetLength(), 0);  // NOLINT: checking the moved-from state on purpose
  EXPECT_EQ(b.GetReferences(), 1);
}

// Copies made and dropped on eight threads at once: a count that is not atomic loses
// increments or decrements and then frees the block early (ASan) or never (leak check).
TEST(YStringRecord, ReferenceCountsHoldAcrossThreads) {
  const YString shared = Units(200);
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared] {
      std::vector<YString> held;
      held.reserve(16);
      for (int i = 0; i < kRounds; ++i) {
        held.emplace_back(shared);
        // Dropping 16 copies at once mixes decrements with the increments of other threads. The
        // reserved capacity is never exceeded, so the vector does not reallocate and copy elements
        // on its own.
        if (held.size() == 16) held.clear();
        if (i % 97 == 0) {
          YString writer = shared;
          writer.Append("x");  // private copy, shared block left alone
          if (writer.GetLength() != 201) std::abort();
        }
      }
    });
  }
  // The threads hold a reference to the local shared, so they must end before it goes out of
  // scope. The count is also settled only once all of them have dropped their copies.
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.GetReferences(), 1);
  EXPECT_TRUE(shared == Units(200));
}
