// The skins scene: a test description of the editor's controls in the ten embedded editor
// images, built into skinned controls over the editor picture three times, with every value
// at 0 %, 50 % and 100 %: a rotated-image knob, a slider with its track, highlight and
// handle, a two-state switch, a drop-down field, unit texts in Open Sans and two meters.
#include <cmath>
#include <memory>
#include <vector>

#include "core/yglobals.h"
#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/yskindropdown.h"
#include "gui/controls/yskinimage.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinslider.h"
#include "gui/controls/yskinswitch.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/image/yimagecache.h"
#include "gui/style/ytexturedstyle.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"
#include "product/yproductdata.h"
#include "scenes.h"

namespace {

// The product's controls with the slider's track and handle in one control, so that the
// slider shows its own track, highlight and handle.
constexpr char kDescription[] = R"(<plugin>
  <control type="image" pos="0,0" image="plugin"/>
  <control target="1" pos="485,468" imagerotated="MixKnob" baseangle="45"/>
  <control target="1" type="units" pos="487,777" size="226,50" color="899093FF"
           font="OpenSans" fontheight="26"/>
  <control target="2" type="menu" pos="375,202" size="448,50" color="B3B3B3FF"
           font="OpenSans" fontheight="26" arrowwidth="72"/>
  <control target="3" type="slider" pos="362,243" size="500,90" vertical="0"
           verticaldragging="0" image="Handle" imagebg="SliderBackground"
           imagehighlight="SliderHighlight" bgsmaller="25,33"/>
  <control target="3" type="units" pos="543,328" size="114,44" color="899093FF"
           font="OpenSans" fontheight="26"/>
  <control target="4" type="switch" pos="782,362" height="38" count="2" image="Invert"/>
  <control target="5" pos="130,801" imagerotated="InGain" baseangle="38"/>
  <control target="5" type="units" pos="143,990" size="114,44" color="899093FF"
           font="OpenSans" fontheight="20"/>
  <control target="6" pos="930,801" imagerotated="InGain" baseangle="38"/>
  <control target="6" type="units" pos="943,990" size="114,44" color="899093FF"
           font="OpenSans" fontheight="20"/>
  <control target="7" pos="533,945" imagerotated="OutGain" baseangle="42"/>
  <control target="7" type="units" pos="543,1113" size="114,44" color="899093FF"
           font="OpenSans" fontheight="20"/>
  <control target="8" pos="188,358" imagehighlight="MeterRed" height="312"/>
  <control target="9" pos="988,358" imagehighlight="MeterYellow" height="312"/>
</plugin>)";

// Targets run from 1 to this number, matching the target attributes in the description and the
// cases in MakeParameter; an item beyond it gets no parameter and is not built.
constexpr int32_t kTargets = 9;
constexpr int32_t kGap = 24;
constexpr int32_t kLabelHeight = 40;
constexpr double kValues[] = {0.0, 0.5, 1.0};

// The length is passed to YChoiceValue as a literal 16, so adding or removing a name means
// changing that call too.
const char* const kModes[] = {"Filter",   "Spectrum", "Morph", "Stereo", "Pan",   "Transients",
                              "Dynamics", "Follower", "Liquid", "Multi", "Diffuser", "Wash",
                              "Blur",     "Pitch",    "Shift",  "Redux"};

// What the editor binds a control to: a value with its text.
class SceneParameter : public YParameter {
 public:
  explicit SceneParameter(YValue* bound) : value(bound) {}
  YValue* GetValueObject() override { return value; }
  YString GetValueText() override { return value->GetValueText(); }
  // Empty until MakeParameter fills it; the constructor alone only borrows the value. Once set, it
  // frees the object that the raw pointer below also refers to.
  std::unique_ptr<YValue> owned;
  YValue* value;
};

// Picks the kind of value that fits the target's control: choices for the menu (2), on or off for
// the switch (4), a gain for the three gain knobs (5 to 7), and a 0 to 1 percentage for the rest,
// meters included. The starting values given here do not last, since DrawSkins sets each one to
// its column's position.
std::unique_ptr<SceneParameter> MakeParameter(int32_t target) {
  YValue* made = nullptr;
  switch (target) {
    case 2:
      made = new YChoiceValue(nullptr, kModes, 16, 0);
      break;
    case 4:
      made = new YBoolValue(nullptr, 0);
      break;
    case 5:
    case 6:
    case 7: {
      // The limits are given twice, to the constructor and to ConstructGain, and have to agree.
      auto* gain = new YDoubleValue(nullptr, 0, -24, 24);
      YDoubleValue::ConstructGain(*gain, -24, 24);
      made = gain;
      break;
    }
    default:
      made = new YPercentValue(nullptr, 0.5, 0, 1);
      break;
  }
  auto parameter = std::make_unique<SceneParameter>(made);
  parameter->owned.reset(made);
  return parameter;
}

// A caption over a column.
class Label : public YControl {
 public:
  Label(YControl* parentControl, const char* text, int32_t scale)
      : YControl(parentControl, YString::ConstructFromAscii(text)) {
    controlType = kControlNoBackground;
    YFontRequest request;
    request.family = YString("OpenSans");
    request.height = request.width = -24.0 * scale;
    try {
      font_.Set(request);
    } catch (const YException&) {
      // Without the face the column stays unnamed.
    }
  }
  bool PaintBackground(YDrawer& drawer) override {
    // A font that could not be set leaves no face, and then the text is skipped; the caption
    // itself is the control's name from the constructor.
    if (font_.face != nullptr) {
      drawer.AlignedTextOut(&font_, {0, 0, size.x - 1, size.y - 1}, name, 9, 0xFFD0D4D8u,
                            YBlendMode::AlphaBlend);
    }
    return true;
  }

 private:
  YFont font_;
};

// In the default rounding mode halves go to the even neighbour, so at zoom 0.5 a position of 485
// (242.5) becomes 242 while 487 (243.5) becomes 244.
int32_t Zoomed(int32_t n, double zoom) { return static_cast<int32_t>(std::nearbyint(n * zoom)); }

template <typename C>
C* Read(C* control, YXmlItem& item, double zoom) {
  // Reads the skin first and then sets the drawing scale. The size stays in the description's
  // unzoomed pixels, because Build zooms it for every kind of control. Returning the pointer lets
  // Build create, read and assign in one line.
  control->ReadSkin(item, YSkinImageSource{});
  control->scaleX = control->scaleY = zoom;
  return control;
}

// The control the editor builds for the item's type, read from it and placed at the zoom.
void Build(YControl* panel, YXmlItem& item, SceneParameter* parameter, double zoom) {
  // Knobs and meters carry no type in the description, so they match none of the names below and
  // end in the last branch.
  const YString type = item.GetAttributeText("type", YString());
  const YString name = item.GetAttributeText("target", YString("image"));
  YControl* made = nullptr;
  // Tested before the parameter, because the background picture has no target and needs no value.
  // It does not go through Read either, so only its size and position are zoomed.
  if (type == YString("image")) {
    auto* picture = new YSkinImage(panel, name);
    picture->ReadSkin(item, YSkinImageSource{});
    made = picture;
  } else if (parameter == nullptr) {
    // Anything but a picture needs a value to show, so an item without a known target is left out.
    return;
  } else if (YValue* value = parameter->value; type == YString("units")) {
    // The text takes the whole parameter, while the branches below take just the value declared in
    // the condition above, which stays in scope through the rest of the chain.
    made = Read(new YSkinValueText(panel, name, parameter), item, zoom);
  } else if (type == YString("menu")) {
    made = Read(new YSkinDropDown(panel, name, value, false), item, zoom);
  } else if (type == YString("slider")) {
    made = Read(new YSkinSlider(panel, name, value, false), item, zoom);
  } else if (type == YString("switch")) {
    made = Read(new YSkinSwitch(panel, name, value, false), item, zoom);
  } else {
    auto* knob = new YSkinKnob(panel, name, value, false);
    // Set before Read, so the knob already has its parameter when its skin is read.
    knob->parameter = parameter;
    made = Read(knob, item, zoom);
  }
  const YPoint pos = ReadPointAttribute(item, "pos", {0, 0});
  // Positions are in the editor picture's pixels: at zoom 0.5 the menu's "375,202" lands at 188,
  // 101.
  made->position = {Zoomed(pos.x, zoom), Zoomed(pos.y, zoom)};
  // Replaces the size that ReadSkin left with its zoomed one, so it must run just once per
  // control.
  made->size = {Zoomed(made->size.x, zoom), Zoomed(made->size.y, zoom)};
}

// Looks in the global cache first. On a miss it registers the embedded images the cache lacks, not
// just the wanted one, and looks again, so images that the controls name are registered along the
// way.
YImageEntry* EditorImage(const char* id) {
  YImageEntry* entry = YImageCache::Global().Find(YString::ConstructFromAscii(id));
  if (entry != nullptr) return entry;
  // The table has no count; an entry with a null id ends it.
  for (const YEmbeddedImage* image = GetEmbeddedImages(); image->id != nullptr; ++image) {
    const YString name = YString::ConstructFromAscii(image->id);
    if (YImageCache::Global().Find(name) == nullptr) {
      GetGlobals().AddEmbeddedImage(name, image->data, image->size);
    }
  }
  return YImageCache::Global().Find(YString::ConstructFromAscii(id));
}

}  // namespace

void DrawSkins(YBitmap& bitmap, int32_t scale) {
  // At scale 1 the editor is shown at half its picture's size, at scale 2 pixel for pixel.
  const double zoom = 0.5 * scale;
  // Comes before any control is built, since a miss here is what registers the embedded images.
  YImageEntry* picture = EditorImage("plugin");
  YXmlItem description;
  YMemoryStream in;
  // The -1 leaves the string's closing zero byte out of the XML.
  in.Attach(kDescription, sizeof kDescription - 1);
  YXmlItem::ReadXml(description, in);

  const YSize editor = picture->GetSize();
  const int32_t columnWidth = Zoomed(editor.width, zoom);
  const int32_t columnHeight = Zoomed(editor.height, zoom);
  const int32_t gap = kGap * scale;
  const int32_t labelHeight = kLabelHeight * scale;
  // Three columns with a gap before, between and after them. For an editor 1200 wide at scale 1
  // the columns are 600 wide, start at 24, 648 and 1272, and the picture is 3 * 600 + 4 * 24 =
  // 1896 wide.
  const int32_t width = 3 * columnWidth + 4 * gap;
  const int32_t height = labelHeight + columnHeight + gap;

  YTexturedStyle style;
  LoadDemoStyle(style, scale);
  // Owns the parameters of all three columns. The controls hold plain pointers to them, so it is
  // declared ahead of the root and outlives the window. Growing the vector moves only the owning
  // pointers, so addresses already handed out stay valid.
  std::vector<std::unique_ptr<SceneParameter>> parameters;
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), YString("Skins"));
  window->controlType = kControlWindow;
  window->style = &style;
  window->size = {width, height};
  {
    YStandInWindow native(window, width, height);
    const char* const labels[] = {"0 %", "50 %", "100 %"};
    for (int32_t column = 0; column < 3; ++column) {
      const int32_t left = gap + column * (columnWidth + gap);
      auto* label = new Label(window, labels[column], scale);
      label->position = {left, 0};
      label->size = {columnWidth, labelHeight};
      auto* panel = new YControl(window, YString("Editor"));
      panel->controlType = kControlNoBackground;
      panel->position = {left, labelHeight};
      panel->size = {columnWidth, columnHeight};
      // Indexed directly by target, which leaves slot 0 unused.
      std::vector<SceneParameter*> byTarget(kTargets + 1, nullptr);
      for (int32_t target = 1; target <= kTargets; ++target) {
        parameters.push_back(MakeParameter(target));
        byTarget[target] = parameters.back().get();
        // Values are set before the controls are built. Items with the same target, such as a knob
        // and its unit text, share one parameter within a column, so they show the same value.
        byTarget[target]->value->SetNormalized(kValues[column]);
      }
      for (YXmlItem* item = description.subItems.first; item != nullptr; item = item->next) {
        // GetAttribute takes no name and relies on the HasAttribute call just before it. An item
        // without a target becomes 0, which yields a null parameter below.
        const int32_t target = item->HasAttribute("target") ? item->GetAttribute().ToInt() : 0;
        Build(panel, *item, target >= 1 && target <= kTargets ? byTarget[target] : nullptr, zoom);
      }
    }
    PaintStandIn(native, bitmap);
  }
  // Goes while the style, the root and the parameters it refers to still exist.
  delete window;
}
