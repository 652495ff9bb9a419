/*
 * Builds the colour panel and keeps its parts showing one colour. The handlers for the palette,
 * field, sliders, hex entry, previous swatch and random buttons each work out a 0xAARRGGBB value,
 * pass it to SetColor through SetColorValue, and then call PostChange. SetColor splits the colour
 * into the channels and refreshes the parts from them; it posts nothing, so loading a description,
 * a window state or a preset raises no change event from here. The channels array is shared with
 * the sliders, which write into it directly before their event arrives.
 */
#include "gui/controls/ycoloreditor.h"

#include <atomic>
#include <memory>

#include "core/ycolor.h"
#include "core/yobject.h"
#include "core/yrandom.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ycolorfield.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ytracker.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/yinformationwindow.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kCursorHand = 4;
constexpr const char* kChannelNames[YColorEditor::kChannelCount] = {"Red", "Green", "Blue", "Alpha",
                                                                    "Hue", "Saturation", "Value"};

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

// A part built in code measures itself, as a described one does.
template <typename C>
C* Measured(C* control) {
  control->flags.autoMinimalWidth = 1;
  control->flags.autoMinimalHeight = 1;
  return control;
}

YCaptionHandle TextCaption(const char* text) {
  YCaptionHandle handle(Ascii(text), YCaptionHandle::kValueFlags);
  return handle;
}

// The alpha goes in first; the code relies on the conversion to fill the lower three bytes and
// leave the top one as it is.
uint32_t FromHsv(int32_t h, int32_t s, int32_t v, int32_t alpha) {
  uint32_t c = static_cast<uint32_t>(alpha & 255) << 24;
  HSVToRGB(&c, static_cast<uint8_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v));
  return c;
}

// Bits 16 to 23 of the shared generator's state after one step.
uint32_t DrawByte() { return static_cast<uint32_t>(YRandom::AdvanceShared() >> 16) & 255u; }

// Creates an editor for a "coloreditor" element. Without a parent nothing is created; otherwise
// the editor takes the name attribute, reads its description and only then joins the parent's
// layout. The empty YBoundInt means the editor works on a colour of its own.
class ColorEditorCreator : public YGuiTypeCreator {
 public:
  ColorEditorCreator() : YGuiTypeCreator(Ascii("coloreditor")) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* editor = new YColorEditor(parent, element.GetAttributeText("name", YString()), YBoundInt());
    editor->LoadDescription(element);
    YGuiTypeRegistry::JoinLayout(parent, editor, element, addToLayout);
  }
};

}  // namespace

// ---- swatches ----

YColorSwatch::YColorSwatch(YControl* parentControl, const YString& controlName, bool clickable)
    : YColorPreview(parentControl, controlName) {
  flags.clickable = clickable ? 1 : 0;
  flags.parentDrawn = 0;
}

int32_t YColorSwatch::GetCursorAt(YPoint point, const YCursorImage*& description) {
  return flags.clickable != 0 ? kCursorHand : YColorPreview::GetCursorAt(point, description);
}

void YColorSwatch::SetColor(uint32_t newColour) {
  // SetColor of the editor calls this on every change, so an equal colour returns early and saves
  // a repaint.
  if (fixedColor == newColour) return;
  fixedColor = newColour;
  Invalidate();
}

// ---- the editor ----

namespace {
// Atomic, so that installing a maker and constructing an editor need no lock between them.
std::atomic<YColorPresetsMaker> presetsMaker{nullptr};
}  // namespace

// Takes effect for editors constructed after the call; an existing editor does not look at the
// maker again.
void SetColorPresetsMaker(YColorPresetsMaker maker) { presetsMaker.store(maker); }

// The body of a destructor runs before the members and the YPanel base are destroyed, so the
// presets are released while the rest of the editor still exists.
YColorEditor::~YColorEditor() { presets.reset(); }

YColorEditor::YColorEditor(YControl* parentControl, const YString& controlName, const YBoundInt& initial)
    : YPanel(parentControl, controlName, true) {
  Measured(this);
  flags.tabStop = 0;
  flags.saveSubControlState = 0;
  // All bits set is opaque white, 0xFFFFFFFF. It has to be stored before Take, so that a colour
  // passed by the caller replaces it.
  colour.own = -1;
  colour.Take(initial);

  randomButton = new YCaptionButton(Ascii("Random"), TextCaption("Random"), false);
  randomButton->helpText =
      Ascii("<name><img icon=randomize> Random</name> button generates a random color, it does not change the alpha "
            "channel.");
  randomButton->ClickEvent.AddHandler(this, &YColorEditor::OnRandomClicked);
  AddPart(randomButton);
  randomWithAlphaButton = new YCaptionButton(Ascii("RandomizeWithAlpha"), TextCaption("Random with alpha"), false);
  randomWithAlphaButton->helpText =
      Ascii("<name><img icon=randomize> Random</name> button generates a random color, it modifies alpha channel as "
            "well as all color components.");
  randomWithAlphaButton->ClickEvent.AddHandler(this, &YColorEditor::OnRandomWithAlphaClicked);
  AddPart(randomWithAlphaButton);
  // The editor is only half built at this point: the random buttons exist, but the field, sliders,
  // hex entry and swatches are still null. A maker must therefore not call SetColor, which uses
  // all of them. Where the maker adds buttons, they follow the two random ones.
  if (YColorPresetsMaker maker = presetsMaker.load()) presets = maker(this);

  // Adds one fixed-colour button to the given layout. Every such button reports to OnPaletteClick,
  // which reads the colour back from the button, so no index or table is needed.
  auto addColourButton = [this](YLayout* layout, uint32_t value) {
    auto* button = Measured(new YColorSelectButton(this, YString(), YBoundInt::Value(static_cast<int32_t>(value))));
    button->SetFramed(false);
    button->minimalClientSize.y = 32;
    button->buttonClickEvent.AddHandler(this, &YColorEditor::OnPaletteClick);
    layout->AddControlDefault(button);
  };
  auto* ramp = new YSideLayout(this, YSideLayout::kTop);
  for (uint32_t i = 0; i <= 8; ++i) {
    // Nine greys from black to white by integer division: step 1 gives 31, step 4 gives 127 and
    // step 8 gives 255.
    const uint32_t grey = i * 255u / 8u;
    addColourButton(ramp, 0xFF000000u | grey << 16 | grey << 8 | grey);
  }
  // The 21 columns are ten full-saturation hues, a spacer and ten half-saturation hues, with one
  // row for each brightness. Changing the number of hues or dropping the spacer without changing
  // the column count would shift the rows.
  auto* palette = new YGridLayout(this, 21);
  for (const int32_t v : {255, 191, 127, 63}) {
    for (const int32_t s : {255, 127}) {
      // The hues run 0, 25, 51 and so on up to 229. They stop short of 255 because hue is circular
      // and the end would repeat the red of the start.
      for (int32_t i = 0; i < 10; ++i) addColourButton(palette, FromHsv(i * 255 / 10, s, v, 255));
      if (s == 255) {
        auto* spacer = Measured(new YControl(this, YString()));
        spacer->controlType = kControlEmpty;
        spacer->minimalClientSize = {20, 1};
        palette->AddControlDefault(spacer);
      }
    }
  }
  new YOccupyBorderLayout(this, 0, 10, 0, 0);

  field = Measured(new YColorField(this, Ascii("field")));
  field->changeEvent.AddHandler(this, &YColorEditor::OnFieldChanged);
  (new YSideLayout(this, YSideLayout::kLeft))->AddControlDefault(field);

  // Each channel has to add exactly two cells, a label and a slider, to fill one row. For hue,
  // saturation and value a radio-look check box stands in for the label and also chooses the
  // field's strip.
  auto* rows = new YGridLayout(this, 2);
  for (int32_t c = 0; c < kChannelCount; ++c) {
    const YString channelName = Ascii(kChannelNames[c]);
    YString labelName = channelName;
    labelName.Append(Ascii("label"));
    if (c < kHue) {
      rows->AddControlDefault(Measured(new YLabel(this, labelName, YCaptionHandle(channelName, YCaptionHandle::kValueFlags))));
    } else {
      auto* box = Measured(new YCheckBox(this, labelName, YCaptionHandle(channelName, YCaptionHandle::kValueFlags),
                                         YBoundBool::Value(c == kHue ? 1 : 0)));
      box->boxFlags |= YCheckBox::kRadioLook;
      // The hue box comes first and is the only one created checked, so the group records it as
      // its selection.
      hsvChoice.Add(box);
      box->changeEvent.AddHandler(this, &YColorEditor::OnHsvChoice);
      // Channels 4, 5 and 6 become indices 0, 1 and 2, which ApplyHsvChoice stores as the field's
      // strip channel.
      hsvBoxes[c - kHue] = box;
      rows->AddControlDefault(box);
    }
    YIntValue& channel = channelValues[c];
    // The value works directly on the channel's integer. Dragging the slider thus changes
    // channels[c] itself, and SetColor only has to write the channel and refresh the slider.
    channel.BindVariable(&channels[c]);
    channel.min = 0;
    channel.max = 255;
    channel.UpdateIncrements();
    auto* slider = Measured(new YTracker(this, channelName, &channel, false, nullptr, false));
    slider->minimalClientSize.x = 64;
    slider->changeEvent.AddHandler(this, &YColorEditor::OnSliderChanged);
    sliders[c] = slider;
    rows->AddControlDefault(slider);
  }
  hex = Measured(new YEdit(this, Ascii("hex"), ColorToHexText(GetColor()), false));
  hex->minimalClientSize.x = 72;
  hex->enterEvent.AddHandler(this, &YColorEditor::OnHexEntered);
  Measured(AddControlWithLabel(this, Ascii("Hex"), hex));

  new YOccupyBorderLayout(this, 10, 10, 10, 10);
  auto* swatches = new YLinearLayout(this, YSideLayout::kLeft);
  swatches->layoutspace = -32767;
  currentSwatch = Measured(new YColorSwatch(this, Ascii("ColorBox"), false));
  previousSwatch = Measured(new YColorSwatch(this, Ascii("ColorBoxPrevious"), true));
  previousSwatch->clickEvent.AddHandler(this, &YColorEditor::OnPreviousClicked);
  // Assigned directly, since nothing is on show yet that would need the repaint in SetColor. Both
  // swatches start out equal.
  currentSwatch->fixedColor = previousSwatch->fixedColor = GetColor();
  swatches->AddControlDefault(currentSwatch);
  swatches->AddControlDefault(previousSwatch);
}

// Packs the channels, not the stored colour. Alpha 255, red 16, green 32 and blue 48 give
// 0xFF102030; the masks keep a value beyond a byte from spilling into its neighbour.
uint32_t YColorEditor::GetChannelColor() const {
  return static_cast<uint32_t>(channels[kAlpha] & 255) << 24 | static_cast<uint32_t>(channels[kRed] & 255) << 16 |
         static_cast<uint32_t>(channels[kGreen] & 255) << 8 | static_cast<uint32_t>(channels[kBlue] & 255);
}

// The stored colour is updated first and everything else is derived from it. The channels have to
// be complete before the sliders and the field are refreshed, because both take their values from
// them.
void YColorEditor::SetColor(const YBoundInt& newColour, bool updateField, bool setPrevious) {
  colour.Take(newColour);
  const uint32_t c = GetColor();
  channels[kRed] = static_cast<int32_t>((c >> 16) & 255u);
  channels[kGreen] = static_cast<int32_t>((c >> 8) & 255u);
  channels[kBlue] = static_cast<int32_t>(c & 255u);
  channels[kAlpha] = static_cast<int32_t>(c >> 24);
  uint8_t h = 0;
  uint8_t s = 0;
  uint8_t v = 0;
  RGBToHSV(c, h, s, v);
  // Where HSV leaves hue or saturation open (black, greys) the earlier ones stay, so the
  // sliders and the field do not jump.
  channels[kValue] = v;
  // For the grey 0xFF808080 the value becomes 128 and the saturation 0, while the hue stays. For
  // black only the value changes, to 0.
  if (v != 0) channels[kSaturation] = s;
  if (v != 0 && s != 0) channels[kHue] = h;
  for (YTracker* slider : sliders) slider->Actualise();
  if (updateField) {
    // The three bytes must be set before the strip and the square are rendered, as both pictures
    // are computed from them.
    field->hue = static_cast<uint8_t>(channels[kHue]);
    field->saturation = static_cast<uint8_t>(channels[kSaturation]);
    field->value = static_cast<uint8_t>(channels[kValue]);
    field->UpdateStrip();
    field->UpdateSquare();
    field->Invalidate();
  }
  hex->SetText(ColorToHexText(c));
  currentSwatch->SetColor(c);
  // Within this class only loading a description or a window state sets this. Edits leave the
  // previous swatch alone, so a click on it returns to the loaded colour.
  if (setPrevious) previousSwatch->SetColor(c);
  Invalidate();
}

void YColorEditor::PostChange() {
  YEventArgs args;
  // Handlers see the editor as the sender and not the part that was used.
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
}

void YColorEditor::OnPaletteClick(YControlPositionArgs* args) {
  // The cast holds because this handler is attached only to the buttons that the constructor
  // creates for the ramp and the palette.
  const auto* button = static_cast<const YColorSelectButton*>(args->sender);
  SetColorValue(button->GetColor(), true, false);
  PostChange();
}

void YColorEditor::OnFieldChanged(YEventArgs* args) {
  static_cast<void>(args);
  // Stored before SetColorValue, because SetColor keeps the earlier hue and saturation for black
  // and greys, and those should be the ones just picked. The field itself is not written back,
  // since a round trip through RGB could shift the user's pick.
  channels[kHue] = field->hue;
  channels[kSaturation] = field->saturation;
  channels[kValue] = field->value;
  SetColorValue(FromHsv(field->hue, field->saturation, field->value, channels[kAlpha]), false, false);
  PostChange();
}

void YColorEditor::OnSliderChanged(YEventArgs* args) {
  int32_t changed = -1;
  for (int32_t i = 0; i < kChannelCount; ++i) {
    if (args->sender == sliders[i]) changed = i;
  }
  // The slider has written its channel already.
  if (changed < 0) return;
  // Alpha is channel 3 and so takes the first branch with red, green and blue. A hue, saturation
  // or value slider recomputes the colour from HSV and carries the alpha along. An event from an
  // unknown sender has already been dropped above.
  const uint32_t c = changed < kHue ? GetChannelColor()
                                    : FromHsv(channels[kHue], channels[kSaturation], channels[kValue], channels[kAlpha]);
  SetColorValue(c, true, false);
  PostChange();
}

// Goes by the group's selected pointer and not by the boxes' states. Index i is stored as it is,
// so the field's strip constants must run hue, saturation, value from 0. Both pictures are
// redrawn, because the square shows the two channels that the strip does not.
void YColorEditor::ApplyHsvChoice() {
  for (int32_t i = 0; i < 3; ++i) {
    if (hsvChoice.selected == hsvBoxes[i]) field->stripChannel = i;
  }
  field->UpdateStrip();
  field->UpdateSquare();
  field->Invalidate();
}

void YColorEditor::OnHsvChoice(YEventArgs* args) {
  static_cast<void>(args);
  ApplyHsvChoice();
}

void YColorEditor::OnHexEntered(YEventArgs* args) {
  static_cast<void>(args);
  // SetColor writes the text back from the parsed colour, so the entry ends up in the form
  // ColorToHexText gives.
  SetColorValue(HexTextToColor(hex->GetText()), true, false);
  PostChange();
}

void YColorEditor::OnPreviousClicked(YControlPositionArgs* args) {
  static_cast<void>(args);
  SetColorValue(previousSwatch->GetColor(), true, false);
  PostChange();
}

void YColorEditor::OnRandom() {
  // This draw is discarded. It takes the place of the alpha draw in OnRandomWithAlpha, so from the
  // same generator state both buttons give the same red, green and blue.
  DrawByte();
  const uint32_t blue = DrawByte();
  const uint32_t green = DrawByte();
  const uint32_t red = DrawByte();
  SetColorValue(static_cast<uint32_t>(channels[kAlpha] & 255) << 24 | red << 16 | green << 8 | blue, true, false);
  PostChange();
}

void YColorEditor::OnRandomWithAlpha() {
  // Separate statements fix the order of the draws; within a single expression C++ would not
  // guarantee it.
  const uint32_t alpha = DrawByte();
  const uint32_t blue = DrawByte();
  const uint32_t green = DrawByte();
  const uint32_t red = DrawByte();
  SetColorValue(alpha << 24 | red << 16 | green << 8 | blue, true, false);
  PostChange();
}

void YColorEditor::OnRandomClicked(YEventArgs* args) {
  static_cast<void>(args);
  OnRandom();
}

void YColorEditor::OnRandomWithAlphaClicked(YEventArgs* args) {
  static_cast<void>(args);
  OnRandomWithAlpha();
}

// ---- descriptions, state and presets ----

void YColorEditor::LoadDescription(const YXmlItem& element) {
  YPanel::LoadDescription(element);
  if (element.HasAttribute("color")) SetColorValue(HexTextToColor(element.GetAttribute().ToString()), true, true);
}

YExtent YColorEditor::GetMinimalSize() { return {ScaleX(32), ScaleY(32)}; }

bool YColorEditor::SaveWindowState(YXmlItem& state) {
  YPanel::SaveWindowState(state);
  YVariant text;
  text.SetText(ColorToHexText(GetChannelColor()));
  state.SetAttribute("color", text);
  return true;
}

void YColorEditor::LoadWindowState(const YXmlItem& state) {
  YPanel::LoadWindowState(state);
  // The constructor clears this flag, so the colour is restored only where the flag has been set
  // since.
  if (flags.saveSubControlState == 0) return;
  // Without the attribute the current colour's own text is used, which keeps that colour but still
  // copies it to the previous swatch.
  const YString text = state.GetAttributeText("color", ColorToHexText(GetColor()));
  SetColorValue(HexTextToColor(text), true, true);
  ApplyHsvChoice();
}

// Shows a preset as a plain rectangle of its colour, opaque black when "value" is absent. The
// pixels are filled as one run of width times height, and the bitmap then passes to the caption.
bool YColorEditor::GetPresetCaption(const YXmlItem& element, YCaptionHandle& newCaption) {
  const uint32_t swatch = yxml::ReadColour(element, "value", 0xFF000000u);
  auto image = std::make_unique<YBitmap>(YSize{ScaleX(48), ScaleY(24)});
  uint32_t* pixels = image->GetPixels();
  const int64_t count = static_cast<int64_t>(image->GetWidth()) * image->GetHeight();
  for (int64_t i = 0; i < count; ++i) pixels[i] = swatch;
  newCaption.Edit().SetOwnedIcon(std::move(image));
  return true;
}

bool YColorEditor::SavePreset(YXmlItem& element, int32_t number, YControl* owner, bool skipPrompt,
                              const YString& presetName) {
  static_cast<void>(number);
  static_cast<void>(owner);
  static_cast<void>(skipPrompt);
  static_cast<void>(presetName);
  YVariant text;
  text.SetText(ColorToHexText(GetChannelColor()));
  element.SetAttribute("value", text);
  return true;
}

bool YColorEditor::LoadPreset(YXmlItem& tree, YControl* owner) {
  static_cast<void>(owner);
  // The previous swatch keeps its colour, so the user can go back from a preset with one click.
  SetColorValue(HexTextToColor(tree.GetAttributeText("value", YString())), true, false);
  return true;
}

YGuiTypeCreator* MakeColorEditorCreator() { return new ColorEditorCreator(); }
