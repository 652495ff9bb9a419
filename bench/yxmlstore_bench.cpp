// Loading and saving the stored forms of a large plug-in state: the 70,000-item tree (700
// sections of 99 parameters with four attributes each) in the binary form, plain and
// compressed, and in the XML text form, indented and compressed. Bytes per second count
// the stored form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "xml_state_tree.h"

namespace {

using benchutil::kItems;
using benchutil::kSections;
using benchutil::Shared;

enum Form { kBinary, kBinaryCompressed, kText, kTextCompressed };

void Save(const YXmlItem& item, YStream& out, Form form) {
  switch (form) {
    case kBinary:
      YXmlItem::WriteBinary(item, out, false);
      break;
    case kBinaryCompressed:
      YXmlItem::WriteBinary(item, out, true);
      break;
    case kText:
      YXmlItem::WriteXml(item, out, false, false);
      break;
    case kTextCompressed:
      YXmlItem::WriteXml(item, out, true, true);
      break;
  }
}

void BM_XmlStoreSave(benchmark::State& state) {
  const YXmlItem& tree = Shared();
  const Form form = static_cast<Form>(state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    YMemoryStream out;
    Save(tree, out, form);
    bytes = out.GetSize();
    benchmark::DoNotOptimize(out.GetData());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["stored_bytes"] = static_cast<double>(bytes);
}

void BM_XmlStoreLoad(benchmark::State& state) {
  const Form form = static_cast<Form>(state.range(0));
  YMemoryStream stored;
  Save(Shared(), stored, form);
  YXmlItem item;
  for (auto _ : state) {
    YMemoryStream in;
    in.Attach(stored.GetData(), stored.GetSize());
    YXmlItem::Load(item, in);  // clears the previous tree first
    benchmark::DoNotOptimize(item.subItems.last);
  }
  if (item.subItems.count != kSections) state.SkipWithError("the tree did not load whole");
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * stored.GetSize());
  state.counters["stored_bytes"] = static_cast<double>(stored.GetSize());
}

void Forms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"form"});
  for (int form : {kBinary, kBinaryCompressed, kText, kTextCompressed}) b->Arg(form);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_XmlStoreSave)->Apply(Forms);
BENCHMARK(BM_XmlStoreLoad)->Apply(Forms);

}  // namespace
