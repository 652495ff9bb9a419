#pragma once
// Text laid out in a rectangle: a source of characters (each styled by a font) and inline
// objects is broken into lines that fit the width, the lines aligned left, centred, right or
// justified and the block top, middle or bottom, and then one placement per unit is yielded:
// where its coverage mask goes and which cell it takes. All measures are whole pixels.
#include <cstdint>

#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

class YFont;
class YAlphaMask;
struct YGlyph;

class YTextSource {
 public:
  virtual ~YTextSource();
  virtual bool IsEnd() = 0;
  // The next unit is a character (else an inline object).
  virtual bool IsCharacter() = 0;
  // The next character and the font that styles it; advances by one unit.
  virtual YFont* NextCharacter(uint16_t& code) = 0;
  // The next object's size; advances by one unit.
  virtual void NextObject(YSize& size) = 0;
  virtual void Seek(int32_t position) = 0;

  // The block's height in width, its widest line into widest.
  static int32_t MeasureHeight(YTextSource& source, int32_t width, int32_t* widest, uint8_t flags);
  // The widest run of units not broken by a character at or below 32.
  static int32_t GetWidestWord(YTextSource& source);
  // The widest line of a single line, else the narrowest width the text wraps into.
  static int32_t MeasureWidth(YTextSource& source, uint8_t flags);
  // The narrowest width at which the text fits maxHeight (a single line: its width).
  static int32_t MeasureWidthForHeight(YTextSource& source, int32_t maxHeight, uint8_t flags);
};

// One text in one font.
class YStringTextSource : public YTextSource {
 public:
  YStringTextSource(const YString& newText, YFont* newFont) : text(newText), font(newFont) {}
  bool IsEnd() override { return position >= text.GetLength(); }
  bool IsCharacter() override { return true; }
  YFont* NextCharacter(uint16_t& code) override {
    code = text.GetAt(position++);
    return font;
  }
  void NextObject(YSize& size) override { size = {0, 0}; }
  void Seek(int32_t newPosition) override { position = newPosition; }

  YString text;
  YFont* font;
  int32_t position = 0;
};

struct YGlyphPlacement {
  bool isObject = false;
  int32_t glyphX = 0;  // top-left of the mask
  int32_t glyphY = 0;
  const YAlphaMask* mask = nullptr;  // the face's; null for objects, controls, blank glyphs
  int32_t cellLeft = 0, cellTop = 0, cellRight = 0, cellBottom = 0;
};

class YTextLayout {
 public:
  // Layout flags.
  static constexpr uint8_t kCentre = 1;
  static constexpr uint8_t kRight = 2;
  static constexpr uint8_t kJustify = 3;
  static constexpr uint8_t kBottom = 4;
  static constexpr uint8_t kMiddle = 8;
  static constexpr uint8_t kSingleLine = 16;

  // Lays the whole text out and starts the first line.
  YTextLayout(YTextSource* textSource, YRect layoutRect, uint8_t layoutFlags);
  // The next placement, line after line; false when the text, the lines or the rectangle
  // are used up (the last line that starts inside the rectangle is placed whole).
  bool NextGlyph(YGlyphPlacement& placement);

  int32_t x = 0;
  int32_t y = 0;
  int32_t lineAscender = -1;
  int32_t lineWidth = 0;
  int32_t lineHeight = 0;
  int32_t lineAdvance = 0;
  int32_t lineFontHeight = 0;
  int32_t unitsToDraw = -1;
  int32_t unitsInLine = 0;
  bool lineEnded = false;
  const YGlyph* currentGlyph = nullptr;
  bool sourceEnded = false;
  YTextSource* source;
  int32_t spaces = 0;
  int32_t extraPixels = 0;
  int32_t extraPerUnit = 0;
  YRect rect;
  int32_t nextLineTop = 0;
  int32_t rectWidth = 0;
  int32_t rectHeight = 0;
  int32_t totalHeight = 0;
  int32_t maxWidth = 0;
  int32_t lineCount = 0;
  int32_t lineIndex = 0;
  uint8_t flags = 0;
  int32_t position = 0;

 private:
  void MeasureLine(int32_t width);
  void MeasureSingleLine();
  void StartLine();
  bool NextGlyphOnLine(YGlyphPlacement& placement);
  void ResetLine();
  void GrowMetrics(const YFont& font);
};

// Lays the text out in one font and adds its glyphs into the mask; nothing when the font has
// no face.
void DrawTextIntoMask(YAlphaMask& mask, YRect rect, const YString& text, YFont* font,
                      uint8_t flags, uint8_t alpha);
