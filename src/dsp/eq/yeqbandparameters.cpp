#include "dsp/eq/yeqbandparameters.h"
