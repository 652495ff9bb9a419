#pragma once
// Large reference data goes to and from numpy as raw binary files rather than text. New
// tests include noise.h and temp_files.h (or reference_script.h) directly.
#include "noise.h"
#include "temp_files.h"
