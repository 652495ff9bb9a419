#pragma once
// What a parameter calls of its modulation settings (offset, signal, drift and depth).
#include "io/yarchive.h"

class YParameterModulation {
 public:
  virtual ~YParameterModulation() = default;

  // Moves the modulation settings through the archive's item, in the archive's direction.
  virtual void Store(YArchive& archive) = 0;

 protected:
  YParameterModulation() = default;
};
