#pragma once
// Writes a 32-bit bitmap as an 8-bit RGBA PNG file; false with a message when it cannot.
#include <string>

class YBitmap;

bool WritePngFile(const YBitmap& bitmap, const std::string& path, std::string& error);
