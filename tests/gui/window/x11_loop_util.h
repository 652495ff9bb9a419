#pragma once
// Driving the X11 window system's loop from a test: until a condition holds, and while xclip
// reads the clipboard that the loop serves.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "gui/window/yx11windowsystem.h"

namespace x11test {

// Runs the loop until done holds; the bound only ends a run whose input never comes.
template <typename Done>
bool PumpUntil(YX11WindowSystem& windows, Done done) {
  for (int32_t round = 0; round < 3000 && !done(); ++round) windows.WaitAndDispatch(100);
  return done();
}

// What xclip prints of the clipboard; xclip waits for our answer, which the loop gives.
inline std::string ReadClipboardWithXclip(YX11WindowSystem& windows) {
  std::atomic<bool> done{false};
  std::string printed;
  std::thread reader([&] {
    if (FILE* xclip = popen("xclip -selection clipboard -o", "r")) {
      char buffer[256];
      size_t n = 0;
      while ((n = fread(buffer, 1, sizeof buffer, xclip)) > 0) printed.append(buffer, n);
      pclose(xclip);
    }
    done.store(true);
  });
  PumpUntil(windows, [&] { return done.load(); });
  reader.join();
  return printed;
}

}  // namespace x11test
