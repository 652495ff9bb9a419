#pragma once
// A position on the signal generator's list of sixteen wave shapes, 0 to 15 in hundredths:
// between two shapes it names the blend of both, "75% Sine, 25% Triangle".
#include "control/ymodulatorvalues.h"

class YSignalShapeValue : public YStepDoubleValue {
 public:
  using YStepDoubleValue::YStepDoubleValue;

 protected:
  YString FormatNumber(double value) const override;
};
