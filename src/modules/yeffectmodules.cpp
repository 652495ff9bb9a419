/*
 * Links each effect name to the function that creates that module, handing SetModuleFactory a
 * function pointer each time, so no module is created while this runs. Taking those addresses also
 * makes the linker keep every module named here.
 */
#include "modules/yeffectmodules.h"

#include "modular/ymodulecatalog.h"
#include "modules/ybandpass.h"
#include "modules/ybrumolt.h"
#include "modules/ycrossover.h"
#include "modules/ydistortion.h"
#include "modules/yeqsplit.h"
#include "modules/yglimmerhall.h"
#include "modules/ymixer.h"
#include "modules/ymorph.h"
#include "modules/yratio.h"
#include "modules/ystereotools.h"
#include "modules/ytransformer.h"
#include "modules/yvolumepanorama.h"

void RegisterEffectModules() {
  // The text is all that ties a factory to its name here, so variants such as "Transformer" and
  // "Transformer SC" each need a call of their own.
  SetModuleFactory("LR to MS", &CreateLR2MS);
  SetModuleFactory("MS to LR", &CreateMS2LR);
  SetModuleFactory("LR to L and R", &CreateLR2LandR);
  SetModuleFactory("L and R to LR", &CreateLandR2LR);
  SetModuleFactory("Ratio", &CreateRatio);
  SetModuleFactory("VolPan", &CreateVolumePanorama);
  SetModuleFactory("Band-pass", &CreateBandPass);
  SetModuleFactory("Mixer", &CreateMixer);
  SetModuleFactory("Crossover", &CreateCrossover);
  SetModuleFactory("EQ split", &CreateEqSplit);
  SetModuleFactory("Transformer", &CreateTransformer);
  SetModuleFactory("Transformer SC", &CreateTransformerSideChain);
  SetModuleFactory("Morph", &CreateMorph);
  SetModuleFactory("Morph extended", &CreateMorphExtended);
  SetModuleFactory("Distortion", &CreateDistortion);
  SetModuleFactory("Glimmerhall", &CreateGlimmerhall);
  SetModuleFactory("Brumolt", &CreateBrumolt);
}
