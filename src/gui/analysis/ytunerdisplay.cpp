/*
 * Draws the tuner control and handles its clicks. Paint chooses between a "disabled" message, one
 * cell per used string and the single-pitch view, using the on switch, the option bits and the
 * engines present. PaintStrings and PaintPitch then read the engines' current results and keep
 * none of them between paints. The switches and string notes live in the record behind the
 * settings pointer, which the settings panel edits too. Actualise asks for a new paint only while
 * the tuner is on, so code that changes the switch must invalidate the control itself.
 */
#include "gui/analysis/ytunerdisplay.h"

#include <algorithm>
#include <cmath>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/yvalueformat.h"
#include "dsp/analysis/ytuner.h"
#include "gui/analysis/ytunersettingspanel.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yfontface.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ywindowsystem.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr uint8_t kCentred = 0x19;      // single line, vertical and horizontal centre
constexpr uint8_t kCentredBlock = 0x09;  // vertical and horizontal centre, lines may wrap

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

// Packs alpha, red, green and blue from the top byte down. Nothing is masked, so each argument
// must lie in 0 to 255 or it spills into the neighbouring channels; callers cap computed alphas
// first.
YColor Rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// rint of a double held to the int range first: a stray deviation must not overflow.
int32_t RoundToInt(double v) {
  // Only NaN differs from itself; it would pass through the clamp, and casting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  v = std::clamp(std::nearbyint(v), -1.0e9, 1.0e9);
  return static_cast<int32_t>(v);
}

// A colour's alpha replaced by (a * k + k) >> 8 of its own alpha a.
YColor FadeAlpha(YColor colour, uint32_t k) {
  // Adding k once makes full opacity map exactly to k: a = 255, k = 80 gives 20480 >> 8 = 80. A
  // half-transparent a = 128 gives 10320 >> 8 = 40.
  const uint32_t a = colour >> 24;
  return (colour & 0x00FFFFFFu) | (((a * k + k) >> 8) << 24);
}

int32_t TextWidth(const YFont* font, const YString& text) {
  return font != nullptr ? font->GetTextWidth(text) : 0;
}

void Fill(YDrawer& drawer, YRect rect, YColor colour) {
  // Callers build bars from signed lengths, so a flat reading arrives with its right edge left of
  // its left edge.
  rect.Normalize();
  drawer.FillRectangle(rect, colour, kBlend);
}

void Text(YDrawer& drawer, YFont* font, YRect rect, const YString& text, uint8_t flags, YColor colour) {
  YDrawer::AlignedTextOut(drawer, font, rect, text, flags, colour, kBlend);
}

// The own font of a family at a pixel size; the size is only asked for again when it changed.
// Null when the system has no such family: the caller takes the style's font instead, since a
// paint that throws would also leave the controls painted after it blank.
YFont* OwnFont(YFont& font, double pixels) {
  YFontRequest request;
  request.family = Ascii("Roboto");
  request.height = -pixels;
  try {
    font.Set(request);
  } catch (const YException&) {
    return nullptr;
  }
  // A request that succeeds but yields no face counts as a failure too, so callers have one null
  // check for both cases.
  return font.face != nullptr ? &font : nullptr;
}

}  // namespace

uint32_t MakeIndexColour(int32_t index, uint8_t saturation, uint8_t value) {
  if (index < 0) index = 0;
  // The product is taken in 64 bits so that a large index cannot overflow. Index 0 gives hue 255,
  // index 1 gives 208, and index 6 wraps: 282 % 256 = 26, hue 229.
  const auto hue = static_cast<uint8_t>(255 - ((47 * static_cast<int64_t>(index)) % 256));
  uint32_t colour = 0xFF000000u;
  HSVToRGB(&colour, hue, saturation, value);
  return colour;
}

YTunerDisplay::YTunerDisplay(YControl* parentControl, const YString& controlName, YTuner* strings,
                             YTunerPitchTracker* pitch)
    : YControl(parentControl, controlName), stringTuner(strings), pitchTracker(pitch) {
  controlType = kControlDisplay;
  minimalClientSize = {300, 100};
  SetFont(4);
}

YTunerDisplay::~YTunerDisplay() {
  // The panel is a window of its own, owned by this display rather than by its parent.
  delete panel;
  panel = nullptr;
}

// With both engines present the single-pitch switch decides, even while the strings are the view
// being drawn.
bool YTunerDisplay::IsTunerOn() const {
  return pitchTracker != nullptr ? settings->TunerEnabled : settings->PolyTunerEnabled;
}

// Flips the same switch that IsTunerOn reads; the two selections must stay alike. The repaint is
// requested here because Actualise does nothing once the tuner is off, which would leave the last
// reading on screen.
void YTunerDisplay::ToggleTuner() {
  bool& onSwitch = pitchTracker != nullptr ? settings->TunerEnabled : settings->PolyTunerEnabled;
  YTunerSettings::SetOn(onSwitch, !onSwitch);
  Invalidate();
}

int32_t YTunerDisplay::CountFoundStrings() const {
  if (stringTuner == nullptr) return 0;
  int32_t found = 0;
  for (int32_t i = 0; i < YTunerSettings::kStrings; ++i) {
    // A negative note marks an unused slot, which is never counted whatever the engine reports for
    // it.
    if (settings->Note[i] >= 0 && stringTuner->IsFound(i)) ++found;
  }
  return found;
}

bool YTunerDisplay::ShowsStrings() const {
  if (stringTuner == nullptr || (options & kNoStringView) != 0) return false;
  // With the fall-back option and both engines, four found strings still show the single pitch and
  // the fifth switches the view. Without a pitch engine there is nothing to fall back to, so the
  // strings are shown at once.
  return (options & kFallBackToTuner) == 0 || pitchTracker == nullptr || CountFoundStrings() > 4;
}

void YTunerDisplay::Actualise() {
  if (IsTunerOn()) Invalidate();
}

YTunerSettingsPanel* YTunerDisplay::OpenSettingsPanel() {
  if (GetWindowSystem() == nullptr) return nullptr;
  // The panel copies this display's settings pointer when it is built, so the pointer must already
  // refer to the shared record before the first opening.
  if (panel == nullptr) panel = new YTunerSettingsPanel(this);
  ycontrolwindow::ShowWindow(panel);
  return panel;
}

int32_t YTunerDisplay::ProcessEvent(YControlEvent& event) {
  switch (event.type) {
    case YControlEvent::kLeftDown:
    case YControlEvent::kLeftDoubleClick:
      ToggleTuner();
      return 1;
    case YControlEvent::kRightDown:
      OpenSettingsPanel();
      return 1;
    default:
      return YControl::ProcessEvent(event);
  }
}

void YTunerDisplay::Paint(YDrawer& drawer) {
  const YRect c = clientRect;
  // Both rectangle edges belong to the control, hence the + 1.
  const int32_t w = c.right - c.left + 1;
  const int32_t h = c.bottom - c.top + 1;
  if (w <= 0 || h <= 0) return;
  const YColor text = drawer.GetColor(1);
  if (!IsTunerOn()) {
    const char* message = stringTuner == nullptr   ? "Tuner Disabled"
                          : pitchTracker != nullptr ? "Disabled"
                                                    : "PolyTuner Disabled";
    Text(drawer, drawer.GetFont(0), c, Ascii(message), kCentred, FadeAlpha(text, 80));
    return;
  }
  int32_t used = 0;
  for (int32_t i = 0; i < YTunerSettings::kStrings; ++i) {
    if (settings->Note[i] >= 0) ++used;
  }
  // PaintStrings divides by the number of used strings, so it must not be called when every slot
  // is off; the view then stays empty.
  if (ShowsStrings()) {
    if (used > 0) PaintStrings(drawer, w, h, used);
    return;
  }
  if (pitchTracker != nullptr) PaintPitch(drawer, w);
}

void YTunerDisplay::PaintPitch(YDrawer& drawer, int32_t w) {
  double frequency = 0;
  double dev = 0;
  YString note;
  // Without a current note the whole view stays blank, including the bar's background.
  if (!pitchTracker->GetNote(frequency, dev, note)) return;
  const YRect c = clientRect;
  const YColor text = drawer.GetColor(1);
  YFont* big = nullptr;
  YFont* small = nullptr;
  if ((options & kOwnFonts) != 0) {
    big = OwnFont(bigFont, w / 4);
    small = OwnFont(smallFont, w / 8);
  }
  const bool large = (options & kLargeStyleFonts) != 0;
  if (big == nullptr) big = drawer.GetFont(large ? 5 : 7);
  if (small == nullptr) small = drawer.GetFont(large ? 4 : 6);

  // Alpha of the sharp tint: it grows with the deviation and saturates at 0.255, about 25 cents.
  // It is negative for a flat note and floored at 0 where it is used.
  const int32_t g = std::min(RoundToInt(1000 * dev), 255);
  const int32_t s = std::max(drawer.ScaleX(5), 1);
  const int32_t midX = (c.left + c.right) / 2;
  const int32_t midY = (c.top + c.bottom) / 2;

  drawer.Rectangle({c.left, midY, c.right, c.bottom}, Rgba(0, 0, 0, 100), kBlend);
  // A deviation of 0.5 fills one half. With w = 300 and s = 5 the length is 290 * 0.5 = 145, which
  // from midX + s = 154 ends at 299, the last pixel. A negative deviation gives a negative length
  // and runs left.
  const int32_t barLength = RoundToInt((w - 2 * s) * dev);
  if (barLength != 0) {
    const int32_t x0 = barLength > 0 ? midX + s : midX - s;
    // Within 0.02, or two cents, either way the bar is green.
    const YColor bar = dev < -0.02  ? Rgba(127, 64, 64, 240)
                       : dev > 0.02 ? Rgba(63, 100, 127, 240)
                                    : Rgba(63, 127, 75, 240);
    Fill(drawer, {x0, midY, x0 + barLength, c.bottom}, bar);
  }
  Fill(drawer, {midX - s + 1, midY, midX + s - 1, c.bottom}, 0xFF000000u);

  // The name turns from green to the flat or sharp colour as the deviation grows.
  const int32_t base[3] = {dev < 0 ? 127 : 63, dev < 0 ? 64 : 100, dev < 0 ? 64 : 127};
  const int32_t green[3] = {63, 127, 75};
  // The blend weight saturates at a deviation of 0.125, so from 12.5 cents on the name has the
  // full flat or sharp colour.
  const int32_t m = RoundToInt(std::min(std::fabs(dev) * 8, 1.0) * 255);
  YColor noteColour;
  // The ends skip the mix because its weights add up to 255 but are divided by 256, which would
  // darken a pure colour: 255 * 127 >> 8 is 126.
  if (m == 255) {
    noteColour = Rgba(base[0], base[1], base[2], 255);
  } else if (m == 0) {
    noteColour = Rgba(green[0], green[1], green[2], 255);
  } else {
    int32_t mixed[3];
    // For dev = -0.0625, m is 128 and red becomes (127 * 63 + 128 * 127) >> 8 = 94, between
    // green's 63 and the flat colour's 127.
    for (int32_t k = 0; k < 3; ++k) mixed[k] = ((255 - m) * green[k] + m * base[k]) >> 8;
    noteColour = Rgba(mixed[0], mixed[1], mixed[2], 254);
  }

  const int32_t cents = std::abs(RoundToInt(dev * 100));
  YString centsText;
  if (cents == 0) {
    centsText = Ascii("ok");
  } else {
    centsText = Ascii(dev < 0 ? "-" : "+");
    centsText.Append(YString::FromInteger(cents));
  }
  YString frequencyText = YString::FromDouble(frequency, 1);
  frequencyText.Append(Ascii(" Hz"));

  // The three-part layout is used only if the note and the frequency each fit in two fifths of the
  // width, 120 of 300 pixels. Otherwise the frequency is dropped and the note and cents share the
  // row in the big font.
  const int32_t limit = (2 * w) / 5;
  if (TextWidth(big, note) <= limit && TextWidth(small, frequencyText) < limit) {
    Text(drawer, big, {c.left, c.top, c.right, midY}, note, kCentred, noteColour);
    const int32_t t = w / 3;
    const YRect left{c.left, c.top, c.left + t, midY};
    if (cents != 0 && dev < 0) {
      Fill(drawer, left, Rgba(127, 64, 64, std::min(-RoundToInt(1000 * dev), 255)));
    }
    Text(drawer, small, left, centsText, kCentred, text);
    const YRect right{c.right - t, c.top, c.right, midY};
    if (cents != 0 && dev > 0) Fill(drawer, right, Rgba(63, 100, 127, std::max(g, 0)));
    Text(drawer, small, right, frequencyText, kCentredBlock, text);
  } else {
    Text(drawer, big, {c.left, c.top, midX, midY}, note, kCentred, noteColour);
    Text(drawer, big, {midX, c.top, c.right, midY}, centsText, kCentred, noteColour);
  }
}

void YTunerDisplay::PaintStrings(YDrawer& drawer, int32_t w, int32_t h, int32_t used) {
  const YRect c = clientRect;
  const YColor text = drawer.GetColor(1);
  const bool columns = (options & kColumns) != 0;
  YFont* cellFont = nullptr;
  if ((options & kOwnFonts) != 0) {
    cellFont = OwnFont(stringFont, columns ? w / used : std::nearbyint((h / used) * 0.8));
  }
  // The control's style font, asked of the drawer that paints with the control's style.
  if (cellFont == nullptr) cellFont = drawer.GetFont(font);
  // Space kept free around the cell's centre for the note name; the deviation bars start at its
  // edges. Rows reserve the width of two letters, columns one and a half line heights.
  int32_t across = 0;
  if (!columns) {
    across = TextWidth(cellFont, Ascii("XX"));
  } else if (cellFont != nullptr && cellFont->face != nullptr) {
    across = ((cellFont->face->lineHeight + cellFont->verticalSpace) * 3) / 2;
  }
  const int32_t p = drawer.ScaleX(2);

  int32_t remaining = columns ? w : h;
  int32_t left = used;
  // Rows are stacked from the bottom up, so the first used slot is the lowest. y is the edge just
  // below the next cell, hence the + 1.
  int32_t y = c.bottom + 1;
  int32_t x = c.left;
  for (int32_t i = 0; i < YTunerSettings::kStrings; ++i) {
    const int32_t note = settings->Note[i];
    if (note < 0) continue;
    // Dividing what remains by the cells still to come spreads the rounding, so the cells fill the
    // area exactly: 100 pixels for three strings give 33, 33 and 34. It relies on used being the
    // count of non-negative notes.
    const int32_t seg = remaining / left;
    remaining -= seg;
    --left;
    YRect cell;
    if (columns) {
      cell = {x + p, c.top, x + seg - p, c.bottom};
      x += seg;
    } else {
      cell = {c.left, y - seg + p, c.right, y - p};
      y -= seg;
    }
    const YString noteName = FormatNoteNumber(note);
    if (!stringTuner->IsFound(i)) {
      Text(drawer, cellFont, cell, noteName, kCentred, FadeAlpha(text, 30));
      continue;
    }
    // Coloured by slot rather than by position among the used strings, so turning one string off
    // leaves the others' colours alone.
    const YColor colour = drawer.AdjustColor(MakeIndexColour(i, 128, 128));
    const double dev = stringTuner->GetShownDeviation(i);
    if (std::fabs(dev) >= 0.01) {
      // The bar reaches full length at a deviation of 0.25; larger ones are held there.
      const double k = std::clamp(4 * dev, -1.0, 1.0);
      if (!columns) {
        const int32_t from = (cell.left + cell.right - across) / 2;
        const int32_t to = (cell.left + cell.right + across) / 2;
        if (k >= 0) {
          // For a cell from 0 to 299 with across = 40, to is 169. A deviation of 0.125 gives k =
          // 0.5 and a bar of 66 pixels, ending at 235.
          Fill(drawer, {to, cell.top, to + RoundToInt(k * (cell.right - to + 1)), cell.bottom}, colour);
        } else {
          Fill(drawer, {from + RoundToInt(k * (from - cell.left + 1)), cell.top, from, cell.bottom}, colour);
        }
      } else {
        const int32_t top = (cell.top + cell.bottom - across) / 2;
        const int32_t bottom = (cell.top + cell.bottom + across) / 2;
        if (k >= 0) {
          // In columns a sharp string's bar rises from the name, against the direction of y, so
          // the length is subtracted.
          Fill(drawer, {cell.left, top - RoundToInt(k * (top - cell.top + 1)), cell.right, top}, colour);
        } else {
          // k is negative here, so the subtraction moves the far edge down.
          Fill(drawer, {cell.left, bottom, cell.right, bottom - RoundToInt(k * (cell.bottom - bottom + 1))},
               colour);
        }
      }
    }
    Text(drawer, cellFont, cell, noteName, kCentred, colour);
  }
}
