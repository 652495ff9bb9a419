/*
 * Connects the step shape choices, the inversion switch and the three curves' point sets to one
 * generator, and supplies the step shape names.
 */
#include "control/yexposedshapeparameters.h"

#include "generator/yshapecatalogue.h"

YExposedShapeParameters::YExposedShapeParameters(YGeneratorSettings* generator)
    : customShapePoints(kPointSlots, kHostVisiblePoints, generator),
      transformPoints(kPointSlots, kHostVisiblePoints, generator),
      amplitudeTransformPoints(kPointSlots, kHostVisiblePoints, generator) {
  for (YReloadable<YGeneratorChoiceParameter>& type : stepTypes) {
    type.SetItems(GetStepShapeNames(), kStepShapeCount);
    type.generator = generator;
  }
  invert.generator = generator;
}

const char* const* YExposedShapeParameters::GetStepShapeNames() {
  // Built once, on the first call; the table is static, so the pointer stays valid for every
  // choice given it.
  static const char* const* const kNames = [] {
    static const char* names[kStepShapeCount];
    for (int32_t i = 0; i < kStepShapeCount; ++i) names[i] = shapecatalogue::GetShapeName(shapecatalogue::kWaveCount + i);
    return names;
  }();
  return kNames;
}
