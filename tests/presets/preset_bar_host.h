#pragma once
// What the preset-bar tests of the editors share: a bare control to put an editor in, and the
// names of the caption buttons a preset bar gives its owner.
#include <cstdint>
#include <set>
#include <string>

#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "text_util.h"

namespace presetbartest {

struct Host : YControl {
  Host() = default;
};

inline std::set<std::string> PartNames(YControl& control) {
  std::set<std::string> names;
  for (int32_t i = 0; i < control.parts.GetCount(); ++i) names.insert(testutil::S(control.parts[i]->name));
  return names;
}

}  // namespace presetbartest
