#include "product/yproductmodule.h"

#include "core/yexception.h"

YProductModule::YProductModule(const YString& moduleName) { name = moduleName; }

void YProductModule::Initialize() {
  YModule::Initialize();
  GuardedRun("YProductModule::Initialize", [this] { SetEffectsDocumentation(); });
}

int32_t YProductModule::SetEffectsDocumentation() {
  docText = YString("DocEffects");
  return 0;
}

YModule* CreateProductModuleObject(YString name) { return new YProductModule(name); }
