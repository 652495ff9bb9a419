// The XML item tree at the size of a large plug-in state: 70,000 items (700 sections of 99
// parameters, each parameter with four attributes). Building and destroying it, copying it,
// comparing two copies, a recursive search that walks the whole tree, and the attribute
// lookups a Store operation makes on every parameter.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "io/yxmlitem.h"
#include "xml_state_tree.h"

namespace {

using benchutil::Build;
using benchutil::kItems;
using benchutil::kParameters;
using benchutil::kSections;
using benchutil::Shared;

void BM_XmlTreeBuildAndDestroy(benchmark::State& state) {
  for (auto _ : state) {
    YXmlItem root;
    Build(root);
    benchmark::DoNotOptimize(root.subItems.last);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_XmlTreeBuildAndDestroy)->Unit(benchmark::kMillisecond);

void BM_XmlTreeCopy(benchmark::State& state) {
  const YXmlItem& source = Shared();
  YXmlItem copy;
  for (auto _ : state) {
    copy = source;  // clears the previous copy first
    benchmark::DoNotOptimize(copy.subItems.last);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_XmlTreeCopy)->Unit(benchmark::kMillisecond);

void BM_XmlTreeCompare(benchmark::State& state) {
  const YXmlItem& source = Shared();
  YXmlItem copy;
  copy = source;
  for (auto _ : state) benchmark::DoNotOptimize(copy.Compare(source));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_XmlTreeCompare)->Unit(benchmark::kMillisecond);

// The name is on no item: the search walks every item.
void BM_XmlTreeSearchRecursive(benchmark::State& state) {
  const YXmlItem& tree = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(tree.HasSubItemRecursive("missing"));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_XmlTreeSearchRecursive)->Unit(benchmark::kMillisecond);

// A test and a fetch of one attribute on every parameter, as the Store operations do.
void BM_XmlTreeAttributeLookups(benchmark::State& state) {
  const YXmlItem& tree = Shared();
  for (auto _ : state) {
    double sum = 0;
    for (const YXmlItem* section = tree.subItems.first; section != nullptr;
         section = section->next) {
      for (const YXmlItem* param = section->subItems.first; param != nullptr;
           param = param->next) {
        if (param->HasAttribute("max")) sum += param->GetAttribute().ToDouble();
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSections * kParameters);
}
BENCHMARK(BM_XmlTreeAttributeLookups)->Unit(benchmark::kMillisecond);

// A sub-item picked by an attribute value in each section (the last parameter's id).
void BM_XmlTreeFindWithAttribute(benchmark::State& state) {
  YXmlItem tree;
  tree = Shared();
  YVariant id;
  id.SetInt32(kParameters - 1);
  for (auto _ : state) {
    for (YXmlItem* section = tree.subItems.first; section != nullptr; section = section->next) {
      benchmark::DoNotOptimize(section->FindSubItemWithAttribute("param", "id", id));
    }
  }
  state.SetItemsProcessed(state.iterations() * kSections * kParameters);
}
BENCHMARK(BM_XmlTreeFindWithAttribute)->Unit(benchmark::kMillisecond);

}  // namespace
