/*
 * Fills the process's one GUI record during static initialisation and gives preset paths their
 * sort order.
 */
#include "plugin/ystaticstate.h"

#include <cmath>

#include "core/yfold.h"

namespace {

YGuiState MakeGuiState() {
  YGuiState state;
  // Twelve notes up doubles the value: note 81 gives 880.
  for (int32_t n = 0; n < 128; ++n) state.noteFrequencies[n] = 440.0 * std::exp2((n - 69) / 12.0);
  return state;
}

YGuiState gGuiState = MakeGuiState();

int32_t CountSlashes(const YString& text) {
  int32_t k = 0;
  for (int32_t i = 0; i < text.GetLength(); ++i) k += text.GetAt(i) == u'/' ? 1 : 0;
  return k;
}

}  // namespace

YGuiState& GetGuiState() { return gGuiState; }

int32_t ComparePresetPaths(const YString& a, const YString& b) {
  const int32_t ka = CountSlashes(a);
  const int32_t kb = CountSlashes(b);
  // Depth does not matter here, just whether there is a slash.
  if (ka == 0 && kb > 0) return -1;
  if (ka > 0 && kb == 0) return 1;
  return CompareTextsNatural(a, b);
}
