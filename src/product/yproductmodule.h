#pragma once
// The product's module object: the one module the registry makes under the product's name,
// before any plug-in instance is constructed. It is the library start-up of YModule with the
// product's own set-up; the window-system part of a GUI module (its control defaults) joins it
// when the window system is built.
#include "core/ymodule.h"

class YProductModule : public YModule {
 public:
  explicit YProductModule(const YString& moduleName);

  // The base's set-up (file path, data folder, resource library), then the product's
  // documentation name. Never throws.
  void Initialize() override;
  // The documentation name "DocEffects" in place of the base's "Doc"; 0.
  int32_t SetEffectsDocumentation();
};

// The product's module factory for the module registry: a new YProductModule named name.
YModule* CreateProductModuleObject(YString name);
