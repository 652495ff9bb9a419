#pragma once
// The modulators' help texts by number (1 to 40; entry 0 is empty).
extern const char* const kModulatorHelp[41];
