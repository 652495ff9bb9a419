#pragma once
// Colour arithmetic on 32-bit colours 0xAARRGGBB (in memory: blue, green, red, alpha, as
// bitmap pixels are). HSV values are bytes; hue runs once round the circle over 0 to 255.
#include <cstdint>

// Writes the blue, green and red of *color from hue, saturation and value with integer
// arithmetic; the alpha byte stays. Saturation 0 gives the grey of the value; otherwise the
// largest channel equals the value.
void HSVToRGB(uint32_t* color, uint8_t hue, uint8_t saturation, uint8_t value);

class YString;

// Eight upper-case hexadecimal digits in the order red, green, blue, alpha ("FF000064").
YString ColorToHexText(uint32_t color);
// The digits of text up to its first other character, as a number. A text of exactly eight
// characters is red, green, blue, alpha; any other length red, green, blue with alpha 255,
// so the empty text is opaque black.
uint32_t HexTextToColor(const YString& text);
