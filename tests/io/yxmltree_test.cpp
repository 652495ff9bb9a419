/*
 * Checks an in-memory XML item tree: attribute and sub-item lookups, binary values, copying,
 * comparing, merging, removal and random mixing. The tests build trees by hand, run an operation,
 * then inspect the linked lists, the stored values and the two cache pointers that an item keeps
 * from its last lookups. Those caches tie the calls together: a Has lookup fills one, the Get
 * without arguments reads it, and a removal must not leave it pointing at a freed record. Random
 * mixing draws from a shared generator state, so the tests set that state directly before the call
 * and can replay the same draws themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yrandom.h"
#include "core/ytextfilter.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

YVariant Int(int32_t v) {
  YVariant x;
  x.SetInt32(v);
  return x;
}

YVariant Text(const YString& v) {
  YVariant x;
  x.SetText(v);
  return x;
}

// Walks the direct sub-items in list order and keeps their spelling, so one vector comparison
// checks membership, order, duplicates and letter case together.
std::vector<std::string> Names(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlItem* s = item.subItems.first; s != nullptr; s = s->next) {
    names.push_back(S(s->name));
  }
  return names;
}

std::vector<std::string> AttributeNames(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlAttribute* n = item.attributes.first; n != nullptr; n = n->next) {
    names.push_back(S(YString(n->key.name)));
  }
  return names;
}

// Appends the whole sub-tree to out, each parent before its children, and leaves root itself out.
// For a root with a [b] and c the result is a, b, c. Nothing is cleared first, so a caller that
// wants a fresh list passes an empty vector.
void Collect(const YXmlItem& root, std::vector<const YXmlItem*>& out) {
  for (const YXmlItem* item = root.subItems.first; item != nullptr; item = item->next) {
    out.push_back(item);
    Collect(*item, out);
  }
}

// Every cache in the tree is null or points at a live record of the item's own sub-tree (or
// attribute list). The cache pointers are only compared, never followed: a freed record
// would still read as an item.
void ExpectCachesValid(const YXmlItem& item) {
  if (item.subItemCache != nullptr) {
    // A recursive search stores a deep hit in the ancestors it passed through, so the cached
    // record may lie several levels down and a look at the direct children would not be enough.
    std::vector<const YXmlItem*> below;
    Collect(item, below);
    EXPECT_NE(std::find(below.begin(), below.end(), item.subItemCache), below.end())
        << "the sub-item cache of '" << S(item.name) << "' points outside its sub-tree";
  }
  if (item.attributeCache != nullptr) {
    bool found = false;
    for (const YXmlAttribute* n = item.attributes.first; n != nullptr; n = n->next) {
      found = found || n == item.attributeCache;
    }
    EXPECT_TRUE(found) << "the attribute cache of '" << S(item.name) << "' is stale";
  }
  // The descent covers items that no lookup has named directly, so a stale pointer deep in the
  // tree is reported along with the name of the item that holds it.
  for (const YXmlItem* s = item.subItems.first; s != nullptr; s = s->next) ExpectCachesValid(*s);
}

// Turns the outcome of a call into one string, "message (code)", so a single comparison covers the
// throw, its text and its code. A call that returns normally gives "no exception", which makes a
// missing throw readable in the failure output. Exceptions of other types pass through and fail
// the test.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const YException& e) {
    return S(e.message) + " (" + std::to_string(e.code) + ")";
  }
  return "no exception";
}

// ---- attributes ----

TEST(YXmlTreeTest, AttributeLookupsAndTheirCache) {
  YXmlItem item;
  item.SetAttribute("value", Int(7));
  item.SetAttribute("other", Text("x"));

  // The lookup ignores ASCII case and stores the node it found; the next line reads that node
  // without naming the attribute again.
  EXPECT_TRUE(item.HasAttribute("VALUE"));
  EXPECT_EQ(item.GetAttribute().ToInt(), 7);
  // The write goes through the returned reference into the node itself. The lookup by name on the
  // next line would still see 7 if the fetch handed out a copy.
  item.GetAttribute().SetInt32(8);
  EXPECT_EQ(item.GetRequiredAttribute("value").ToInt(), 8) << "the fetch gives the stored value";

  // A failed lookup resets the cache instead of keeping the earlier hit, so a caller that ignores
  // the result gets an exception and not the value of another attribute.
  EXPECT_FALSE(item.HasAttribute("missing"));
  EXPECT_EQ(item.attributeCache, nullptr);
  EXPECT_EQ(ErrorOf([&] { item.GetAttribute(); }),
            "There is no attribute in the cache. Previous call to HasAttribute probably did not "
            "succeed. (0)");

  // The required lookup and the text lookup leave the cache alone.
  ASSERT_TRUE(item.HasAttribute("other"));
  // The cached node is "other". The calls below look up different names, one of them with a
  // failure, and the comparison at the end shows that neither kind moved the pointer.
  const YXmlAttribute* cached = item.attributeCache;
  EXPECT_EQ(ErrorOf([&] { item.GetRequiredAttribute(YHashedName(U("Fehlt-ü"))); }),
            "Could not find required attribute (Fehlt-ü). (0)");
  EXPECT_EQ(S(item.GetAttributeText("value", "none")), "8");
  EXPECT_EQ(S(item.GetAttributeText("nothing", U("fällt"))), "fällt");
  EXPECT_EQ(item.attributeCache, cached);
}

TEST(YXmlTreeTest, AttributeKeysFoldAsciiCaseButNotAccents) {
  YXmlItem item;
  // Attribute names are stricter than sub-item names: only ASCII letters fold. So "é" matches
  // neither "e" nor "É", yet it does match the same character held in an 8-bit string, since the
  // character counts and not the storage.
  item.SetAttribute(YHashedName(U("é")), Int(1));
  EXPECT_FALSE(item.HasAttribute("e")) << "the hashes differ";
  EXPECT_FALSE(item.HasAttribute(YHashedName(U("É"))));
  EXPECT_TRUE(item.HasAttribute(YHashedName(YString("\xE9")))) << "the same name stored 8-bit";

  item.SetAttribute("Level", Int(1));
  // Setting an existing name under another case replaces the value in the node already there. That
  // node keeps its first spelling and its place: after the values 1, 2 and 4 the list still says
  // "Level", before "after", and holds 4.
  item.SetAttribute("LEVEL", Int(2));
  item.SetAttribute("after", Int(3));
  item.SetAttribute("level", Int(4));
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"é", "Level", "after"}))
      << "one node, at the first node's place";
  EXPECT_EQ(item.GetRequiredAttribute("level").ToInt(), 4);
  // The reference returned must be the stored value and not a temporary, so that a caller can go
  // on filling it in. "after" is the last node, which gives the address to compare with.
  YVariant& stored = item.SetAttribute("after", Text("t"));
  EXPECT_EQ(&stored, &item.attributes.last->value);
}

TEST(YXmlTreeTest, RemoveAttributeDropsTheNodeAndItsCache) {
  YXmlItem item;
  item.SetAttribute("a", Int(1));
  item.SetAttribute("b", Int(2));
  item.SetAttribute("c", Int(3));

  // The cache is set to "a" first, so that removing "b" tests an unrelated node and removing "a"
  // tests the cached one.
  ASSERT_TRUE(item.HasAttribute("a"));
  item.RemoveAttribute("B");
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(item.GetAttribute().ToInt(), 1) << "the cache pointed elsewhere and stays";

  item.RemoveAttribute("a");
  EXPECT_EQ(item.attributeCache, nullptr);
  // Removing a name that is not there is allowed and changes nothing.
  item.RemoveAttribute("nothing");
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"c"}));
}

TEST(YXmlTreeTest, FormatterTakesAKeysName) {
  const YHashedName key(U("Schlüssel"));
  EXPECT_EQ(S(YFormatter("[{0}]").ArgKey(key).GetText()), "[Schlüssel]");
}

// ---- sub-items ----

TEST(YXmlTreeTest, SubItemLookups) {
  YXmlItem root;
  YXmlItem* setting = root.AppendSubItem(U("Réglage"));
  // Two siblings whose names are equal once case and accents are ignored. The lookups below have
  // to return the first of them, which is why they compare with setting and not with second.
  YXmlItem* second = root.AppendSubItem(U("réglage"));

  EXPECT_EQ(root.FindSubItem("reglage"), setting) << "names match without case and accents";
  EXPECT_EQ(&root.GetRequiredSubItem("REGLAGE"), setting);
  EXPECT_EQ(root.subItemCache, nullptr) << "the finds use no cache";
  // A shorter and a longer name are both tried, because a comparison that stopped at the end of
  // either string would accept one of them.
  EXPECT_EQ(root.FindSubItem("regl"), nullptr) << "the whole name must match";
  EXPECT_EQ(root.FindSubItem(U("réglages")), nullptr);

  ASSERT_TRUE(root.HasSubItem("reglage"));
  EXPECT_EQ(&root.GetSubItem(), setting);
  // The miss clears the cache that the hit two lines above had filled, so the fetch that follows
  // throws.
  EXPECT_FALSE(root.HasSubItem("missing"));
  EXPECT_EQ(ErrorOf([&] { root.GetSubItem(); }),
            "There is no subitem in the cache. Previous call to HasSubItem probably did not "
            "succeed. (0)");
  EXPECT_EQ(ErrorOf([&] { root.GetRequiredSubItem(U("Fenêtre")); }),
            "Could not find required subitem (Fenêtre). (0)");

  // The first call finds no "A" and appends it; the two after it find that item, in either case.
  // With the two siblings from the start this leaves three sub-items, and the fourth call adds
  // none either.
  YXmlItem* made = root.GetOrAddSubItem("A");
  EXPECT_EQ(root.GetOrAddSubItem("a"), made);
  EXPECT_EQ(root.GetOrAddSubItem("A"), made);
  EXPECT_EQ(root.GetOrAddSubItem(U("réglage")), setting);
  EXPECT_EQ(root.subItems.count, 3);
  EXPECT_EQ(second->previous, setting);
}

TEST(YXmlTreeTest, RecursiveSearchIsDepthFirstAndSetsThePathsCaches) {
  // root: a [b [target, x]], target (later child), c
  YXmlItem root;
  YXmlItem* a = root.AppendSubItem("a");
  YXmlItem* b = a->AppendSubItem("b");
  YXmlItem* grandchild = b->AppendSubItem("target");
  b->AppendSubItem("x");
  // This item matches as well and lies nearer to the root, so a breadth-first search would return
  // it. Depth-first order enters a first and finds the target below b.
  YXmlItem* later = root.AppendSubItem("Target");
  YXmlItem* c = root.AppendSubItem("c");
  c->AppendSubItem("leaf");
  // Plants a cache by hand in a branch behind the hit. It survives the first search, which stops
  // before reaching c, and is wiped by the later search that finds nothing and so visits the whole
  // tree.
  c->subItemCache = c->subItems.first;

  ASSERT_TRUE(root.HasSubItemRecursive("TARGET"));
  EXPECT_EQ(&root.GetSubItem(), grandchild);
  // The items on the path from the root to the hit, here root, a and b, each point at the found
  // record itself and not at the next item on the way.
  EXPECT_EQ(a->subItemCache, grandchild);
  EXPECT_EQ(b->subItemCache, grandchild);
  EXPECT_NE(&root.GetSubItem(), later);
  EXPECT_EQ(c->subItemCache, c->subItems.first) << "items after the find are not searched";

  ASSERT_TRUE(root.HasSubItemRecursive("x"));
  EXPECT_EQ(grandchild->subItemCache, nullptr) << "the searched leaf found nothing";
  EXPECT_EQ(root.subItemCache, b->subItems.last);

  EXPECT_FALSE(root.HasSubItemRecursive("nowhere"));
  // A failed search clears the cache of each item it visits, including those left on the path by
  // the two successful searches before.
  for (const YXmlItem* item : {&root, a, b, later, c}) EXPECT_EQ(item->subItemCache, nullptr);

  ASSERT_TRUE(root.HasSubItemRecursive("c"));
  EXPECT_EQ(root.subItemCache, c);
  ExpectCachesValid(root);
}

TEST(YXmlTreeTest, CountsThroughTheWholeSubTree) {
  YXmlItem root;
  root.name = "preset";
  YXmlItem* bank = root.AppendSubItem("bank");
  struct Preset {
    const char* name;
    const char* info;
  };
  const Preset presets[] = {{"Soft Bass", "warm"}, {"Lead", "bright"}, {"Bass", "soft punch"},
                            {"Pad", "lead-in"},    {"Keys", ""}};
  for (const Preset& p : presets) {
    YXmlItem* item = bank->AppendSubItem("preset");
    item->SetAttribute("name", Text(YString::ConstructFromAscii(p.name)));
    item->SetAttribute("info", Text(YString::ConstructFromAscii(p.info)));
  }
  // Adds two more matches, one nested in the other. The outer one has no attributes, so it counts
  // only for the empty filter; the inner one matches "bass" through its accented name.
  bank->AppendSubItem("PRESET")->AppendSubItem("Preset")->SetAttribute("name", Text(U("Bässe")));
  bank->AppendSubItem("other");

  // Five presets from the table plus "PRESET" and the "Preset" inside it make 7. The root is
  // called "preset" too and would make it 8 if it counted itself.
  EXPECT_EQ(root.CountSubItemsRecursive("preset"), 7) << "every depth, the item itself not";
  EXPECT_EQ(root.CountSubItemsRecursive("missing"), 0);
  EXPECT_EQ(bank->subItems.last->CountSubItemsRecursive("preset"), 0);

  // The filter is tested against the name and the info of an item together. For "bass&soft", "Soft
  // Bass" has both words in its name, while "Bass" has the second one in its info "soft punch",
  // which gives 2. Adding "|lead" brings in "Lead" by name and "Pad" by its info "lead-in", which
  // gives 4.
  const struct {
    const char* filter;
    int32_t count;
  } cases[] = {
      {"", 7},           {"bass", 3},      {"bass&soft", 2}, {"bass&soft|lead", 4},
      {"punch&bass", 1}, {"bass warm", 1}, {"keys ", 1},     {"zzz", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    YTextFilter filter;
    filter.Set(YString::ConstructFromAscii(c.filter));
    EXPECT_EQ(root.CountMatchingSubItems("preset", "name", "info", filter), c.count);
  }
}

TEST(YXmlTreeTest, FindsSubItemsByAttributeAndValue) {
  YXmlItem root;
  YXmlItem* first = root.AppendSubItem("band");
  first->SetAttribute("index", Text("2"));
  YXmlItem* noIndex = root.AppendSubItem("band");
  // Has the wanted attribute and value but another name, and it comes before the right item, so a
  // search that skipped the name check would return it.
  YXmlItem* other = root.AppendSubItem("filter");
  other->SetAttribute("index", Int(3));
  YXmlItem* third = root.AppendSubItem("BAND");
  third->SetAttribute("Index", Int(3));
  third->value.SetText(U("Crème"));
  // Fills this item's cache in advance. A search that looked at the item would change or clear the
  // pointer only if it touched it, so the unchanged pointer below is evidence that the name is
  // checked first.
  ASSERT_TRUE(other->HasAttribute("index"));

  // Numbers and texts compare by value: the int32 3 qualifies for the text '3'.
  EXPECT_EQ(root.FindSubItemWithAttribute("band", "index", Text("3")), third);
  EXPECT_EQ(first->attributeCache, first->attributes.first) << "every candidate caches its node";
  EXPECT_EQ(noIndex->attributeCache, nullptr);
  EXPECT_EQ(other->attributeCache, other->attributes.first) << "another name is not looked at";
  EXPECT_EQ(root.FindSubItemWithAttribute("band", "index", Int(4)), nullptr);

  // The stored value is the text "2" and the wanted one is the number 2. They compare as equal, so
  // the existing item comes back and none is added.
  EXPECT_EQ(root.GetOrAddSubItemWithAttribute("band", "index", Int(2)), first);
  // No band has index 9, so a new item is appended at the end with both the name and the attribute
  // set, ready to be found by the same call next time.
  YXmlItem* made = root.GetOrAddSubItemWithAttribute("band", U("index"), Int(9));
  EXPECT_EQ(root.subItems.last, made);
  EXPECT_EQ(S(made->name), "band");
  EXPECT_EQ(made->GetRequiredAttribute("index").ToInt(), 9);

  // The value comparison differs from the name comparison: the stored "Crème" matches "Creme" but
  // not "creme".
  EXPECT_EQ(root.FindSubItemWithValueText("band", "creme"), nullptr) << "ASCII case counts";
  EXPECT_EQ(root.FindSubItemWithValueText("band", "Creme"), third) << "accents do not";
  EXPECT_EQ(root.FindSubItemWithValueText("band", ""), first) << "the empty value";
}

TEST(YXmlTreeTest, RemovesAndClearsSubItems) {
  YXmlItem root;
  root.AppendSubItem("keep");
  root.AppendSubItem("drop")->AppendSubItem("inner");
  root.AppendSubItem("Keep2");
  root.AppendSubItem("DROP");
  // Makes the root's cache point two levels down, into the first "drop". Removing that item frees
  // "inner" as well, so the root's cache has to be cleared although it does not point at the
  // removed item itself.
  ASSERT_TRUE(root.HasSubItemRecursive("inner"));
  root.RemoveSubItems("drop");
  EXPECT_EQ(Names(root), (std::vector<std::string>{"keep", "Keep2"}));
  EXPECT_EQ(root.subItemCache, nullptr);
  EXPECT_EQ(root.subItems.count, 2);

  ASSERT_TRUE(root.HasSubItem("keep2"));
  // "Keep2" stays because the whole name must match. It is also the cached item, so this shows
  // that a removal clears the cache only where it points into what is removed.
  root.RemoveSubItems("keep");
  EXPECT_EQ(&root.GetSubItem(), root.subItems.first) << "the cached item was not removed";

  root.ClearSubItems();
  EXPECT_EQ(root.subItems.first, nullptr);
  EXPECT_EQ(root.subItems.count, 0);
  EXPECT_EQ(root.subItemCache, nullptr);
}

TEST(YXmlTreeTest, SortsSubItemsStablyByAnAttribute) {
  YXmlItem root;
  // Each item is named after its position here, so the sorted names show where it came from. Items
  // 2 and 6 have an empty and a missing key and come first, in that order; then 1 and 3 for a, 0
  // and 5 for b, 4 for c, and 7 for é.
  const char* keys[] = {"b", "A", "", "a", "c", "B", nullptr, "é"};
  int i = 0;
  for (const char* key : keys) {
    YXmlItem* item = root.AppendSubItem(YString::FromInteger(i++));
    if (key != nullptr) item->SetAttribute("key", Text(U(key)));
  }
  root.SortSubItemsByAttribute("KEY");
  // Texts compare folded; equal texts keep their order; a missing attribute is the empty text.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"2", "6", "1", "3", "0", "5", "4", "7"}));
  EXPECT_EQ(root.subItems.first->previous, nullptr);
  EXPECT_EQ(root.subItems.last->next, nullptr);
  // Sorting relinks the records, so the backward links and both ends of the list are checked too.
  // A wrong previous pointer would not show in the forward walk that Names does.
  const YXmlItem* previous = nullptr;
  for (const YXmlItem* item = root.subItems.first; item != nullptr; item = item->next) {
    EXPECT_EQ(item->previous, previous);
    previous = item;
  }
  EXPECT_EQ(root.subItems.last, previous);

  YXmlItem single;
  single.AppendSubItem("only");
  single.SortSubItemsByAttribute("key");
  EXPECT_EQ(single.subItems.first, single.subItems.last);
}

TEST(YXmlTreeTest, IteratorAcceptsNamesThatBeginWithThePrefix) {
  YXmlItem root;
  // "pre" is shorter than the prefix and must be refused, while "preset2" goes on after it and
  // "Presets" and "PRESET" differ in case; these are accepted.
  for (const char* name : {"pre", "preset", "Presets", "other", "preset2", "PRESET"}) {
    root.AppendSubItem(YString::ConstructFromAscii(name));
  }
  YXmlSubItemIterator it;
  it.Start(root, "preset");
  EXPECT_EQ(it.list, &root.subItems);
  EXPECT_TRUE(it.first);
  std::vector<std::string> seen;
  while (it.NextWithPrefix()) seen.push_back(S(it.current->name));
  EXPECT_EQ(seen, (std::vector<std::string>{"preset", "Presets", "preset2", "PRESET"}));
  // Asking again after the end must not start over from the first item.
  EXPECT_FALSE(it.NextWithPrefix()) << "the end stays the end";

  YXmlItem empty;
  it.Start(empty, "x");
  EXPECT_EQ(it.current, nullptr);
  EXPECT_FALSE(it.NextWithPrefix());

  // Start can be called again on a used iterator and discards the old position. The empty prefix
  // accepts each of the six names, "pre" and "other" included.
  it.Start(root, "");
  int all = 0;
  while (it.NextWithPrefix()) ++all;
  EXPECT_EQ(all, 6);
}

// ---- values ----

TEST(YXmlTreeTest, BinaryValuesByMode) {
  const uint8_t three[3] = {1, 2, 3};
  YXmlItem buffer;
  buffer.SetBinaryValue(three, 3, false);
  YXmlItem packed;
  packed.SetBinaryValue(three, 3, true);
  YXmlItem number;
  number.value.SetInt32(5);
  YXmlItem empty;
  YXmlItem emptyBuffer;
  // Builds a value that has the buffer type but no bytes, which is a different case from the empty
  // text value of a new item: the rows below show that both read the same way.
  emptyBuffer.value.SetBuffer(three, 3, false);
  emptyBuffer.value.buffer->size = 0;
  YXmlItem asText;  // the text form of a buffer, as it comes from XML text
  asText.value.SetText(packed.value.ToString());

  const std::string wrong = "Value doesn't have correct format. (0)";
  const std::string notBuffer = "Not a buffer variant. (0)";
  // Each row asks for 4 bytes where at most 3 exist, so the modes differ in how they treat the
  // shortage. Mode 0 throws, mode 1 leaves the missing tail as it was, and mode 2 fills it with
  // zeros, as does the other number tried, 7. The strict buffer row expects 1, 2, 3, 9: the bytes
  // at hand are copied before the throw.
  const struct {
    const char* label;
    const YXmlItem* item;
    int32_t mode;
    int64_t result;  // -1: throws
    std::string error;
    uint8_t expected[4];
  } cases[] = {
      {"buffer strict", &buffer, 0, -1, wrong, {1, 2, 3, 9}},
      {"buffer keep", &buffer, 1, 3, "", {1, 2, 3, 9}},
      {"buffer zero", &buffer, 2, 3, "", {1, 2, 3, 0}},
      {"buffer other mode", &buffer, 7, 3, "", {1, 2, 3, 0}},
      {"packed keep", &packed, 1, 3, "", {1, 2, 3, 9}},
      {"text keep", &asText, 1, 3, "", {1, 2, 3, 9}},
      {"number strict", &number, 0, -1, notBuffer, {9, 9, 9, 9}},
      {"number keep", &number, 1, 0, "", {0, 0, 0, 0}},
      {"number zero", &number, 2, 0, "", {0, 0, 0, 0}},
      {"empty strict", &empty, 0, -1, wrong, {9, 9, 9, 9}},
      {"empty keep", &empty, 1, 0, "", {0, 0, 0, 0}},
      {"empty buffer strict", &emptyBuffer, 0, -1, wrong, {9, 9, 9, 9}},
      {"empty buffer zero", &emptyBuffer, 2, 0, "", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The 9s make untouched bytes visible. A value without bytes zeroes the whole output even in
    // mode 1, so "empty keep" ends as four zeros and not as four 9s.
    uint8_t out[4] = {9, 9, 9, 9};
    if (c.result < 0) {
      EXPECT_EQ(ErrorOf([&] { c.item->GetBinaryValue(out, 4, true, c.mode); }), c.error);
    } else {
      EXPECT_EQ(c.item->GetBinaryValue(out, 4, true, c.mode), c.result);
    }
    EXPECT_EQ(std::memcmp(out, c.expected, 4), 0)
        << int(out[0]) << ' ' << int(out[1]) << ' ' << int(out[2]) << ' ' << int(out[3]);
  }

  // Reading exactly as many bytes as there are, or fewer, is no short read.
  uint8_t two[2] = {0, 0};
  // Two of three bytes are asked for in strict mode. The surplus is ignored without an error, and
  // the result is the number of bytes copied.
  EXPECT_EQ(buffer.GetBinaryValue(two, 2, false, 0), 2);
  EXPECT_EQ(two[1], 2);
  uint8_t exact[3] = {};
  EXPECT_EQ(packed.GetBinaryValue(exact, 3, true, 0), 3);
  EXPECT_EQ(exact[2], 3);
  EXPECT_EQ(empty.GetBinaryValue(nullptr, 0, true, 0), 0) << "nothing asked, nothing missing";

  // Without unpacking, the packed text form is handed over as the packed bytes.
  uint8_t raw[64] = {};
  // The third argument decides about unpacking. With false the caller receives the compressed
  // form, which for three bytes of input is longer than the input, so the count is above 3.
  const int64_t n = asText.GetBinaryValue(raw, 64, false, 1);
  EXPECT_GT(n, 3);
  EXPECT_EQ(raw[0], 0x78) << "a zlib header";

  YXmlItem none;
  // A length of zero gives an empty text value and not an empty buffer, so the item looks the same
  // as one that never had a value.
  none.SetBinaryValue(three, 0, false);
  EXPECT_EQ(none.value.type, kVariantText);
  EXPECT_TRUE(none.value.IsEmpty());
}

TEST(YXmlTreeTest, WritesTheValueToAStreamAndRewindsIt) {
  std::vector<uint8_t> bytes(100000);
  // The quotient shifts the pattern by one after each 300 bytes, so the data does not simply
  // repeat every 256 bytes and a block written twice or in the wrong order would show up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 300);
  YXmlItem item;
  item.SetBinaryValue(bytes.data(), static_cast<int64_t>(bytes.size()), true);
  ASSERT_TRUE(item.value.IsPacked());

  YMemoryStream out;
  // Two bytes are already in the stream. The value has to be written behind them at the current
  // position, while the rewind goes to the very start, so the position ends at 0 and the size is
  // 100002.
  out.Write("xy", 2);
  item.WriteValueToStream(out, true);
  EXPECT_EQ(out.GetPosition(), 0);
  ASSERT_EQ(out.GetSize(), 2 + static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(std::memcmp(out.GetData() + 2, bytes.data(), bytes.size()), 0);

  YMemoryStream nothing;
  nothing.Write("z", 1);
  YXmlItem empty;
  empty.WriteValueToStream(nothing, true);
  EXPECT_EQ(nothing.GetPosition(), 1) << "an empty value does not even rewind";

  YXmlItem number;
  number.value.SetDouble(1.5);
  // A value that is neither empty nor binary is an error here, unlike the empty one above, which
  // is skipped in silence.
  EXPECT_EQ(ErrorOf([&] { number.WriteValueToStream(nothing, true); }),
            "Not a buffer variant. (0)");
}

// ---- whole items ----

TEST(YXmlTreeTest, ClearEmptiesContentButKeepsPlaceNameAndHolders) {
  YXmlItem root;
  YXmlItem* item = root.AppendSubItem("item");
  YXmlItem* next = root.AppendSubItem("next");
  item->value.SetInt64(3);
  item->SetAttribute("a", Int(1));
  item->AppendSubItem("child")->AppendSubItem("grandchild");
  item->flags = 0xFF;
  item->holder.mode = 1;
  // Fills the item's own attribute cache and then, through the root, the caches along the path to
  // the grandchild, so that Clear has pointers to reset both in the item and above it.
  ASSERT_TRUE(item->HasAttribute("a"));
  ASSERT_TRUE(root.HasSubItemRecursive("grandchild"));

  item->Clear();
  EXPECT_EQ(S(item->name), "item");
  EXPECT_EQ(item->parent, &root);
  EXPECT_EQ(item->next, next);
  EXPECT_EQ(item->value.type, kVariantText);
  EXPECT_TRUE(item->value.IsEmpty());
  EXPECT_EQ(item->attributes.count, 0);
  EXPECT_EQ(item->subItems.count, 0);
  EXPECT_EQ(item->attributeCache, nullptr);
  EXPECT_EQ(item->subItemCache, nullptr);
  // 0xFF without its two lowest bits is 0xFC, so flags other than these two survive a Clear.
  EXPECT_EQ(item->flags, 0xFC) << "only the two marker bits";
  EXPECT_EQ(item->holder.mode, 1);
  EXPECT_EQ(root.subItemCache, nullptr) << "the ancestor's cache pointed into the cleared branch";
  item->holder.mode = 0;
}

// a [x=1, y='b'] with value 'v', sub-items s1 [t], s2.
void BuildPair(YXmlItem& item) {
  item.name = "a";
  item.value.SetText("v");
  item.SetAttribute("x", Int(1));
  item.SetAttribute("y", Text("b"));
  item.AppendSubItem("s1")->AppendSubItem("t");
  item.AppendSubItem("s2");
}

TEST(YXmlTreeTest, CompareTellsEqualTrees) {
  // Each change is applied to one of two identical trees, and the comparison runs in both
  // directions, since a difference such as an extra attribute could be missed when looking from
  // one side only.
  const struct {
    const char* label;
    std::function<void(YXmlItem&)> change;
    bool equal;
  } cases[] = {
      {"identical", [](YXmlItem&) {}, true},
      {"name in other case and accents", [](YXmlItem& t) { t.name = U("Á"); }, true},
      {"attributes in another order",
       [](YXmlItem& t) {
         // Setting x again after removing it puts it behind y, so both trees hold the same
         // attributes in a different order.
         t.RemoveAttribute("x");
         t.SetAttribute("x", Int(1));
       },
       true},
      {"number equal to the text", [](YXmlItem& t) { t.SetAttribute("x", Text("1")); }, true},
      {"flags and caches do not count",
       [](YXmlItem& t) {
         t.flags = 3;
         // The lookup is called for its side effect: it sets the cache in one of the two trees.
         t.HasSubItem("s2");
       },
       true},
      {"one attribute value", [](YXmlItem& t) { t.SetAttribute("x", Int(2)); }, false},
      {"one more attribute", [](YXmlItem& t) { t.SetAttribute("z", Int(2)); }, false},
      {"an attribute of another name",
       [](YXmlItem& t) {
         // The number of attributes stays at two, so comparing the counts is not enough to notice
         // the change.
         t.RemoveAttribute("y");
         t.SetAttribute("w", Text("b"));
       },
       false},
      {"value", [](YXmlItem& t) { t.value.SetText("w"); }, false},
      {"name", [](YXmlItem& t) { t.name = "b"; }, false},
      {"sub-items in another order",
       [](YXmlItem& t) {
         YXmlItem* s1 = t.subItems.first;
         // The true keeps the record alive after it is unlinked, because its content is still
         // needed for the copy below. The record then belongs to this function, which has to
         // delete it.
         t.subItems.Remove(s1, true);
         YXmlItem* moved = t.AppendSubItem("s1");
         *moved = *s1;
         s1->Delete();
       },
       false},
      {"a deep value", [](YXmlItem& t) { t.subItems.first->subItems.first->value.SetInt8(1); },
       false},
      {"one sub-item less", [](YXmlItem& t) { t.subItems.last->Delete(); }, false},
  };
  for (const auto& c : cases) {
    // Fresh trees for each row keep one change from leaking into the next.
    SCOPED_TRACE(c.label);
    YXmlItem a;
    YXmlItem b;
    BuildPair(a);
    BuildPair(b);
    c.change(b);
    EXPECT_EQ(a.Compare(b) == 0, c.equal);
    EXPECT_EQ(b.Compare(a) == 0, c.equal);
  }
}

TEST(YXmlTreeTest, AssignmentCopiesTheWholeTreeAndSharesNothing) {
  YXmlItem source;
  BuildPair(source);
  // A buffer value is included because it holds memory of its own. The buffer pointers are
  // compared further down to show that the copy has its own bytes.
  source.subItems.first->SetBinaryValue("abc", 3, false);
  source.flags = 3;

  YXmlItem parent;
  YXmlItem* target = parent.AppendSubItem("old");
  // The target starts with content, so the test also shows that an assignment replaces the old
  // attributes and sub-items instead of adding to them.
  target->SetAttribute("gone", Int(1));
  target->AppendSubItem("gone");
  target->flags = 0x10;
  *target = source;

  EXPECT_EQ(target->Compare(source), 0);
  EXPECT_EQ(S(target->name), "a");
  // The name comes from the source, but the position in the tree does not: the target stays a
  // child of its own parent.
  EXPECT_EQ(target->parent, &parent);
  EXPECT_EQ(target->flags, 0x10) << "flags are not copied (and the markers were cleared)";
  EXPECT_EQ(Names(*target), (std::vector<std::string>{"s1", "s2"}));
  std::vector<const YXmlItem*> copied;
  std::vector<const YXmlItem*> original;
  Collect(*target, copied);
  Collect(source, original);
  for (const YXmlItem* item : copied) {
    EXPECT_EQ(std::find(original.begin(), original.end(), item), original.end());
    EXPECT_NE(item->parent, nullptr);
  }
  EXPECT_NE(target->subItems.first->value.buffer, source.subItems.first->value.buffer);
  EXPECT_NE(target->attributes.first, source.attributes.first);

  // An item may take over its own sub-item, and a sub-item its ancestor.
  YXmlItem tree;
  BuildPair(tree);
  YXmlItem expected;
  // Copied beforehand, because the assignment on the next line destroys the sub-item that it reads
  // from. The source has to be preserved until the target's old sub-items are gone, or the copy
  // would read freed records.
  expected = *tree.subItems.first;
  tree = *tree.subItems.first;
  EXPECT_EQ(tree.Compare(expected), 0);
  EXPECT_EQ(Names(tree), (std::vector<std::string>{"t"}));

  YXmlItem up;
  BuildPair(up);
  // Remembers the tree as it was. In the assignment below the target lies inside its source, so
  // copying straight into it would make the source grow while it is being read.
  YXmlItem before;
  before = up;
  YXmlItem* inner = up.subItems.first->subItems.first;
  *inner = up;
  EXPECT_EQ(inner->Compare(before), 0);
  EXPECT_EQ(inner->parent, up.subItems.first);
  // The item formerly called "t" has taken over the name "a". The one "t" counted now is the one
  // inside the copied "s1".
  EXPECT_EQ(up.CountSubItemsRecursive("t"), 1);

  YXmlItem snapshot;
  snapshot = source;
  // Self-assignment must leave the tree as it is; clearing the target first would empty the source
  // too.
  source = source;
  EXPECT_EQ(source.Compare(snapshot), 0);
}

TEST(YXmlTreeTest, MergeAttributesSetsAttributesAndAppendsSubTrees) {
  YXmlItem target;
  target.name = "target";
  target.value.SetText("kept");
  target.SetAttribute("a", Int(2));
  target.SetAttribute("b", Int(3));
  target.AppendSubItem("own");
  YXmlItem other;
  other.name = "other";
  other.value.SetText("ignored");
  other.SetAttribute("a", Int(1));
  other.AppendSubItem("theirs")->AppendSubItem("deep");

  // A shared attribute takes the other side's value in place, so a goes from 2 to 1, while b, the
  // name and the value of the target stay. Sub-items are appended as copies.
  target.MergeAttributes(other);
  EXPECT_EQ(AttributeNames(target), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(target.GetRequiredAttribute("a").ToInt(), 1);
  EXPECT_EQ(target.GetRequiredAttribute("b").ToInt(), 3);
  EXPECT_EQ(S(target.name), "target");
  EXPECT_EQ(S(target.value.ToString()), "kept");
  EXPECT_EQ(Names(target), (std::vector<std::string>{"own", "theirs"}));
  EXPECT_EQ(target.CountSubItemsRecursive("deep"), 1);
  EXPECT_EQ(Names(other), (std::vector<std::string>{"theirs"})) << "other keeps its sub-items";

  other.SetAttribute("c", Int(4));
  // A second merge appends "theirs" once more: sub-items are not matched by name, in contrast to
  // attributes.
  target.MergeAttributes(other);
  EXPECT_EQ(AttributeNames(target), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Names(target), (std::vector<std::string>{"own", "theirs", "theirs"}));

  // Merging an item into itself doubles the three sub-items to six. It has to stop there and not
  // go on to the copies it has just appended, and the attributes keep their count.
  target.MergeAttributes(target);
  EXPECT_EQ(target.attributes.count, 3);
  EXPECT_EQ(target.subItems.count, 6);
}

// ---- removals and the caches of ancestors ----

TEST(YXmlTreeTest, RemovalsLeaveNoCachePointingIntoTheRemovedBranch) {
  // Each step removes a branch that some ancestor's cache points into after a recursive
  // search; afterwards no cache may point at a record that left the tree.
  using Items = std::vector<YXmlItem*>;  // p, its child c, c's child g (found), q
  const struct {
    const char* label;
    std::function<void(const Items&)> remove;
  } cases[] = {
      {"delete the found item", [](const Items& i) { i[2]->Delete(); }},
      {"delete its parent", [](const Items& i) { i[1]->Delete(); }},
      {"remove from a list, kept",
       [](const Items& i) {
         // The branch is unlinked but stays allocated, and the ancestors' caches must be cleared
         // at this point. Once the branch is out of the list, deleting it can no longer reach the
         // old ancestors through it.
         i[0]->subItems.Remove(i[1], true);
         i[1]->Delete();
       }},
      {"remove from a list", [](const Items& i) { i[0]->subItems.Remove(i[1], false); }},
      {"remove by name", [](const Items& i) { i[0]->RemoveSubItems("c"); }},
      {"clear an ancestor", [](const Items& i) { i[0]->Clear(); }},
      {"clear its children", [](const Items& i) { i[0]->ClearChildren(); }},
      {"clear sub-items", [](const Items& i) { i[1]->ClearSubItems(); }},
      {"assign over an ancestor", [](const Items& i) { *i[0] = *i[3]; }},
      {"destroy an ancestor in place", [](const Items& i) { i[0]->Destroy(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    YXmlItem root;
    YXmlItem* p = root.AppendSubItem("p");
    YXmlItem* child = p->AppendSubItem("c");
    YXmlItem* g = child->AppendSubItem("g");
    YXmlItem* q = root.AppendSubItem("q");
    q->AppendSubItem("other");
    ASSERT_TRUE(root.HasSubItemRecursive("g"));
    // Confirms that the search left pointers to lose. Without them a removal that forgets about
    // the caches would pass.
    ASSERT_NE(p->subItemCache, nullptr);
    c.remove({p, child, g, q});
    // This runs before the allocations below, while the addresses of the removed records are not
    // yet in use by another item.
    ExpectCachesValid(root);
    EXPECT_EQ(root.subItemCache, nullptr);
    // The freed records are handed out again: a stale cache would now point at them.
    YXmlItem reuse;
    reuse.AppendSubItem("g");
    reuse.AppendSubItem("g");
    EXPECT_FALSE(root.HasSubItemRecursive("zzz"));
  }

  // A cache that points elsewhere stays.
  YXmlItem root;
  root.AppendSubItem("a")->AppendSubItem("x");
  YXmlItem* b = root.AppendSubItem("b");
  ASSERT_TRUE(root.HasSubItemRecursive("x"));
  const YXmlItem* cached = root.subItemCache;
  // Deletes a sibling of the branch that holds the cached item. Clearing the caches on each
  // removal would be simple but wrong, since a caller may still fetch the item it found.
  b->Delete();
  EXPECT_EQ(root.subItemCache, cached);
}

// ---- random mixing ----

std::vector<uint32_t> Draws(uint64_t seed, int n) {
  std::vector<uint32_t> x;
  for (int i = 0; i < n; ++i) x.push_back(YRandom::Next(seed));
  return x;
}

// The first seed whose draws pass the test.
uint64_t SeedWhere(const std::function<bool(const std::vector<uint32_t>&)>& test, int n) {
  // There is no upper bound, so the test must be one that some seed can meet. It also has to keep
  // its indices below n, because the vector holds exactly n draws.
  for (uint64_t seed = 1;; ++seed) {
    if (test(Draws(seed, n))) return seed;
  }
}

// Target: value 't', p1 'p' (v=1) [c1], p2 'p' (v=10), q. Source: value 's', m 'p' (v=2,
// value 'mv') [m1], x (k=5) [xc], attribute a=7.
void BuildMixTarget(YXmlItem& t) {
  t.value.SetText("t");
  YXmlItem* p1 = t.AppendSubItem("p");
  p1->SetAttribute("v", Int(1));
  p1->AppendSubItem("c1");
  t.AppendSubItem("p")->SetAttribute("v", Int(10));
  t.AppendSubItem("q");
}

void BuildMixSource(YXmlItem& s) {
  s.value.SetText("s");
  // The capital P matches the target's "p" without regard to case and makes a copied item
  // recognisable by its name.
  YXmlItem* m = s.AppendSubItem("P");
  m->SetAttribute("v", Int(2));
  m->value.SetText("mv");
  m->AppendSubItem("m1");
  YXmlItem* x = s.AppendSubItem("x");
  x->SetAttribute("k", Int(5));
  x->AppendSubItem("xc");
  s.SetAttribute("a", Int(7));
}

// Replays the generator beforehand to learn which choices a seed leads to, then runs the mix with
// that seed and checks the result and the final state. The cases follow x1 % 8: 0 leaves the item,
// 1 copies over it, 2 removes it or appends a copy, and 3 to 7 mix the contents.
TEST(YXmlTreeTest, RandomMixFollowsTheDraws) {
  // The draws: x0 for the value, x1 % 8 for p1; the others depend on the case.
  struct Case {
    const char* label;
    std::function<bool(const std::vector<uint32_t>&)> test;
    int drawsUsed;  // before the step over source's rest (one draw) and attributes (one)
    std::vector<std::string> names;  // of the target's sub-items, before source's rest
    std::function<void(const YXmlItem&, const std::vector<uint32_t>&)> check;
  };
  const Case cases[] = {
      {"left unchanged", [](auto& x) { return x[1] % 8 == 0; }, 2, {"p", "p", "q"},
       [](const YXmlItem& t, auto&) {
         EXPECT_EQ(t.subItems.first->GetRequiredAttribute("v").ToInt(), 1);
         EXPECT_EQ(Names(*t.subItems.first), (std::vector<std::string>{"c1"}));
       }},
      {"copied", [](auto& x) { return x[1] % 8 == 1; }, 2, {"P", "p", "q"},
       [](const YXmlItem& t, auto&) {
         const YXmlItem* p1 = t.subItems.first;
         EXPECT_EQ(S(p1->name), "P");
         EXPECT_EQ(p1->GetRequiredAttribute("v").ToInt(), 2);
         EXPECT_EQ(S(p1->value.ToString()), "mv");
         EXPECT_EQ(Names(*p1), (std::vector<std::string>{"m1"}));
         EXPECT_EQ(p1->parent, &t);
       }},
      {"removed", [](auto& x) { return x[1] % 8 == 2 && (x[2] & 1); }, 3, {"p", "q"},
       [](const YXmlItem& t, auto&) {
         EXPECT_EQ(t.subItems.first->GetRequiredAttribute("v").ToInt(), 10);
       }},
      {"copy appended", [](auto& x) { return x[1] % 8 == 2 && !(x[2] & 1); }, 3,
       {"p", "p", "q", "P"},
       [](const YXmlItem& t, auto&) {
         EXPECT_EQ(t.subItems.first->GetRequiredAttribute("v").ToInt(), 1);
         EXPECT_EQ(Names(*t.FindSubItem("q")->next), (std::vector<std::string>{"m1"}));
       }},
      {"mixed below", [](auto& x) { return x[1] % 8 >= 3; }, 5, {"p", "p", "q"},
       [](const YXmlItem& t, auto& x) {
         const YXmlItem* p1 = t.subItems.first;
         EXPECT_EQ(S(p1->value.ToString()), (x[2] & 1) ? "mv" : "");
         // Draw 3 decides whether the unmatched "m1" is added, and draw 4 whether the attribute is
         // taken, which happens for one remainder in three. The target's own "c1" has no partner
         // in the source and costs no draw.
         EXPECT_EQ(Names(*p1), (x[3] & 1) ? (std::vector<std::string>{"c1", "m1"})
                                          : (std::vector<std::string>{"c1"}));
         EXPECT_EQ(p1->GetRequiredAttribute("v").ToInt(), x[4] % 3 == 0 ? 2 : 1);
       }},
  };
  for (const Case& c : cases) {
    for (int variant = 0; variant < 4; ++variant) {
      SCOPED_TRACE(std::string(c.label) + " " + std::to_string(variant));
      // Four seeds per case, so that the last two draws take both ways.
      const uint64_t seed = SeedWhere(
          [&](const std::vector<uint32_t>& x) {
            // The two draws after the case's own ones decide about the source's leftover item and
            // its attribute. For "mixed below", with 5 draws used, these are x5 and x6, so the 8
            // drawn below are enough.
            const bool rest = x[c.drawsUsed] & 1;
            const bool attribute = x[c.drawsUsed + 1] % 3 == 0;
            return c.test(x) && rest == bool(variant & 1) && attribute == bool(variant & 2);
          },
          8);
      const std::vector<uint32_t> x = Draws(seed, 8);
      YXmlItem target;
      YXmlItem source;
      BuildMixTarget(target);
      BuildMixSource(source);
      // Caches into the branches that the mix may remove or overwrite.
      ASSERT_TRUE(target.HasSubItemRecursive("c1"));
      ASSERT_TRUE(source.HasSubItemRecursive("m1"));
      YRandom::SetSharedState(seed);
      target.RandomMix(source);

      EXPECT_EQ(S(target.value.ToString()), (x[0] & 1) ? "s" : "t");
      c.check(target, x);
      // Bit 0 of the variant stands for the leftover item and bit 1 for the attribute, so variants
      // 0 to 3 cover the four combinations.
      const bool rest = variant & 1;
      std::vector<std::string> names = c.names;
      if (rest) names.push_back("x");
      EXPECT_EQ(Names(target), names);
      const bool attribute = variant & 2;
      const YXmlItem* appended = target.FindSubItem("x");
      EXPECT_EQ(appended != nullptr, rest);
      if (appended != nullptr) {
        EXPECT_EQ(appended->GetRequiredAttribute("k").ToInt(), 5);
        EXPECT_EQ(appended->subItems.count, 0) << "without its sub-items";
      }
      EXPECT_EQ(target.HasAttribute("a"), attribute);
      // Mixing uses up the source: once "P" is paired with the first "p" it is taken out, whatever
      // the draw decided. That is why the second "p" finds no partner and draws nothing.
      EXPECT_EQ(Names(source), (std::vector<std::string>{"x"})) << "the matched item left";
      uint64_t state = seed;
      // Counts the draws through the state. "Copied" uses 2 plus the final 2, so the state must be
      // four steps past the seed; one draw more or less would change what later mixes produce from
      // the same seed.
      for (int i = 0; i < c.drawsUsed + 2; ++i) state = YRandom::Step(state);
      EXPECT_EQ(YRandom::GetSharedState(), state) << "every draw and no other";
      ExpectCachesValid(target);
      ExpectCachesValid(source);
      // The source's cache pointed at "m1" inside the matched item, so it had to be cleared when
      // that item was taken out.
      EXPECT_EQ(source.subItemCache, nullptr);
    }
  }

  // The removal needs a namesake behind the item: without one, d = 2 mixes below.
  const uint64_t seed = SeedWhere([](auto& x) { return x[1] % 8 == 2; }, 3);
  YXmlItem target;
  target.AppendSubItem("q");
  YXmlItem source;
  source.AppendSubItem("q")->value.SetText("new");
  YRandom::SetSharedState(seed);
  target.RandomMix(source);
  EXPECT_EQ(target.subItems.count, 1);
  // Here the third draw picks the value, as in the "mixed below" case, and does not choose between
  // removing and appending. The source item has no sub-items or attributes, so three draws are the
  // total.
  EXPECT_EQ(S(target.subItems.first->value.ToString()), (Draws(seed, 3)[2] & 1) ? "new" : "");
  EXPECT_EQ(YRandom::GetSharedState(), YRandom::Step(YRandom::Step(YRandom::Step(seed))));
}

// A settings tree like those of the plug-in: sections of parameters with attributes,
// automation points below some of them, about three thousand items.
void BuildSettings(YXmlItem& root, int sections, int parameters, int salt) {
  root.name = "settings";
  root.SetAttribute("version", Int(3));
  for (int s = 0; s < sections; ++s) {
    YXmlItem* section = root.AppendSubItem("section");
    section->SetAttribute("name", Text(YString::FromInteger(s)));
    for (int p = 0; p < parameters; ++p) {
      YXmlItem* param = section->AppendSubItem("param");
      param->SetAttribute("id", Int(p));
      // The salt shifts the values, so trees with the same shape differ in content. For p = 3, s =
      // 2 and salt = 5 the sum is 28, which gives the text of 0.28.
      param->SetAttribute("value", Text(YString::FromDouble((p * 7 + s + salt) % 100 / 100.0, 2)));
      param->SetAttribute("min", Int(0));
      param->SetAttribute("max", Int(1));
      if (p % 4 == 0) {
        YXmlItem* automation = param->AppendSubItem("automation");
        for (int k = 0; k < 3; ++k) {
          YXmlItem* point = automation->AppendSubItem("point");
          point->SetAttribute("t", Int(k));
          point->value.SetDouble(k * 0.25);
        }
      }
    }
    const uint8_t state[8] = {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(s)};
    // Even sections store the bytes packed and odd ones as they are, so copying and comparing meet
    // both forms.
    section->AppendSubItem("state")->SetBinaryValue(state, 8, s % 2 == 0);
  }
}

TEST(YXmlTreeTest, SettingsTreesCopyCompareMergeAndMix) {
  YXmlItem settings;
  BuildSettings(settings, 30, 50, 0);
  EXPECT_EQ(settings.CountSubItemsRecursive("param"), 1500);
  // With 50 parameters, p % 4 == 0 holds for 0, 4, up to 48, which are 13, and each of them
  // carries 3 points.
  EXPECT_EQ(settings.CountSubItemsRecursive("point"), 30 * 13 * 3);

  YXmlItem copy;
  copy = settings;
  EXPECT_EQ(copy.Compare(settings), 0);
  ASSERT_TRUE(copy.HasSubItemRecursive("automation"));
  // The search hits the first automation in the tree, and the change is made in its last point.
  // One attribute at that depth is enough to make the trees unequal.
  copy.GetSubItem().subItems.last->SetAttribute("t", Int(9));
  EXPECT_NE(copy.Compare(settings), 0);

  uint8_t state[8];
  EXPECT_EQ(copy.subItems.first->FindSubItem("state")->GetBinaryValue(state, 8, true, 0), 8);
  EXPECT_EQ(state[7], 0);

  YXmlItem overlay;
  overlay.SetAttribute("version", Int(4));
  overlay.SetAttribute("mode", Text("edit"));
  // The builder renames the item it is given, so "extra" becomes "settings". It adds 2 times 10
  // parameters, which explains the 1520 below, and it is the 31st child after the 30 sections.
  BuildSettings(*overlay.AppendSubItem("extra"), 2, 10, 1);
  copy.MergeAttributes(overlay);
  EXPECT_EQ(copy.GetRequiredAttribute("version").ToInt(), 4);
  EXPECT_EQ(copy.attributes.count, 2);
  EXPECT_EQ(copy.CountSubItemsRecursive("param"), 1520);
  EXPECT_EQ(copy.subItems.count, 31);

  YXmlItem first;
  YXmlItem second;
  first = settings;
  second = settings;
  YXmlItem source;
  BuildSettings(source, 30, 50, 5);
  YXmlItem otherSource;
  // The mix takes matched items out of its source, so a second run with the same input needs its
  // own copy, made before the first run.
  otherSource = source;
  YRandom::SetSharedState(0x1234567);
  first.RandomMix(source);
  const uint64_t after = YRandom::GetSharedState();
  // The same start state as for the first mix. If it were not reset, the second mix would go on
  // from where the first one stopped and make other choices.
  YRandom::SetSharedState(0x1234567);
  second.RandomMix(otherSource);
  EXPECT_EQ(YRandom::GetSharedState(), after);
  EXPECT_EQ(first.Compare(second), 0) << "the same seed mixes the same way";
  EXPECT_EQ(source.Compare(otherSource), 0);
  EXPECT_EQ(source.subItems.count, 0) << "every section found a namesake";
  EXPECT_NE(first.Compare(settings), 0);
  ExpectCachesValid(first);
}

TEST(YXmlTreeTest, RecursiveOperationsStopAtTheNestingLimit) {
  const std::string tooDeep = "XML tree is nested too deeply. (0)";
  // Builds a single path of n items below the root and renames the last one, so a search for "end"
  // has to go through the full depth and a count of "c" gives n - 1.
  auto chain = [](YXmlItem& root, int n) {
    YXmlItem* item = &root;
    for (int i = 0; i < n; ++i) item = item->AppendSubItem("c");
    item->name = "end";
  };
  YXmlItem fits;
  chain(fits, kMaxXmlDepth);
  YXmlItem fitsToo;
  chain(fitsToo, kMaxXmlDepth);
  // A path of exactly the limit must still work, for searching, counting, comparing and mixing
  // alike. One more level, further down, must throw.
  EXPECT_TRUE(fits.HasSubItemRecursive("end"));
  EXPECT_EQ(fits.CountSubItemsRecursive("c"), kMaxXmlDepth - 1);
  EXPECT_EQ(fits.Compare(fitsToo), 0);
  YRandom::SetSharedState(99);
  fits.RandomMix(fitsToo);

  YXmlItem deep;
  chain(deep, kMaxXmlDepth + 1);
  YXmlItem deepToo;
  chain(deepToo, kMaxXmlDepth + 1);
  YTextFilter filter;
  EXPECT_EQ(ErrorOf([&] { deep.HasSubItemRecursive("end"); }), tooDeep);
  EXPECT_EQ(ErrorOf([&] { deep.CountSubItemsRecursive("c"); }), tooDeep);
  EXPECT_EQ(ErrorOf([&] { deep.CountMatchingSubItems("c", "a", "b", filter); }), tooDeep);
  EXPECT_EQ(ErrorOf([&] { deep.Compare(deepToo); }), tooDeep);
  EXPECT_EQ(ErrorOf([&] {
              // The copy is created inside the call, so a partly built tree is destroyed while the
              // exception leaves the lambda.
              YXmlItem copy;
              copy = deep;
            }),
            tooDeep);
}

}  // namespace
