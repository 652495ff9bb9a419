#pragma once
// The library's VST2 entry points. `main`, the name older hosts look for, is given to the
// same function only in the shared library (yvst2legacyentry.cpp), since a program linking
// the adapters has a main of its own.
#include <cstdint>

#include "hosts/yentrypoint.h"
#include "vst2/vst2.h"

class YAudioPluginVSTAdapter;

// The product's effect ID, 'XBMO' with 'X' in the most significant byte.
inline constexpr int32_t kVST2UniqueID = platform::vst2::FourCharCode('X', 'B', 'M', 'O');

// A new instance's effect record, or null: when the host answers 0 to its version query,
// or when the plug-in could not be made (its factory has then shown why).
YEXPORT platform::vst2::AEffect* VSTPluginMain(platform::vst2::HostCallback host);
YEXPORT platform::vst2::AEffect* MAIN(platform::vst2::HostCallback host);

// The plug-in of a product, in its VST2 adapter; null on any failure.
YEXPORT YAudioPluginVSTAdapter* YVST2DispatchCreateInstance(const char* productName,
                                                            const char* secondName,
                                                            int32_t uniqueID,
                                                            platform::vst2::HostCallback host);
