// `main`, the VST2 entry name of older hosts, for the shared library only: a program that
// links the adapters keeps its own main.
#include "hosts/vst2/yvst2entry.h"

YEXPORT platform::vst2::AEffect* VST2LegacyMain(platform::vst2::HostCallback host) __asm__("main");

platform::vst2::AEffect* VST2LegacyMain(platform::vst2::HostCallback host) {
  return VSTPluginMain(host);
}
