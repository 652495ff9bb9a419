#include "plugin/yboundparameter.h"

void YBoundOwner::Report(void* sender) const {
  if (parametersChanged != nullptr) *parametersChanged = 1;
  if (changeEvent == nullptr) return;
  // The test and the post are one step, so a burst of changes leaves one delivery.
  YEventLock lock;
  if (changeEvent->GetHandlerCount() > 0 && changeEvent->GetPendingCount() == 0) {
    YEventArgs args;
    args.sender = sender;
    changeEvent->Post(&GlobalEventQueue, &args);
  }
}
