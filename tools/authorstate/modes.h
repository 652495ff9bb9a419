#pragma once
// The sixteen effect modes: each builds its chain (modules, settings, the chain's own
// multiparameters and their links) inside one extended nested host. Rows 0 and 3 carry the
// chain's inputs A and B; only row 0 reaches the chain's output.
#include "builder.h"

namespace author {

struct ModeBuilder {
  const char* name;
  // The further multiparameters after "A/B" and "Invert" (none, or two).
  const char* extra[2];
  void (*build)(Chain& chain);
};

// In the order of the "Mode" banks.
extern const ModeBuilder kModes[16];

}  // namespace author
