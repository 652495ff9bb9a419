#pragma once
// The envelope generator as a settings object of its own: the target of its "YADSR" presets.
// The generator folder cannot reach the plug-in core's YPresetable, so the ADSR's preset slots
// live here: saving and loading move every setting through the ADSR's Store, Randomize is the
// ADSR's own.
#include "generator/yadsr.h"
#include "plugin/ypresetable.h"

class YADSRPresetable : public YStorePresetable {
 public:
  explicit YADSRPresetable(YADSR& owner) : adsr(owner) {}

  // The tremolo stays in one draw of three.
  void Randomize() override { adsr.Randomize(); }
  // Every setting; a load rebuilds.
  void Store(YArchive& archive) override { adsr.Store(archive); }

  YADSR& adsr;
};
