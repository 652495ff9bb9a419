#pragma once
// An independent float64 model of the envelope curves for the tests, in numpy
// (tests/reference/envelope_model.py), written from the rules, not from the C++ code. Numbers
// go to it in JSON, written by Number, which reads back exactly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "reference_script.h"

namespace testutil {

// Runs the model on a JSON case list; one vector of numbers per output line.
inline std::vector<std::vector<double>> RunEnvelopeReference(const std::string& json) {
  return ParseLines(RunReferenceOnText("envelope_model.py", json));
}

}  // namespace testutil
