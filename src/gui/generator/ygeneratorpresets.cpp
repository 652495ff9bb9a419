/*
 * Passes preset storing and randomising on to the signal generator, and reaches the maker of the
 * preset buttons through an installable function pointer.
 */
#include "gui/generator/ygeneratorpresets.h"

#include "generator/ysignalgenerator.h"
#include "io/yarchive.h"

void YSignalGeneratorPresets::Randomize() { generator.Randomize(); }

void YSignalGeneratorPresets::Store(YArchive& archive) { generator.Store(archive); }

YGeneratorPresetBarMaker& GeneratorPresetBarMaker() {
  static YGeneratorPresetBarMaker maker = nullptr;
  return maker;
}

std::unique_ptr<YGeneratorPresetBar> MakeGeneratorPresetBar(const YGeneratorPresetRequest& request) {
  YGeneratorPresetBarMaker make = GeneratorPresetBarMaker();
  // A request without owner or target gives null before the maker is called.
  if (make == nullptr || request.owner == nullptr || request.target == nullptr) return nullptr;
  return make(request);
}
