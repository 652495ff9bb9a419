#include "io/yxmlitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

static_assert(YHashedName::HashBytes("max", 3) == 0x606068c4u, "literal keys hash in advance");
static_assert(YHashedName::HashBytes("default", 7) == 0xe4df46d5u);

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

// Every item of the tree below root (root not included), depth first.
void CollectItems(const YXmlItem& root, std::vector<const YXmlItem*>& out) {
  for (const YXmlItem* item = root.subItems.first; item != nullptr; item = item->next) {
    out.push_back(item);
    CollectItems(*item, out);
  }
}

void CollectNodes(const YXmlItem& root, std::vector<const YXmlAttribute*>& out) {
  for (const YXmlAttribute* node = root.attributes.first; node != nullptr; node = node->next) {
    out.push_back(node);
  }
  for (const YXmlItem* item = root.subItems.first; item != nullptr; item = item->next) {
    CollectNodes(*item, out);
  }
}

// Checks both lists of every item below root: links in both directions, counts, parents.
void ExpectWellLinked(const YXmlItem& root) {
  int32_t n = 0;
  const YXmlItem* previous = nullptr;
  for (const YXmlItem* item = root.subItems.first; item != nullptr; item = item->next) {
    EXPECT_EQ(item->previous, previous);
    EXPECT_EQ(item->parent, &root);
    ExpectWellLinked(*item);
    previous = item;
    ++n;
  }
  EXPECT_EQ(root.subItems.last, previous);
  EXPECT_EQ(root.subItems.count, n);
  int32_t nodes = 0;
  const YXmlAttribute* before = nullptr;
  for (const YXmlAttribute* node = root.attributes.first; node != nullptr; node = node->next) {
    EXPECT_EQ(node->previous, before);
    before = node;
    ++nodes;
  }
  EXPECT_EQ(root.attributes.last, before);
  EXPECT_EQ(root.attributes.count, nodes);
}

std::vector<std::string> Names(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlItem* s = item.subItems.first; s != nullptr; s = s->next) {
    names.push_back(S(s->name));
  }
  return names;
}

// A small tree: a (x=1) [a1 [a11], a2], b (y='two') [b1].
void BuildSample(YXmlItem& root) {
  YXmlItem* a = root.AppendSubItem("a");
  a->SetAttribute("x", Int(1));
  a->AppendSubItem("a1")->AppendSubItem("a11");
  a->AppendSubItem("a2");
  YXmlItem* b = root.AppendSubItem("b");
  b->SetAttribute("y", Text("two"));
  b->AppendSubItem("b1")->value.SetDouble(2.5);
}

// ---- keys ----

TEST(YHashedNameTest, HashFoldsOnlyAsciiCapitals) {
  const struct {
    YString name;
    uint32_t hash;
  } cases[] = {
      {"max", 0x606068c4u},     {"MAX", 0x606068c4u}, {"Max", 0x606068c4u},
      {"default", 0xe4df46d5u}, {"", 0u},             {U("max"), 0x606068c4u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.name));
    EXPECT_EQ(YHashedName::HashText(c.name), c.hash);
    YHashedName key;
    key.Set(c.name);
    EXPECT_EQ(key.hash, c.hash);
    EXPECT_EQ(S(YString(key.name)), S(c.name));
  }
  // A byte of an 8-bit text is read without sign: it hashes like the unit of that value.
  const YString narrow = "\xE9t\xE9";
  EXPECT_EQ(YHashedName::HashText(narrow), YHashedName::HashText(U("été")));
  EXPECT_EQ(YHashedName::HashText(U("é")), 0x7d4b7a55u);
  EXPECT_NE(YHashedName::HashText(U("é")), YHashedName::HashText(U("É")));
  EXPECT_NE(YHashedName::HashText(U("é")), YHashedName::HashText("e"));
}

TEST(YHashedNameTest, HashMatchesAnIndependentOneAtATimeHash) {
  const std::vector<std::string> names = {"value",  "Attribute_Name", "min",    "0123456789",
                                          "pré",    "Ωmega",          "a b\tc", "x",
                                          "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"};
  const std::string out = testutil::RunReference("hashed_name.py", names);
  std::istringstream lines(out);
  for (const std::string& name : names) {
    uint64_t expected = 0;
    lines >> expected;
    EXPECT_EQ(YHashedName::HashText(U(name)), expected) << name;
  }
}

TEST(YHashedNameTest, CompareTestsHashThenFoldedNames) {
  const YHashedName value("value");
  const YHashedName upper("VALUE");
  EXPECT_EQ(YHashedName::Compare(value, upper), 0);
  EXPECT_EQ(YHashedName::Compare(value, value), 0);

  const YHashedName other("min");
  EXPECT_EQ(YHashedName::Compare(value, other), static_cast<int32_t>(value.hash - other.hash));
  EXPECT_EQ(YHashedName::Compare(other, value), static_cast<int32_t>(other.hash - value.hash));

  // Equal hashes with names that differ are still different keys.
  YHashedName forged("valuf");
  forged.hash = value.hash;
  EXPECT_NE(YHashedName::Compare(value, forged), 0);

  // Accents are folded by the name test but not by the hash: 'É' and 'é' differ.
  const YHashedName small(U("é"));
  const YHashedName capital(U("É"));
  EXPECT_NE(YHashedName::Compare(small, capital), 0);
  const YHashedName narrow(YString("\xE9"));
  EXPECT_EQ(YHashedName::Compare(small, narrow), 0) << "the same name in both storage kinds";
}

TEST(YHashedNameTest, SetReplacesTheNameAndHash) {
  YHashedName key("max");
  key.Set(U("Ein längerer Attributname über 23 Einheiten"));
  EXPECT_EQ(key.hash, YHashedName::HashText(U("Ein längerer Attributname über 23 Einheiten")));
  const YMediumString medium("default");
  key.Set(medium);
  EXPECT_EQ(key.hash, 0xe4df46d5u);
  key.Set(key.name);
  EXPECT_EQ(key.hash, 0xe4df46d5u);
  EXPECT_EQ(S(YString(key.name)), "default");
}

// ---- records ----

TEST(YXmlItemTest, NewRootIsEmpty) {
  YXmlItem root;
  EXPECT_EQ(root.previous, nullptr);
  EXPECT_EQ(root.next, nullptr);
  EXPECT_EQ(root.parent, nullptr);
  EXPECT_EQ(root.subItems.first, nullptr);
  EXPECT_EQ(root.subItems.count, 0);
  EXPECT_EQ(root.attributes.first, nullptr);
  EXPECT_TRUE(root.name.IsEmpty());
  EXPECT_EQ(root.value.type, kVariantText);
  EXPECT_TRUE(root.value.IsEmpty());
  EXPECT_EQ(root.attributeCache, nullptr);
  EXPECT_EQ(root.subItemCache, nullptr);
  EXPECT_EQ(root.flags, 0);
  EXPECT_EQ(root.holder.mode, 0);
  EXPECT_EQ(root.holder.object, nullptr);
}

TEST(YXmlItemTest, AppendingAndDeletingKeepsTheListLinked) {
  YXmlItem root;
  YXmlItem* a = root.AppendSubItem("a");
  YXmlItem* b = root.AppendSubItem(U("bé"));
  YXmlItem* c = root.AppendSubItem("c");
  EXPECT_EQ(b->parent, &root);
  EXPECT_EQ(S(b->name), "bé");
  EXPECT_EQ(b->value.type, kVariantText);
  EXPECT_EQ(b->flags, 0);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "bé", "c"}));
  ExpectWellLinked(root);

  b->Delete();
  EXPECT_EQ(root.subItems.first, a);
  EXPECT_EQ(root.subItems.last, c);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->previous, a);
  EXPECT_EQ(root.subItems.count, 2);

  a->Delete();
  c->Delete();
  EXPECT_EQ(root.subItems.first, nullptr);
  EXPECT_EQ(root.subItems.last, nullptr);
  EXPECT_EQ(root.subItems.count, 0);

  YXmlItem* only = root.AppendSubItem("only");
  root.AppendSubItem("second")->Delete();
  EXPECT_EQ(root.subItems.last, only);
  only->Delete();
  EXPECT_EQ(root.subItems.first, nullptr);
  EXPECT_EQ(root.subItems.count, 0);

  // A root made with new and without a parent is destroyed and given back as well.
  YXmlItem* loose = new YXmlItem;
  BuildSample(*loose);
  loose->Delete();
}

TEST(YXmlItemTest, DestroyingGivesEveryRecordBackToItsPool) {
  std::set<const void*> items;
  std::set<const void*> nodes;
  {
    YXmlItem root;
    BuildSample(root);
    YXmlItem* deep = root.subItems.first->subItems.first->subItems.first;
    for (int i = 0; i < 20; ++i) {
      deep = deep->AppendSubItem("level");
      deep->SetAttribute("i", Int(i));
      deep->SetAttribute("j", Text(U("ünd")));
      deep->SetBinaryValue("bytes", 5, false);
    }
    std::vector<const YXmlItem*> all;
    CollectItems(root, all);
    std::vector<const YXmlAttribute*> allNodes;
    CollectNodes(root, allNodes);
    items.insert(all.begin(), all.end());
    nodes.insert(allNodes.begin(), allNodes.end());
    ASSERT_EQ(items.size(), 26u);
    ASSERT_EQ(nodes.size(), 42u);
  }
  // The freed records come back first, so a new tree of the same size is made of them.
  YXmlItem again;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items.count(again.AppendSubItem("x")), 1u);
  }
  YXmlItem* holder = again.subItems.first;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const YHashedName key(YString::FromInteger(static_cast<int64_t>(i)));
    holder->SetAttribute(key, Int(1));
    EXPECT_EQ(nodes.count(holder->attributes.last), 1u);
  }
}

TEST(YXmlItemTest, DeletingABranchReturnsItsRecordsChildrenFirst) {
  YXmlItem root;
  YXmlItem* branch = root.AppendSubItem("branch");
  YXmlItem* c1 = branch->AppendSubItem("c1");
  YXmlItem* c11 = c1->AppendSubItem("c11");
  YXmlItem* c2 = branch->AppendSubItem("c2");
  YXmlItem* kept = root.AppendSubItem("kept");
  branch->Delete();
  EXPECT_EQ(root.subItems.first, kept);
  EXPECT_EQ(kept->previous, nullptr);
  // Freed in the order c11, c1, c2, branch: the free list hands them out in reverse.
  EXPECT_EQ(root.AppendSubItem("n"), branch);
  EXPECT_EQ(root.AppendSubItem("n"), c2);
  EXPECT_EQ(root.AppendSubItem("n"), c1);
  EXPECT_EQ(root.AppendSubItem("n"), c11);
}

TEST(YXmlItemTest, DestroysTreesOfAnyDepth) {
  // Far deeper than any stack would allow a recursive destruction to go.
  YXmlItem root;
  YXmlItem* item = &root;
  for (int i = 0; i < 200000; ++i) {
    item = item->AppendSubItem("d");
    if (i % 1000 == 0) item->SetAttribute("at", Int(i));
  }
  YXmlItem* top = root.subItems.first;
  YXmlItem* middle = top;
  for (int i = 0; i < 100000; ++i) middle = middle->subItems.first;
  middle->Delete();
  root.ClearChildren();
  EXPECT_EQ(root.subItems.first, nullptr);

  YXmlItem* again = &root;
  for (int i = 0; i < 200000; ++i) again = again->AppendSubItem("e");
  root.Destroy();
  EXPECT_EQ(root.subItems.count, 0);
  root.Destroy();  // a destroyed item may be destroyed again (its destructor does)
}

struct Counted : YObject {
  explicit Counted(int* newDeaths) : deaths(newDeaths) {}
  ~Counted() override { ++*deaths; }
  int* deaths;
};

TEST(YXmlItemTest, OwningHoldersDeleteTheirObjects) {
  int deaths = 0;
  {
    YXmlItem root;
    YXmlItem* item = root.AppendSubItem("held");
    item->holder.mode = YObjectHolder::kOwned;
    item->holder.object = new Counted(&deaths);
    item->subItems.holder.mode = YObjectHolder::kOwned;
    item->subItems.holder.object = new Counted(&deaths);
    item->attributes.holder.mode = YObjectHolder::kOwned;
    item->attributes.holder.object = new Counted(&deaths);
    // A holder in another mode does not own its object.
    Counted borrowed(&deaths);
    root.holder.mode = 1;
    root.holder.object = &borrowed;
    item->Delete();
    EXPECT_EQ(deaths, 3);
    root.Destroy();
    EXPECT_EQ(root.holder.mode, 0);
    EXPECT_EQ(root.holder.object, nullptr);
    EXPECT_EQ(deaths, 3);
  }
  EXPECT_EQ(deaths, 4) << "only the borrowed object's own end";
}

// ---- attribute lists ----

TEST(YXmlAttributeListTest, CopiesAndAssignsNodeByNode) {
  YXmlItem source;
  source.SetAttribute("a", Int(1));
  source.SetAttribute(YHashedName(U("bé")), Text(U("zwei")));
  source.attributes.last->value.SetBuffer("\x01\x02\x03", 3, false);
  // The copy takes the stored hash over; a new node computes its own.
  source.attributes.first->key.hash = 12345;

  YXmlAttributeList copy(source.attributes);
  ASSERT_EQ(copy.count, 2);
  EXPECT_EQ(copy.first->key.hash, 12345u);
  EXPECT_EQ(S(YString(copy.last->key.name)), "bé");
  EXPECT_EQ(copy.last->value.Compare(source.attributes.last->value), 0);
  EXPECT_NE(copy.last->value.buffer, source.attributes.last->value.buffer);
  EXPECT_EQ(copy.first->previous, nullptr);
  EXPECT_EQ(copy.last->next, nullptr);
  EXPECT_EQ(copy.holder.mode, 0);

  YXmlAttributeList other;
  other.Append("old", Int(5));
  other.Append("older", Int(6));
  const YXmlAttribute* freed = other.last;
  other.Assign(copy);
  EXPECT_EQ(other.count, 2);
  EXPECT_EQ(S(YString(other.first->key.name)), "a");
  EXPECT_EQ(other.first->key.hash, 12345u);
  // The old nodes went back to the pool before the copies were made.
  EXPECT_TRUE(other.first == freed || other.last == freed);
  other.Assign(other);
  EXPECT_EQ(other.count, 2) << "assigning a list to itself keeps it";

  YXmlAttribute* appended = other.Append(source.attributes.first->key, Int(9));
  EXPECT_EQ(appended->key.hash, YHashedName::HashText("a")) << "a new node hashes its name";
}

TEST(YXmlAttributeListTest, RemoveUnlinksAndOptionallyKeeps) {
  YXmlAttributeList list;
  YXmlAttribute* a = list.Append("a", Int(1));
  YXmlAttribute* b = list.Append("b", Int(2));
  YXmlAttribute* c = list.Append("c", Int(3));
  list.Remove(b, true);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->previous, a);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(b->next, nullptr);
  // A node that is no longer in the list leaves the list alone.
  list.Remove(b, false);
  EXPECT_EQ(list.count, 2);
  list.Remove(a, false);
  EXPECT_EQ(list.first, c);
  list.Remove(c, false);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.count, 0);
}

// ---- item lists ----

TEST(YXmlItemListTest, RemoveUnlinksAndOptionallyDeletes) {
  YXmlItem root;
  YXmlItem* a = root.AppendSubItem("a");
  YXmlItem* b = root.AppendSubItem("b");
  b->AppendSubItem("b1");
  YXmlItem* c = root.AppendSubItem("c");

  root.subItems.Remove(a, true);
  EXPECT_EQ(root.subItems.first, b);
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(a->previous, nullptr);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(root.subItems.count, 2);
  // The kept item is no longer linked: deleting it does not touch the list.
  a->Delete();
  EXPECT_EQ(root.subItems.first, b);
  EXPECT_EQ(root.subItems.count, 2);

  root.subItems.Remove(c, false);
  EXPECT_EQ(root.subItems.last, b);
  EXPECT_EQ(b->next, nullptr);
  root.subItems.Remove(b, false);
  EXPECT_EQ(root.subItems.first, nullptr);
  EXPECT_EQ(root.subItems.count, 0);
  root.subItems.Remove(nullptr, false);
}

// ---- copying sub-trees ----

TEST(YXmlItemTest, CopySubItemsAppendsIndependentCopies) {
  YXmlItem source;
  BuildSample(source);
  source.subItems.first->flags = 3;
  source.subItems.first->HasAttribute("x");
  source.subItems.first->HasSubItem("a2");

  YXmlItem parent;
  YXmlItem target;
  target.AppendSubItem("own");
  YXmlItem::CopySubItems(target, source, &parent);
  EXPECT_EQ(target.parent, &parent);
  EXPECT_EQ(Names(target), (std::vector<std::string>{"own", "a", "b"}));
  ExpectWellLinked(target);

  const YXmlItem* a = target.subItems.first->next;
  EXPECT_EQ(a->flags, 0);
  EXPECT_EQ(a->attributeCache, nullptr);
  EXPECT_EQ(a->subItemCache, nullptr);
  EXPECT_EQ(a->GetRequiredAttribute("x").ToInt(), 1);
  EXPECT_EQ(Names(*a), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(Names(*a->subItems.first), (std::vector<std::string>{"a11"}));
  EXPECT_DOUBLE_EQ(a->next->subItems.first->value.ToDouble(), 2.5);

  std::vector<const YXmlItem*> copied;
  std::vector<const YXmlItem*> original;
  CollectItems(target, copied);
  CollectItems(source, original);
  for (const YXmlItem* item : copied) {
    EXPECT_EQ(std::count(original.begin(), original.end(), item), 0);
  }
  std::vector<const YXmlAttribute*> copiedNodes;
  std::vector<const YXmlAttribute*> originalNodes;
  CollectNodes(target, copiedNodes);
  CollectNodes(source, originalNodes);
  for (const YXmlAttribute* node : copiedNodes) {
    EXPECT_EQ(std::count(originalNodes.begin(), originalNodes.end(), node), 0);
  }
}

TEST(YXmlItemTest, CopySubItemsIntoItselfOrItsOwnBranch) {
  YXmlItem root;
  BuildSample(root);
  YXmlItem::CopySubItems(root, root, nullptr);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "b", "a", "b"}));
  ExpectWellLinked(root);

  // A target inside the source gets a copy of the source as it was before.
  YXmlItem tree;
  BuildSample(tree);
  YXmlItem* inner = tree.subItems.last->subItems.first;  // b1
  YXmlItem::CopySubItems(*inner, tree, tree.subItems.last);
  EXPECT_EQ(Names(*inner), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Names(*inner->subItems.last), (std::vector<std::string>{"b1"}));
  EXPECT_EQ(inner->subItems.last->subItems.first->subItems.first, nullptr);
  ExpectWellLinked(tree);
}

// A chain of n items below root.
YXmlItem* Chain(YXmlItem& root, int n) {
  YXmlItem* item = &root;
  for (int i = 0; i < n; ++i) item = item->AppendSubItem("c");
  return item;
}

TEST(YXmlItemTest, CopyStopsAtTheNestingLimit) {
  YXmlItem deepest;
  Chain(deepest, kMaxXmlDepth);
  YXmlItem target;
  YXmlItem::CopySubItems(target, deepest, nullptr);
  EXPECT_EQ(target.Compare(deepest), 0) << kMaxXmlDepth << " levels are copied";

  YXmlItem tooDeep;
  tooDeep.AppendSubItem("first");
  Chain(tooDeep, kMaxXmlDepth + 1);
  YXmlItem into;
  into.AppendSubItem("own");
  try {
    YXmlItem::CopySubItems(into, tooDeep, nullptr);
    FAIL() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "XML tree is nested too deeply.");
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
  }
  // The items copied before stay; the branch that failed is gone without a trace.
  EXPECT_EQ(Names(into), (std::vector<std::string>{"own", "first"}));
  ExpectWellLinked(into);
}

}  // namespace
