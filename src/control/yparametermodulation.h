#pragma once
// What a parameter calls of its modulation settings (offset, signal, drift and depth).
#include <cstdint>

#include "io/yarchive.h"

class YParameterModulation {
 public:
  virtual ~YParameterModulation() = default;

  // Moves the modulation settings through the archive's item, in the archive's direction.
  virtual void Store(YArchive& archive) = 0;

  // The block values of a modulated parameter. The modulators override them; the defaults
  // describe a modulation that moves nothing.
  // Whether the modulation holds one value over the coming block, so that the block's one
  // value serves every sample.
  virtual bool IsConstantForBlock() const { return true; }
  // Applies the modulation to count normalized values in place.
  virtual void ApplyToBlock(float* values, int32_t count) {
    static_cast<void>(values);
    static_cast<void>(count);
  }
  // The normalized value x with the modulation's current offset applied, wrapped or held
  // within [0, 1].
  virtual double GetModulatedValue(double x) const { return x; }

 protected:
  YParameterModulation() = default;
};
