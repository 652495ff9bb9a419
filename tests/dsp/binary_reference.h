#pragma once
// Large reference data goes to and from numpy as raw binary files rather than text.
#include "noise.h"
#include "temp_files.h"
