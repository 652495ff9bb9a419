#include "product/yproductmodule.h"

#include "core/yexception.h"
#include "gui/filesel/yenvelopecsvdialog.h"
#include "gui/description/yanalysiselements.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "presets/yadsrpresets.h"
#include "presets/yenvelopepresets.h"
#include "presets/ygeneratorpresetbars.h"
#include "presets/ystepsequencepresets.h"
#include "presets/ypresetwindowui.h"
#include "presets/ytunerpresets.h"

YProductModule::YProductModule(const YString& moduleName) { name = moduleName; }

void YProductModule::Initialize() {
  YModule::Initialize();
  // Colour schemes read through presets, and the preset bar's windows open on the
  // framework's own, before any editor asks for them.
  InstallPresetWindows();
  // The envelope graphs' menu and the envelope, step sequence, tuner and generator windows'
  // preset bars come through hooks too, since the GUI cannot reach the preset library itself.
  YEnvelopeGraphMenu::InstallAsGraphMenu();
  InstallEnvelopeCsvFileChooser();
  InstallEnvelopePresetButtons();
  InstallStepSequencePresetButtons();
  InstallTunerPresetBar();
  // The editor's analyzer and tuner elements are the analysis displays' to build.
  InstallAnalysisElementBuilders();
  InstallGeneratorPresetBars();
  // The envelope generators' own presets ("YADSR"), which the generator folder cannot reach.
  InstallADSRPresets();
  GuardedRun("YProductModule::Initialize", [this] { SetEffectsDocumentation(); });
}

int32_t YProductModule::SetEffectsDocumentation() {
  docText = YString("DocEffects");
  return 0;
}

YModule* CreateProductModuleObject(YString name) { return new YProductModule(name); }
