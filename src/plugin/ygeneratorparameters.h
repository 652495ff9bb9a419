#pragma once
// The choice and switch parameters over a setting of a signal generator, and what they use
// of the generator: they tell it that its table must be rendered again and publish its
// edited settings when they snap.
#include <cstdint>

#include "core/yevent.h"
#include "plugin/yparameterclasses.h"

// What the generator parameters use of the signal generator whose settings they edit. The
// generator derives from it.
class YGeneratorSettings {
 public:
  virtual ~YGeneratorSettings() = default;
  // Takes the edited settings into the generator.
  virtual void CommitSettings() = 0;
  // Rebuilds the generator's table from its harmonics description.
  virtual void GenerateHarmonics() = 0;

  // Sets the two change flags and posts the change event (once while one is pending). A
  // generator that keeps its flags elsewhere reports there instead.
  virtual void ReportChange(uint8_t harmonicsFlag);

  uint8_t settingsChanged = 0;
  uint8_t harmonicsChanged = 0;
  YEvent<YEventArgs> changeEvent;
};

class YGeneratorChoiceParameter : public YChoiceParameter {
 public:
  bool SetNormalized(double x) override;
  void SnapToTarget() override;
  // Not owned; set by the owner.
  YGeneratorSettings* generator = nullptr;
};

class YGeneratorSwitchParameter : public YSwitchParameter {
 public:
  void SetTargetNormalized(double x) override;
  void SnapToTarget() override;
  YGeneratorSettings* generator = nullptr;
};
