#pragma once
// The effect modules of this library, installed in the module catalogue.

// Installs the factory of every effect module built here behind its catalogue row. Safe to
// call any number of times: each call installs the same factories again.
void RegisterEffectModules();
