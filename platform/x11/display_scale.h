#pragma once
// The display scale of an X screen as desktops set it: the Xft.dpi resource of the server's
// resource database (xrdb) over the 96 dots per inch that scale 1 stands for.
#include <string>

namespace platform::x11 {

// The Xft.dpi value of a resource database text ("Xft.dpi:\t192\n..."); 0 when it names none
// or a value that is no positive number.
double XftDpiOf(const std::string& resources);
// The scale of the display (a Display*): Xft.dpi / 96, or 1 without a usable Xft.dpi.
double DisplayScale(void* display);

}  // namespace platform::x11
