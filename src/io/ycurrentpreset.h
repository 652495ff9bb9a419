#pragma once
// Which preset a preset manager loaded last: its display name and its path in the presets
// tree (folder names and the preset name joined by '~', or '~' and a list position). Owners
// that keep their own settings carry it along, so that a reopened project shows the same
// preset again. It lives here, beside the archive, because settings objects of every layer
// (the envelope generator among them) store it.
#include "core/ystring.h"

struct YArchive;

struct YCurrentPreset {
  // Saving writes "CurrentPresetID" (only when the id is not empty), never the name. Loading
  // takes the id, and the name from "CurrentPresetName" when present, else the id's part
  // after its last '~'.
  void Store(YArchive& archive);

  YString name;
  YString id;
};
