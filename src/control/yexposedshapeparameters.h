#pragma once
// The further settings of a modulator's signal generator as parameters, owned by the
// modulator's shape set while the generator's settings are assignable: the step sequence
// (values and step shapes), the phase and skew transformations, the inversion, the custom
// sample depth, the added harmonics, the post-processing scale and offset, and the points
// of the generator's three curves.
//
// Every member is constructed with its class here; the shape set names and binds the ones
// the plug-in's automation options ask for when it creates the block.
#include <cstdint>

#include "control/yenvelopepointparameters.h"
#include "control/ymodulatorparameters.h"
#include "generator/ysignalgenerator.h"
#include "plugin/ygeneratorparameters.h"

class YExposedShapeParameters {
 public:
  static constexpr int32_t kSteps = YShapeSettings::kSteps;
  static constexpr int32_t kHarmonics = YShapeSettings::kHarmonics;
  // The point slots of each curve and the leading ones that may be host-visible.
  static constexpr int32_t kPointSlots = 32;
  static constexpr int32_t kHostVisiblePoints = 5;
  // The step shapes of the choices: the generator's shape names from the first step shape on.
  static constexpr int32_t kStepShapeCount = 37;

  // The point sets report their applied values to generator.
  explicit YExposedShapeParameters(YGeneratorSettings* generator);
  YExposedShapeParameters(const YExposedShapeParameters&) = delete;
  YExposedShapeParameters& operator=(const YExposedShapeParameters&) = delete;

  // "Default", "Linear up", ... "Wobble 4 mirror".
  static const char* const* GetStepShapeNames();

  YGeneratorPercentParameter stepValues[kSteps];
  YReloadable<YGeneratorChoiceParameter> stepTypes[kSteps];
  YGeneratorPercentParameter phase;
  YGeneratorPercentParameter skew;
  YGeneratorPercentParameter fullSkew;
  YGeneratorPercentParameter halve;
  YGeneratorPercentParameter customSample;
  YReloadable<YGeneratorSwitchParameter> invert;
  YEnvelopePointParameters customShapePoints;
  YEnvelopePointParameters transformPoints;
  YEnvelopePointParameters amplitudeTransformPoints;
  YGeneratorPercentParameter harmonicLevels[kHarmonics];
  YGeneratorPercentParameter harmonicPhases[kHarmonics];
  YGeneratorPercentParameter scale;
  YGeneratorPercentParameter offset;
};
