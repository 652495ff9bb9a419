#pragma once
// Numbers to and from the reference scripts.
#include "reference_script.h"
#include "temp_files.h"
