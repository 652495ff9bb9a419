/*
 * Checks the XML item tree: its two iterators, sorting by an attribute, removing and copying
 * children, and hashed keys. Each test builds a small tree through AppendSubItem, whose returned
 * pointers serve to add deeper levels or look at single links. Helpers turn a child list or a
 * whole walk into a vector of names, so one comparison covers order, omissions and repeats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

YVariant Text(const YString& v) {
  YVariant x;
  x.SetText(v);
  return x;
}

std::vector<std::string> Names(const YXmlItem& item) {
  std::vector<std::string> names;
  // Follows the forward links only, so a broken previous, last or count goes unnoticed here and
  // needs its own check.
  for (const YXmlItem* s = item.subItems.first; s != nullptr; s = s->next) {
    names.push_back(S(s->name));
  }
  return names;
}

std::vector<std::string> Walk(YXmlItemIterator& it, YXmlItem& root) {
  std::vector<std::string> seen;
  // Starting here drops any walk in progress, so one iterator can be passed in again and again.
  // The loop runs to the end and leaves the iterator exhausted.
  it.Start(root);
  while (it.Next()) seen.push_back(S(it.current->name));
  return seen;
}

TEST(YXmlItemIteratorTest, WalksDepthFirstInDocumentOrder) {
  YXmlItem root;
  root.name = U("root");
  YXmlItem* a = root.AppendSubItem(U("a"));
  a->AppendSubItem(U("a1"))->AppendSubItem(U("a11"));
  a->AppendSubItem(U("a2"));
  root.AppendSubItem(U("b"))->SetAttribute("k", Text(U("v")));
  root.AppendSubItem(U("c"))->AppendSubItem(U("c1"));

  YXmlItemIterator it;
  EXPECT_EQ(Walk(it, root),
            (std::vector<std::string>{"root", "a", "a1", "a11", "a2", "b", "c", "c1"}));
  EXPECT_EQ(it.current, nullptr);
  EXPECT_FALSE(it.Next()) << "the end stays the end";

  // A restart in the middle of a walk begins afresh; a lone item returns only itself.
  it.Start(root);
  ASSERT_TRUE(it.Next());
  ASSERT_TRUE(it.Next());
  // The walk must stay inside the item it started from: a has the sibling b, yet neither b nor c
  // may appear.
  EXPECT_EQ(Walk(it, *a), (std::vector<std::string>{"a", "a1", "a11", "a2"}));
  YXmlItem lone;
  lone.name = U("lone");
  EXPECT_EQ(Walk(it, lone), (std::vector<std::string>{"lone"}));
  it.Clear();
  EXPECT_FALSE(it.Next());
}

TEST(YXmlSubItemIteratorTest, NextMatchesWholeNamesWithoutCaseAndAccents) {
  YXmlItem root;
  // "Presets" and "Pre" catch a prefix match in either direction, and "x" is a non-match that must
  // be skipped rather than end the search.
  for (const char* n : {"Preset", "x", "PRESET", "Presets", "prését", "Pre"}) {
    root.AppendSubItem(U(n));
  }
  YXmlSubItemIterator it;
  it.Start(root, U("preset"));
  std::vector<std::string> seen;
  while (it.Next()) seen.push_back(S(it.current->name));
  EXPECT_EQ(seen, (std::vector<std::string>{"Preset", "PRESET", "prését"}));
  EXPECT_FALSE(it.Next());

  YXmlItem empty;
  it.Start(empty, U("preset"));
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(it.current, nullptr);
}

TEST(YXmlItemTest, SortSubItemsOrdersByTheFoldedAttributeText) {
  YXmlItem root;
  const struct {
    const char* name;
    const char* key;  // null: no attribute
  } items[] = {{"b", "b"}, {"missing", nullptr}, {"upper", "A"}, {"lower", "a"}, {"accent", "á"}};
  for (const auto& c : items) {
    YXmlItem* s = root.AppendSubItem(U(c.name));
    if (c.key != nullptr) s->SetAttribute("Name", Text(U(c.key)));
  }
  const YXmlItem& b = *root.subItems.first;
  const YXmlItem& missing = *b.next;
  const YXmlItem& upper = *missing.next;
  EXPECT_GT(YXmlItem::CompareByAttribute("Name", b, upper), 0);
  EXPECT_LT(YXmlItem::CompareByAttribute("Name", missing, upper), 0);
  // A and a fold to the same text, so their order after sorting is not decided by the comparison.
  EXPECT_EQ(YXmlItem::CompareByAttribute("Name", upper, *upper.next), 0);
  EXPECT_EQ(YXmlItem::CompareByAttribute("Other", b, upper), 0) << "both count as empty";

  YXmlItem::SortSubItems(root, U("name"));
  // The missing attribute counts as empty and comes first. A, a and á tie and keep the order they
  // were appended in, so the sort has to be stable; b, appended first, ends last.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"missing", "upper", "lower", "accent", "b"}));
  EXPECT_EQ(root.subItems.last->name, U("b"));
  EXPECT_EQ(root.subItems.first->previous, nullptr);
}

TEST(YXmlItemTest, RemoveSubItemKeepsOrDeletesTheChild) {
  YXmlItem root;
  YXmlItem* a = root.AppendSubItem(U("a"));
  YXmlItem* b = root.AppendSubItem(U("b"));
  root.AppendSubItem(U("c"));

  // With true the child is only unlinked: b stays valid, and the test must delete it itself.
  YXmlItem::RemoveSubItem(root, b, true);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(root.subItems.count, 2);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(S(b->name), "b") << "a kept child stays whole";
  b->parent = nullptr;
  b->Delete();

  YXmlItem::RemoveSubItem(root, a, false);  // ASan reports a leak or a double free
  EXPECT_EQ(Names(root), (std::vector<std::string>{"c"}));
  EXPECT_EQ(root.subItems.count, 1);
}

TEST(YXmlKeyTest, AKeyAndAHashedNameOfTheSameNameAreEqual) {
  const YXmlKey key("Width");
  // The letter case differs from the key's on purpose: the hashes agree only if both constructors
  // fold case in the same way.
  const YHashedName name(U("width"));
  EXPECT_EQ(key.hash, name.hash);
  EXPECT_EQ(YXmlKey::Compare(key, name), 0);
  EXPECT_NE(YXmlKey::Compare(key, YHashedName(U("Height"))), 0);
}

TEST(YXmlItemTest, CopySubItemsOfALeafOnlySetsTheParent) {
  YXmlItem parent;
  YXmlItem source;
  YXmlItem target;
  target.AppendSubItem(U("own"));
  YXmlItem::CopySubItems(target, source, &parent);
  EXPECT_EQ(target.parent, &parent);
  EXPECT_EQ(Names(target), (std::vector<std::string>{"own"}));
  // target was never linked into the child list of parent, so this one-way pointer is taken back
  // before the locals are destroyed.
  target.parent = nullptr;
}

}  // namespace
