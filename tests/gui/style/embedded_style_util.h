#pragma once
// The program's embedded library as the product carries it: the default style that the build
// draws, under "ystyle". The GUI test program registers it at start-up, so that editors open
// with no styles folder as they do in the product.
#include "io/ystream.h"

namespace testutil {

// The packed library; built once, alive for the whole program.
YMemoryStream& EmbeddedStyleLibrary();

// Gives the program's resource library back what a started program reads from the registered
// library: a test that filled it with resources of its own calls it when it ends, so that the
// GUI that later tests of the same process start still finds its style there.
void RestoreProgramResources();

// For its lifetime the program's resource library holds the default style (with) or nothing
// (without); afterwards it holds what a started program reads from the registered library.
class EmbeddedStyle {
 public:
  explicit EmbeddedStyle(bool with);
  ~EmbeddedStyle();
  EmbeddedStyle(const EmbeddedStyle&) = delete;
  EmbeddedStyle& operator=(const EmbeddedStyle&) = delete;
};

}  // namespace testutil
