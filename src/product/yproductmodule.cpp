#include "product/yproductmodule.h"

#include "core/yexception.h"
#include "presets/ypresetwindowui.h"

YProductModule::YProductModule(const YString& moduleName) { name = moduleName; }

void YProductModule::Initialize() {
  YModule::Initialize();
  // Colour schemes read through presets, and the preset bar's windows open on the
  // framework's own, before any editor asks for them.
  InstallPresetWindows();
  GuardedRun("YProductModule::Initialize", [this] { SetEffectsDocumentation(); });
}

int32_t YProductModule::SetEffectsDocumentation() {
  docText = YString("DocEffects");
  return 0;
}

YModule* CreateProductModuleObject(YString name) { return new YProductModule(name); }
