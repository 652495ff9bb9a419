#pragma once
// The AAX exports of the library: the creators of instances and editor objects, the plug-in
// information the description is made from, the process procedure, and the description that
// the registration exports (platform/aax/acf.cpp) hand to the host.
#include <cstdint>

#include "aax/description.h"
#include "hosts/yentrypoint.h"

// What the description needs to know of the plug-in: filled from a throw-away instance.
struct YAAXPluginInformation {
  int32_t inputBusCount = 0;
  int32_t outputBusCount = 0;
  int32_t minimalChannelCount = 0;
  int32_t maximalChannelCount = 0;
  uint8_t takesMIDIInput = 0;
  uint8_t producesMIDIOutput = 0;
};

// A new instance's effect parameters object (adapter and plug-in), or null when the plug-in
// could not be made; the names are the product's and its second name (null reads as empty).
YEXPORT platform::aax::AAX_CEffectParameters* YAAXDispatchCreateInstance(const char* productName,
                                                                         const char* secondName);
// The editor object of an instance, or null when none can be made.
YEXPORT platform::aax::AAX_CEffectGUI* YAAXDispatchCreateGUI(const char* productName);
// Fills the record from a plug-in made, initialised and deleted for the purpose. AAX_SUCCESS,
// or AAX_ERROR_NULL_OBJECT (the record untouched) when the plug-in could not be made.
YEXPORT platform::aax::AAX_Result YAAXDispatchGetPluginInformation(const char* productName,
                                                                   const char* secondName,
                                                                   YAAXPluginInformation* info);
// The native process procedure of every component.
YEXPORT void YAAXProcessCallback(void* const* contextsBegin, void* const* contextsEnd);

// The effect's name, creators and one processing component per channel configuration the
// plug-in supports. Returns the information's failure without declaring anything.
platform::aax::AAX_Result DescribeEffect(platform::aax::AAX_IEffectDescriptor* descriptor);
// The components for a plug-in as `info` describes it, in their fixed order.
void DescribeComponents(platform::aax::AAX_IEffectDescriptor* descriptor,
                        const YAAXPluginInformation& info);
