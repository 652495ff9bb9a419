/*
 * Keeps two per-thread marks set by scope objects: each constructor saves the mark it replaces and
 * its destructor puts that back, so nested scopes must end in reverse order.
 */
#include "plugin/ymoduleloadattach.h"

namespace ymoduleload {

namespace {

thread_local const YAudioPlugin* loadingHost = nullptr;
thread_local const YAudioPluginBase* leftChild = nullptr;

}  // namespace

NextAttachLoads::NextAttachLoads(const YAudioPlugin* host) : previous(loadingHost) { loadingHost = host; }

NextAttachLoads::~NextAttachLoads() { loadingHost = previous; }

bool TakeAttachForLoad(const YAudioPlugin* host) {
  if (host == nullptr || loadingHost != host) return false;
  // Cleared on the first match, so a second attach in the same scope gets false.
  loadingHost = nullptr;
  return true;
}

TableLeftToLoad::TableLeftToLoad(const YAudioPluginBase* child) : previous(leftChild) { leftChild = child; }

TableLeftToLoad::~TableLeftToLoad() { leftChild = previous; }

bool TableLeftToLoad::IsLeft(const YAudioPluginBase* plugin) { return plugin != nullptr && plugin == leftChild; }

}  // namespace ymoduleload
