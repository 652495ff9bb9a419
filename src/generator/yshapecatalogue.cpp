/*
 * Hands out pointers into the embedded tables and a static name list by index, copying nothing.
 */
#include "generator/yshapecatalogue.h"

#include <algorithm>

#include "generator/yshapecatalogue_build.h"

namespace shapecatalogue {
namespace {

// Step curve t has its name at 16 + t, so curve 17 is entry 33. Names repeat ("Saw" is entries 13
// and 33), so only the index identifies a shape.
const char* const kNames[kNameCount] = {
    "Exponential", "Triangle", "Sine power 8", "Sine power 4", "Sine square", "Sine",
    "Harmonics", "More harmonics", "Disharmonics", "Sine square root", "Sine 4-root",
    "Rectangle", "Rect-saw", "Saw", "Noise", "Mess",
    // The step curves.
    "Default", "Linear up", "Linear down", "Sqr up", "Sqr down", "4th up", "4th down",
    "SqrRoot up", "SqrRoot down", "1/4th up", "1/4th down", "Sine up", "Sine down",
    "Step left smooth", "Step right smooth", "Step left", "Step right", "Saw", "Saw down",
    "Sine saw", "Sine saw down", "Wobble 1", "Wobble 2", "Wobble 3", "Wobble 4", "Wobble 1",
    "Wobble 2", "Wobble 3", "Wobble 4", "Wobble 1 mirror", "Wobble 2 mirror",
    "Wobble 3 mirror", "Wobble 4 mirror", "Wobble 1 mirror", "Wobble 2 mirror",
    "Wobble 3 mirror", "Wobble 4 mirror"};

}  // namespace

// Wave 20 yields wave 15 and wave -1 yields wave 0, so the pointer is valid for any n.
const float* GetWave(int32_t n) { return kEmbeddedWaves[std::clamp(n, 0, kWaveCount - 1)]; }
const float* GetStepCurve(int32_t t) { return kEmbeddedSteps[std::clamp(t, 0, kStepCount - 1)]; }
const char* GetShapeName(int32_t e) { return e >= 0 && e < kNameCount ? kNames[e] : ""; }

}  // namespace shapecatalogue
