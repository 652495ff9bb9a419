/*
 * Manual export starts off, and ManualLetsThrough passes every window at first.
 */
#include "gui/window/ymanualmode.h"

int32_t ManualMode = 0;
YWindowControl* ManualExclusiveWindow = nullptr;
