#include "plugin/ytransportinfo.h"

void YTransportInfo::Reset() {
  tempo = -1;
  position = -1;
  barStart = -1;
  samplePosition = -1;
  timeSigNumerator = 4;
  timeSigDenominator = 4;
  cycleStart = -1;
  cycleEnd = -1;
  flags = static_cast<uint8_t>(flags & ~kAllFlags);
}
