#pragma once
// What the plug-in core calls of a multiparameter (a macro control that drives linked
// parameters) on the audio road.
#include <cstdint>

#include "io/yarchive.h"

class YAudioPlugin;

class YMultiParameter {
 public:
  virtual ~YMultiParameter() = default;

  // Advances the multiparameter's links by one block of sampleCount samples at the
  // processing rate.
  virtual void ProcessBlock(int32_t sampleCount) = 0;
  // Refreshes the meter values that the editor shows.
  virtual void ProcessMeter() = 0;
  // Whether the value is moving (its links must be updated this block).
  virtual bool IsMoving() = 0;
  // The multiparameter's kind; kind kMeterKind drives meters only.
  virtual int32_t GetKind() const = 0;
  static constexpr int32_t kMeterKind = 4;

  // ---- its stored form ----

  // Whether it drives anything worth storing.
  virtual bool IsInUse() = 0;
  // The settings (links, modes), then the parameters, in the archive's item.
  virtual void Store(YArchive& archive) = 0;
  virtual void StoreParameters(YArchive& archive) = 0;
  // Deletes the links and makes the parameters anew with their defaults.
  virtual void CreateParameters() = 0;
  // Forgets every link, before a load.
  virtual void ClearLinks() = 0;
  // Forgets which other multiparameters it drives.
  virtual void ClearControlledList() = 0;

 protected:
  YMultiParameter() = default;
};

// Makes the multiparameter of an index for a plug-in. The multiparameter code installs it;
// until it does, plug-ins are created without multiparameters.
using YMultiParameterFactory = YMultiParameter* (*)(YAudioPlugin* owner, int32_t index);
YMultiParameterFactory GetMultiParameterFactory();
// Returns the previous factory; null removes it.
YMultiParameterFactory SetMultiParameterFactory(YMultiParameterFactory factory);
