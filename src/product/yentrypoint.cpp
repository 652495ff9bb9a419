/*
 * Names the product and creates its plug-in for the entry point, turning any exception on the way
 * into a null result.
 */
#include "hosts/yentrypoint.h"

#include "core/ymoduleregistry.h"
#include "plugin/yaudiopluginbase.h"
#include "product/ycustomplugin.h"

YString ProductName() { return YString("Ombrivox"); }

YAudioPlugin* CreatePluginForEntryPoint() {
  try {
    GetModuleByName(ProductName());
    const YPluginCreationContext context(ProductName(), YString());
    return CreateProductPlugin(context);
  } catch (...) {
    return nullptr;
  }
}
