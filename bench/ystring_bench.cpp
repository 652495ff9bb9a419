// Text record: copies (borrowed, inline, shared), appends and compares.
#include <benchmark/benchmark.h>

#include <string>

#include "core/ystring.h"

namespace {

// Times construction, copying, appending and equality of YString. Strings made here are n copies
// of one character, so runs of the same benchmark differ only in length.
YString Make(int n) {
  std::u16string s(static_cast<size_t>(n), u'x');
  return YString(s.data(), n);
}

void BM_CopyLiteral(benchmark::State& state) {
  for (auto _ : state) {
    YString s("Could not acquire lock.");
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_CopyLiteral);

void BM_Copy(benchmark::State& state) {
  const YString source = Make(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    YString copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Copy)->Arg(16)->Arg(59)->Arg(60)->Arg(1000);

void BM_Append(benchmark::State& state) {
  const YString piece("0123456789");
  for (auto _ : state) {
    // Starts empty in each pass, so the cost of growth is included; 1000 appends end at 10,000
    // characters.
    YString s;
    for (int i = 0; i < state.range(0); ++i) s.Append(piece);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Append)->Arg(10)->Arg(1000);

void BM_CompareEqual(benchmark::State& state) {
  const YString a = Make(static_cast<int>(state.range(0)));
  // Built separately from a with equal content, so no differing character can end the comparison
  // early.
  const YString b = Make(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_CompareEqual)->Arg(16)->Arg(1000);

}  // namespace
