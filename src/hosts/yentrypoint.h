#pragma once
// What every exported entry point (VST2, VST3, AAX) shares: the export mark and the creation
// sequence around the product factory.
#include "core/ystring.h"

class YAudioPlugin;

// Only what carries this mark leaves the library; everything else is hidden.
#define YEXPORT extern "C" __attribute__((visibility("default")))

// The product's name, under which its module object and every instance are known.
YString ProductName();  // defined by the product

// Makes sure the product's module object exists, then asks the product factory for a new
// CustomPlugin, not yet attached or initialised. Returns null on any failure: the factory has
// already shown the one warning, and an entry point has nothing else to tell its host. The
// product defines it (the adapters sit below the product and know only the plug-in core).
YAudioPlugin* CreatePluginForEntryPoint();
