#pragma once
// A double parameter whose text reads "0" for values too small to show, so that a value
// that only rounding keeps off zero does not read as "-0.0000".
#include <cmath>

#include "plugin/yformattedparameter.h"

class YZeroTextParameter : public YValueParameter {
 public:
  YString FormatValue(double x) override {
    if (std::fabs(value.FromNormalized(x)) < 1e-10) return YString("0");
    return YValueParameter::FormatValue(x);
  }
};
