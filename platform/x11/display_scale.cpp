/*
 * Finds the desktop's scale by scanning the server's resource text line by line for Xft.dpi and
 * dividing the value by 96; a result of 0 from the scan means no usable value and becomes scale 1.
 */
#include "x11/display_scale.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace platform::x11 {

double XftDpiOf(const std::string& resources) {
  size_t start = 0;
  while (start < resources.size()) {
    size_t end = resources.find('\n', start);
    if (end == std::string::npos) end = resources.size();
    const std::string line = resources.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    // The first line with exactly this name decides, even when its value is then rejected.
    if (name != "Xft.dpi") continue;
    const std::string value = line.substr(colon + 1);
    char* stop = nullptr;
    // strtod skips blanks before the number and leaves stop behind it, so "96dpi" is rejected for
    // its rest.
    const double dpi = std::strtod(value.c_str(), &stop);
    while (stop != nullptr && (*stop == ' ' || *stop == '\t')) ++stop;
    // Nonsense is no setting; a value beyond any screen is not taken either.
    if (stop == value.c_str() || (stop != nullptr && *stop != 0) || !(dpi > 0) || dpi > 9600)
      return 0;
    return dpi;
  }
  return 0;
}

double DisplayScale(void* connection) {
  Display* display = static_cast<Display*>(connection);
  if (display == nullptr) return 1.0;
  const char* resources = XResourceManagerString(display);
  const double dpi = resources != nullptr ? XftDpiOf(resources) : 0;
  // A value of 144 gives 1.5.
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace platform::x11
