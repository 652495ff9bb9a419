#include "modules/yeffectmodules.h"

#include "modular/ymodulecatalog.h"
#include "modules/ystereotools.h"

void RegisterEffectModules() {
  SetModuleFactory("LR to MS", &CreateLR2MS);
  SetModuleFactory("MS to LR", &CreateMS2LR);
  SetModuleFactory("LR to L and R", &CreateLR2LandR);
  SetModuleFactory("L and R to LR", &CreateLandR2LR);
}
