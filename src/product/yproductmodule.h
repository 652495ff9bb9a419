#pragma once
// The product's module object: the one module the registry makes under the product's name,
// before any plug-in instance is constructed. It is the library start-up of YModule with the
// product's own set-up, and the GUI module's part: the window manager it shares with every
// other module of the process, and the hidden root of its dialogs once the GUI starts.
#include "gui/window/ywindows.h"

class YProductModule : public YWindowsModule {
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
