/*
 * Builds the colour settings window and carries its edits through to the live style. A changed
 * control leads to Apply, which saves the style to an XML item, writes the window's values over
 * it, makes the style private, applies the item and lets ReapplyStyle reload and redraw. Cancel
 * sends the snapshot from the base constructor down the same path. The controls edit fields of the
 * window, and CopyFromStyle refills the colours and switches when the style has the last word.
 * MakeStylePrivate may replace the style pointer, so a copy of it must not be kept across that
 * call.
 */
#include "presets/ystyleconfiguration.h"

#include <algorithm>
#include <cmath>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/yvariant.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycolorselectbutton.h"
#include "gui/controls/yselector.h"
#include "gui/controls/ystatic.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ystylesettings.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yinformationwindow.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "io/yarchivefields.h"
#include "presets/ypresetswindow.h"

namespace {

const char* const kSizeTexts[YColorSettingsWindow::kSizeCount] = {
    "60%", "80%", "90%", "100%", "120%", "140%", "160%", "180%", "200%", "250%", "300%"};
// Runs parallel to kSizeTexts: index 3 is 100 here and "100%" there, so both must change together.
// SizeIndexOf also needs the values in ascending order.
constexpr int32_t kSizePercents[YColorSettingsWindow::kSizeCount] = {60,  80,  90,  100, 120, 140,
                                                                     160, 180, 200, 250, 300};
// Indexed like mainColors, so the order decides which colour each label stands beside.
const char* const kColorRoles[YStyleSettings::kMainColorCount] = {
    "Background", "Title & border", "Text & shapes", "Highlights", "Inactive window overlay"};

// Null for a missing requester or one flagged guiRoot; the window is then created without an
// owner.
YWindowControl* OwnerOf(YControl* requester) {
  if (requester == nullptr || requester->flags.guiRoot) return nullptr;
  return DialogOwnerWindow(requester);
}

// Null when the style is of another kind, so the result must be tested.
YTexturedStyle* AsTextured(YStyle* style) { return dynamic_cast<YTexturedStyle*>(style); }

}  // namespace

// ---- the shared part ----

YBaseStyleConfiguration::YBaseStyleConfiguration(YControl* requester, YTexturedStyle* configured)
    : YWindowControl(nullptr, YString("YBaseStyleConfiguration")), style(configured) {
  controlType = kControlWindow;
  ycontrolwindow::CreateWindow(this, OwnerOf(requester), YString("Style configuration"), 1,
                               YPoint{}, YExtent{1, 1}, false);
  SetStyle(style);
  // Taken before any control exists that could edit the style, so Cancel can return to this state.
  if (style != nullptr) style->SaveSettings(snapshot);
  // The scheme manager keeps its own pointer to the style, which has to follow whenever style
  // changes.
  schemePresets.schemeTarget.style = style;
  schemePresets.PresetLoaded.AddHandler(this, &YBaseStyleConfiguration::OnSchemeLoaded);
}

// The manager is a member and outlives this body, so it lets go of the style, which this window
// does not own, first.
YBaseStyleConfiguration::~YBaseStyleConfiguration() { schemePresets.schemeTarget.style = nullptr; }

void YBaseStyleConfiguration::MakeStylePrivate() {
  // The private style is stored in the owner's slot; without an owner there is nowhere to put it
  // and the style stays as it is.
  if (style == nullptr || style->owner == nullptr) return;
  YWindows* windows = YWindows::Get();
  // This may be a different object from style. The window moves to the result only if the two were
  // the same and MakeStyleUnique returned a new object.
  YStyle* current = style->owner->style;
  if (windows == nullptr || current == nullptr) return;
  YStyle* unique = windows->MakeStyleUnique(current);
  style->owner->style = unique;
  // The copy is what this module shows from now on: the window, its painting and the
  // schemes follow it, or they would edit the style other modules keep.
  if (current == style && unique != current) {
    if (YTexturedStyle* textured = AsTextured(unique)) {
      style = textured;
      SetStyle(style);
      schemePresets.schemeTarget.style = style;
    }
  }
}

void YBaseStyleConfiguration::ReapplyStyle(bool unshare) {
  if (style == nullptr) return;
  // Comes before the reload, because it may change which object style points to.
  if (unshare) MakeStylePrivate();
  YPresetsWindow* presets = schemePresets.presetsWindow;
  // The size is noted before the reload and update below, which can change it.
  const bool presetsShown = presets != nullptr && presets->IsShown() && presets->size.x > 0 &&
                            presets->size.y > 0;
  const YExtent presetsSize = presetsShown ? presets->size : YExtent{};
  YWindows* windows = YWindows::Get();
  style->LoadDefinition(windows != nullptr ? windows->GetDefaultScale() : 1.0);
  applied = true;
  if (windows != nullptr) windows->UpdateStyle(style);
  // Fetched again, so that a change made to the pointer during the update is seen.
  presets = schemePresets.presetsWindow;
  // Each side is compared on its own: 400 by 300 before and 380 by 320 after gives 400 by 320.
  if (presets != nullptr && presetsShown && presets->IsShown()) {
    // A style change never shrinks the open schemes window.
    presets->SetSize(std::max(presets->size.x, presetsSize.x),
                     std::max(presets->size.y, presetsSize.y));
    presets->ActivateWindow();
  } else {
    ActivateWindow();
  }
}

// The snapshot is put back whether or not anything was edited; applied is not consulted.
void YBaseStyleConfiguration::OnCancel(YControlPositionArgs*) {
  try {
    // Has to precede ApplySettings, or the old settings would be written into a style that other
    // modules still share.
    MakeStylePrivate();
    if (style != nullptr) {
      // A working copy is handed over, so the snapshot itself stays as it was taken.
      YXmlItem settings;
      settings = snapshot;
      style->ApplySettings(settings);
    }
    ReapplyStyle(true);
  } catch (const YException& error) {
    ErrorBox(this, MessageText(error.message));
  }
  // Outside the try block, so the window closes even when restoring threw a YException. Cancel
  // gives 2 where OnOk gives 1.
  CloseWindow(2);
}

// Asks for default colours, so those edited for the previous style are not written over the new
// one's.
void YBaseStyleConfiguration::OnStyleChosen(YEventArgs*) { Apply(true, false); }

void YBaseStyleConfiguration::OnSettingChanged(YEventArgs*) { Apply(false, false); }

// The loaded scheme is already in the style, so the window's older values must not be written back
// over it.
void YBaseStyleConfiguration::OnSchemeLoaded(YEventArgs*) { Apply(false, true); }

// ---- the colour settings window ----

int32_t YColorSettingsWindow::SizeIndexOf(double resize) {
  // Rounding absorbs binary error in the factor. A factor of 1.1 gives 110 and so index 4 (120%),
  // 0.5 gives index 0 (60%), and 3.5 falls back to kDefaultSize.
  const auto percent = static_cast<int64_t>(std::llround(resize * 100.0));
  if (percent > 300) return kDefaultSize;
  for (int32_t i = 0; i < kSizeCount; ++i) {
    if (percent <= kSizePercents[i]) return i;
  }
  return kDefaultSize;
}

int32_t YColorSettingsWindow::SizePercent(int32_t index) {
  // An index out of range is pulled to the nearest end: -1 gives 60 and 20 gives 300.
  return kSizePercents[std::clamp(index, 0, kSizeCount - 1)];
}

YColorSettingsWindow::YColorSettingsWindow(YControl* requester, YTexturedStyle* configured)
    : YBaseStyleConfiguration(requester, configured),
      sizeValue(&sizeIndex, kSizeTexts, kSizeCount, kDefaultSize) {
  auto* bottom = new YSideLayout(this, YSideLayout::kBottom);
  auto* column = new YLinearLayout(this, YLinearLayout::kColumn);

  if (style != nullptr) style->ListStyles(styleNames);
  styleList = new YSelector(this, YString("Styles"), nullptr, false);
  styleList->SetFont(5);
  styleList->minimalClientSize = {300, 200};
  // Aims at a roughly square grid of one to four columns: 10 styles give 3, 30 give 4, and an
  // empty list gives 1.
  const auto root = static_cast<int32_t>(std::sqrt(static_cast<double>(styleNames.count)));
  styleList->columns = std::max(1, std::min(root, 4));
  styleList->gridMode = true;
  // Stays 0 when no name matches, so the first style is then selected.
  int32_t chosen = 0;
  for (int32_t i = 0; i < styleNames.count; ++i) {
    styleList->AddItem(YCaptionHandle(styleNames[i], 24));
    if (style != nullptr && styleNames[i].CompareNoCase(0, style->styleName, 0, INT32_MAX) == 0) {
      chosen = i;
    }
  }
  styleList->SetSelection(YBoundInt::Value(chosen), false);
  column->AddControlDefault(styleList);
  // Added after the initial selection, so that setting it cannot start Apply in a half-built
  // window.
  styleList->changeEvent.AddHandler(this, &YBaseStyleConfiguration::OnStyleChosen);

  auto* sizePanel = new YPanel(this, YString("size"), true);
  sizePanel->SetCaption(YString("Size"), 2);
  column->AddControlDefault(sizePanel);
  new YGridLayout(sizePanel, 2);
  // sizeValue is bound to this field, so setting it first lets the selector open at the style's
  // size.
  sizeIndex = SizeIndexOf(style != nullptr ? style->resize : 1.0);
  auto* resize = new YSelector(sizePanel, YString("Resize"), &sizeValue, false);
  AddControlWithLabel(sizePanel, YString("Resize"), resize);
  resize->changeEvent.AddHandler(this, &YBaseStyleConfiguration::OnSettingChanged);

  auto* colors = new YPanel(this, YString("colors"), true);
  colors->SetCaption(YString("Color settings"), 2);
  column->AddControlDefault(colors);
  colors->SetHelp(YString(
      "<name>Color settings panel</name> contains additional visual settings for the selected "
      "style, mainly colors. This way you can alter the appearance of the selected style. The "
      "preset buttons keep color schemes of the style; by convention the first eight schemes of "
      "the Root folder stand for the plug-in categories: Blue - dynamics, Green - equalization, "
      "filtering, Brown - reverb, delay, Grey/blue - modulation, Red - limiting, saturation, "
      "distortion, Cyan/yellow - stereo, Purple/pink - time, pitch, unison..., Grey - "
      "utilities, tools."));
  schemePresets.AddPresetButtons(colors, 1, false, true, true);
  schemePresets.PresetLoaded.AddUniqueHandler(this, &YColorSettingsWindow::OnSchemeLoadedPost);

  // Fills mainColors before the buttons are bound to it; without a style they keep the default of
  // -1.
  CopyFromStyle();
  new YGridLayout(colors, 4);
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    YString itemName("maincoloreditor");
    itemName.Append(YString::FromInteger(i));
    // Bound to the array element itself, so an edit is already in mainColors when the change
    // handler runs Apply.
    auto* button = new YColorSelectButton(colors, itemName, YBoundInt::Bind(&mainColors[i]));
    button->opensEditor = true;
    button->minimalClientSize.y = 32;
    button->SetHelp(
        YString("<name>Color</name> button shows a color editor to configure particular color."));
    AddControlWithLabel(colors, YString::ConstructFromAscii(kColorRoles[i]), button);
    button->changeEvent.AddHandler(this, &YBaseStyleConfiguration::OnSettingChanged);
  }
  auto* invert =
      new YCaptionButton(YString("InvertColors"), YCaptionHandle(YString("Invert"), 0), true,
                         &invertColors);
  invert->helpText = YString(
      "<name>Invert</name> button toggles between the normal and inverted state, where bright "
      "colors become dark and vice versa.");
  invert->ClickEvent.AddHandler(this, &YBaseStyleConfiguration::OnSettingChanged);
  // The caption button is constructed without a parent; AddPart is what attaches it to the panel.
  colors->AddPart(invert);
  auto* upper = new YCaptionButton(YString("EnableUpperCase"),
                                   YCaptionHandle(YString("Upper-case"), 0), true,
                                   &enableUpperCase);
  upper->helpText = YString(
      "<name>Upper-case</name> button enables the upper-case transformation, which makes most "
      "labels displayed in upper-case.");
  upper->ClickEvent.AddHandler(this, &YBaseStyleConfiguration::OnSettingChanged);
  colors->AddPart(upper);

  auto* ok = new YButton(this, YString("ok"), YCaptionHandle(YString("Ok"), 0));
  ok->minimalClientSize.y = 24;
  ok->SetHelp(YString("<name><img icon=ok> Ok</name> button accepts the settings and closes the window."));
  ok->buttonClickEvent.AddHandler(this, &YColorSettingsWindow::OnOk);
  bottom->AddControlDefault(ok);
  auto* cancel = new YButton(this, YString("cancel"), YCaptionHandle(YString("Cancel"), 0));
  cancel->minimalClientSize.y = 24;
  cancel->SetHelp(YString("<name><img icon=cancel> Cancel</name> button cancels any changes."));
  cancel->buttonClickEvent.AddHandler(this, &YBaseStyleConfiguration::OnCancel);
  bottom->AddControlDefault(cancel);

  schemePresets.SelectStyle(GetSelectedStyleName());
  // Comes last, because the size is worked out from the controls added above.
  SizeDialogFromContent(this);
}

YString YColorSettingsWindow::GetSelectedStyleName() const {
  // The count must be tested before the clamp, whose upper bound would be -1 for an empty list.
  if (styleList == nullptr || styleNames.count == 0) return YString();
  const int32_t index = std::clamp(styleList->GetSelection(), 0, styleNames.count - 1);
  return styleNames[index];
}

void YColorSettingsWindow::CopyFromStyle() {
  if (style == nullptr) return;
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
    // Held as int32_t for the buttons' binding; Apply casts back to uint32_t, so a colour with the
    // top bit set keeps its bits.
    mainColors[i] = static_cast<int32_t>(style->userMainColors[i]);
  }
  invertColors = style->invertColors != 0;
  enableUpperCase = style->enableUpperCase != 0;
}

void YColorSettingsWindow::Apply(bool setDefaultColors, bool refreshOnly) {
  if (style == nullptr) return;
  try {
    YXmlItem settings;
    // Starting from all the style's settings keeps those that this window does not edit.
    style->SaveSettings(settings);
    if (!refreshOnly) {
      settings.SetAttribute("Style", YVariant()).SetText(GetSelectedStyleName());
      if (!setDefaultColors) {
        for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i) {
          settings.SetAttribute(YHashedName(YStyleSettings::MainColorKey(i)), YVariant())
              .SetText(ColorToHexText(static_cast<uint32_t>(mainColors[i])));
        }
      }
      // Stored as a factor: index 4 is 120 percent and is written as 1.2.
      settings.SetAttribute("Resize", YVariant()).SetDouble(SizePercent(sizeIndex) * 0.01);
      SetBoolAttribute(settings, "InvertColors", invertColors);
      SetBoolAttribute(settings, "EnableUpperCase", enableUpperCase);
      if (setDefaultColors) SetBoolAttribute(settings, "SetDefaultColors", true);
    }
    // settings was filled from the old object, and ApplySettings below must reach the one that
    // style points to after this call.
    MakeStylePrivate();
    style->ApplySettings(settings);
    // No second unsharing is needed, since it was done just above.
    ReapplyStyle(false);
    // After an ordinary edit the fields already hold what was applied. A new style or a loaded
    // scheme brings its own values, which the fields must take over before the next edit writes
    // them back.
    if (setDefaultColors || refreshOnly) CopyFromStyle();
    schemePresets.SelectStyle(GetSelectedStyleName());
  } catch (const YException& error) {
    ErrorBox(this, MessageText(error.message));
  }
}

// A loaded scheme reaches the window's own controls through its change event too.
void YColorSettingsWindow::OnSchemeLoadedPost(YEventArgs*) {
  YEventArgs args;
  args.sender = this;
  // Posted to the global queue instead of being raised directly.
  changeEvent.Post(&GlobalEventQueue, &args);
}

// There is nothing left to apply, since edits reach the style as they are made.
void YColorSettingsWindow::OnOk(YControlPositionArgs*) { CloseWindow(1); }
