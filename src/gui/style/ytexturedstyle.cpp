/*
 * Turns a definition tree into typed records and a table by control type, then answers geometry
 * queries from them. LoadDefinition fills everything in one pass and has to succeed before
 * borders, content rectangles or captions mean anything. Several records are reached through
 * pointers that fall back to a more general record, so users should go through the pointers and
 * not the members. For other window scales the style builds further styles from the same
 * definition with a changed "Resize" and keeps them until the next LoadDefinition. Caption panels
 * are made, refreshed and deleted per control by the last methods.
 */
#include "gui/style/ytexturedstyle.h"

#include <cmath>

#include "core/yexception.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/style/ycaptionpanel.h"
#include "io/yattributes.h"
#include "io/yresourcelibrary.h"
#include "io/yxmlitem.h"

namespace {

// Adds an empty child when the element is absent, so the record readers have an item to work on.
// This changes the tree, which is why optional elements are looked up with Present instead.
YXmlItem& Element(YXmlItem& root, const char* name) {
  return *root.GetOrAddSubItem(YString::ConstructFromAscii(name));
}

// Gives null for an absent element and leaves the tree as it is, so that the caller can choose a
// fallback record.
YXmlItem* Present(YXmlItem& root, const char* name) {
  return root.FindSubItem(YString::ConstructFromAscii(name));
}

int32_t Int(const YXmlItem& item, const char* key, int32_t fallback) {
  return yxml::ReadInt(item, yxml::AsciiKey(key), fallback);
}

// The record is cleared first, because the same style object can read one definition after
// another.
void ReadElementOf(YStyleElement& element, YXmlItem& parent, const char* name, YBaseStyle& style) {
  element.Clear();
  element.Read(Element(parent, name), style, kScaleOversampled);
}

bool HasAnyContent(const YXmlItem& item) {
  return item.attributes.first != nullptr || item.subItems.first != nullptr;
}

// The background of a tracker-like control: its value button when it has one.
const YStyleElement* TrackerElement(const YStyleTracker& t) {
  return t.enablevaluebutton != 0 ? &t.valuebutton : &t.image;
}
const YStyleElement* KnobElement(const YStyleKnob& k) {
  return k.enablevaluebutton != 0 ? &k.valuebutton : &k.image;
}

}  // namespace

void YTexturedStyle::LoadMaskResource(YAlphaMask& mask, const YString& id, bool rescale) {
  mask.Free();
  if (resources != nullptr && resources->HasResource(id)) {
    try {
      mask.Read(*resources->GetResource(id)->OpenStream());
    } catch (const YException&) {
      // A half-read mask would be painted from data it does not have.
      mask.Free();
    }
  }
  // An empty mask is left alone, so a missing or broken resource stays recognisable by its zero
  // size.
  if (rescale && mask.GetWidth() > 0 && mask.GetHeight() > 0)
    mask.Resize({ScaleX(mask.GetWidth()), ScaleY(mask.GetHeight())}, 0);
}

void YTexturedStyle::LoadDefinition(double defaultScale) {
  if (definitionRoot == nullptr) LoadDefaultResources();
  // Thrown before the variants are dropped and before any record is read.
  if (definitionRoot == nullptr) ThrowYException("Style resources have not been loaded.");
  // The variants were built from the former definition. Pointers that GetStyleForScale or
  // FindStyleForScale gave out for them are invalid from here on.
  scaledVariants_.clear();
  creationScale = defaultScale;
  // The readers further down are handed this style, so its settings, metrics, fonts and colours
  // are put in place before the elements.
  ReadDefinitionSettings(defaultScale);
  ReadMetrics();
  ReadMessageBitmaps();
  ReadFonts();
  ReadColors();
  ReadTextShadowAlphas();
  YXmlItem& root = *definitionRoot;

  YStyleFrame::Read(window, Element(root, "window"), *this);
  YStyleFrame::Read(panel, Element(root, "panel"), *this);
  YStyleFrame::Read(control, Element(root, "control"), *this);
  // Reads an optional frame into its own record, or answers with the control frame when the
  // element is absent. The own record is cleared in both cases, so nothing of an earlier
  // definition remains in it. The result points into this object, so it holds only as long as the
  // style stays where it is.
  const auto ownFrame = [this, &root](YStyleFrame& own, const char* name) -> const YStyleFrame* {
    for (YStyleElement* e : {&own.background, &own.smallcaption.element,
                             &own.normalcaption.element, &own.largecaption.element})
      e->Clear();
    YXmlItem* item = Present(root, name);
    if (item == nullptr) return &control;
    YStyleFrame::Read(own, *item, *this);
    return &own;
  };
  displayRecord = ownFrame(display, "display");
  editorRecord = ownFrame(editor, "editor");
  YStyleFrame::Read(edit, Element(root, "edit"), *this);
  // The same scheme for single elements, with the background of the edit frame as the fallback.
  const auto ownElement = [this, &root](YStyleElement& own, const char* name) -> const YStyleElement* {
    own.Clear();
    YXmlItem* item = Present(root, name);
    if (item == nullptr) return &edit.background;
    own.Read(*item, *this, kScaleOversampled);
    return &own;
  };
  valueElement = ownElement(value, "value");
  selectorElement = ownElement(selector, "selector");
  YStyleFrame::Read(menu, Element(root, "menu"), *this);
  YStyleButton::Read(button, Element(root, "button"), *this);
  YStyleButton::Read(captionbutton, Element(root, "captionbutton"), *this);
  YStyleCheckBox::Read(radiobutton, Element(root, "radiobutton"), *this);
  YStyleCheckBox::Read(checkbox, Element(root, "checkbox"), *this);
  YStyleTracker::Read(tracker, Element(root, "tracker"), *this);
  YXmlItem* vertical = Present(root, "vtracker");
  // An element that is there but has neither attributes nor children counts as absent.
  if (vertical != nullptr && HasAnyContent(*vertical)) {
    YStyleTracker::Read(vtracker, *vertical, *this);
  } else {
    // Without a definition of its own the vertical tracker is the horizontal one read a second
    // time, with its three images transposed. Reading again leaves the horizontal record
    // untouched.
    YStyleTracker::Read(vtracker, Element(root, "tracker"), *this);
    vtracker.image.Transpose();
    vtracker.selector.Transpose();
    vtracker.pointer.Transpose();
  }
  // Set after both branches, because either may have filled the record with the reader that
  // horizontal trackers use too.
  vtracker.vertical = 1;
  YStyleTracker::Read(progressbar, Element(root, "progressbar"), *this);

  static const char* const kKnobNames[4] = {"knob", "knobincontrol", "knobindisplay", "knobineditor"};
  static const char* const kRotatorNames[4] = {"rotator", "rotatorincontrol", "rotatorindisplay",
                                               "rotatorineditor"};
  // Fills the general record and up to three special ones. A special record is read only when its
  // element exists and has a nonzero "enabled"; otherwise its pointer stays on the general record.
  // With "knobindisplay" not enabled, knobRecords[2] points to knobs[0], while knobs[2] is not
  // refreshed and must not be used directly.
  const auto readKnobs = [this, &root](YStyleKnob (&records)[4], const YStyleKnob* (&use)[4],
                                       const char* const (&names)[4], int32_t kind) {
    YStyleKnob::Read(records[0], Element(root, names[0]), *this, kind);
    use[0] = &records[0];
    for (int32_t i = 1; i < 4; ++i) {
      YXmlItem* item = Present(root, names[i]);
      use[i] = &records[0];
      if (item != nullptr && Int(*item, "enabled", 0) != 0) {
        YStyleKnob::Read(records[i], *item, *this, kind);
        use[i] = &records[i];
      }
    }
  };
  readKnobs(knobs, knobRecords, kKnobNames, YStyleKnob::kKnob);
  readKnobs(rotators, rotatorRecords, kRotatorNames, YStyleKnob::kRotator);
  YStyleScrollBar::Read(hscrollbar, Element(root, "hscrollbar"), *this);
  YStyleScrollBar::Read(vscrollbar, Element(root, "vscrollbar"), *this);
  YStyleList::Read(tabset, Element(root, "tabset"), *this);
  YStyleList::Read(menubar, Element(root, "menubar"), *this);

  YXmlItem& checks = Element(root, "controlcheckbox");
  static const YHashedName kIconKeys[3] = {"iconon", "iconoff", "icongrayed"};
  // The three ids are asked for as required attributes, yet an id without a usable resource only
  // leaves that icon empty.
  for (int32_t i = 0; i < 3; ++i)
    LoadMaskResource(checkIcons[i], checks.GetRequiredAttribute(kIconKeys[i]).ToString(), true);
  checkIconAlpha = static_cast<uint8_t>(Int(checks, "alpha", 255));
  YXmlItem& list = Element(root, "listcontrol");
  ReadElementOf(listSelector, list, "selector", *this);
  ReadElementOf(listSelectedItem, list, "selecteditem", *this);
  YXmlItem& menuItem = Element(root, "menu");
  ReadElementOf(menuSelector, menuItem, "selector", *this);
  ReadElementOf(menuSelectedItem, menuItem, "selecteditem", *this);
  YXmlItem& tree = Element(root, "treecontrol");
  treeInvertLineColor = Int(tree, "invertlinecolor", 0);
  treeParentCrossOffset = Int(tree, "parentcrossoffset", 3);
  YXmlItem& splitter = Element(root, "splitter");
  ReadElementOf(splitterVertical, splitter, "vimage", *this);
  ReadElementOf(splitterHorizontal, splitter, "himage", *this);

  // The table by control type: the source gives borders, offsets and the default layout
  // border, the element what is painted.
  struct Row {
    const YStyleElement* source;
    const YStyleElement* element;
  };
  // The position of a row is the control type number, so the rows must keep the order of
  // kStyleControlTypeNames; row 10, for example, is "checkbox". The table is built after all
  // records are read, because it evaluates the fallback pointers and the value button flags right
  // here. For tab sets and menu bars the geometry comes from the whole bar, but the painted
  // element is the selected item.
  const Row rows[kStyleControlTypeCount] = {
      {nullptr, nullptr},
      {nullptr, nullptr},
      {&window.background, &window.background},
      {&panel.background, &panel.background},
      {&control.background, &control.background},
      {&displayRecord->background, &displayRecord->background},
      {&editorRecord->background, &editorRecord->background},
      {nullptr, nullptr},
      {&button.face, &button.face},
      {&captionbutton.face, &captionbutton.face},
      {&checkbox.image, &checkbox.image},
      {&tracker.image, TrackerElement(tracker)},
      {&vtracker.image, TrackerElement(vtracker)},
      {&rotators[0].image, KnobElement(rotators[0])},
      {&knobs[0].image, KnobElement(knobs[0])},
      {&hscrollbar.image, &hscrollbar.image},
      {&vscrollbar.image, &vscrollbar.image},
      {&edit.background, &edit.background},
      {valueElement, valueElement},
      {valueElement, valueElement},
      {selectorElement, selectorElement},
      {&progressbar.image, TrackerElement(progressbar)},
      {&tabset.image, &tabset.selecteditem},
      {&menu.background, &menu.background},
      {&menubar.image, &menubar.selecteditem},
  };
  for (int32_t t = 0; t < kStyleControlTypeCount; ++t) {
    YStyleTypeEntry& entry = types[t];
    // Resetting first leaves types without a source with zero borders and no element, also when a
    // definition is loaded again.
    entry = YStyleTypeEntry();
    defaultLayoutBorders[t][0] = defaultLayoutBorders[t][1] = 0;
    const YStyleElement* source = rows[t].source;
    if (source == nullptr) continue;
    entry.borderx = source->borderx;
    entry.bordery = source->bordery;
    entry.contentoffsetx = source->contentoffsetx;
    entry.contentoffsety = source->contentoffsety;
    entry.invertclicked = source->invertclicked;
    entry.element = rows[t].element;
    // Windows (2) and menus (23) keep a default layout border of zero, whatever their element
    // says.
    if (t != 2 && t != 23) {
      defaultLayoutBorders[t][0] = source->deflayoutborderx;
      defaultLayoutBorders[t][1] = source->deflayoutbordery;
    }
    // Types 2 to 6 and 23 are the window, panel, control, display, editor and menu; edits have a
    // frame record too but are not counted here.
    const bool frame = (t >= 2 && t <= 6) || t == 23;
    const YStyleState& normal = source->states[0];
    const bool oversampled =
        !normal.images.empty() && normal.images.front()->settings.Oversampling > 1;
    // Borders of frames whose normal image is not oversampled grow by what an 8 pixel edge gains
    // from scaling. Where ScaleX(8) gives 12, a border of 3 becomes 7. A state without images
    // counts as not oversampled.
    if (frame && !oversampled && (ScaleX(8) > 8 || ScaleY(8) > 8)) {
      entry.borderx += ScaleX(8) - 8;
      entry.bordery += ScaleY(8) - 8;
    }
  }
  // Makes room for the glyph at the left only. A glyph 16 wide with a space of 4 gives (16 + 4 +
  // 1) / 2 = 10: the border takes 10 more on both sides and the offset moves the content 10 to the
  // right, which leaves 20 more at the left and nothing more at the right. This follows the loop
  // because the loop resets every entry.
  const int32_t grow = (checkbox.on.states[0].rectangle.width + checkbox.contentspace + 1) / 2;
  types[10].borderx += grow;
  types[10].contentoffsetx += grow;
}

// Scales are calculated doubles, so they are compared with a small tolerance; an exact test could
// miss an existing variant and have it built twice.
YTexturedStyle* YTexturedStyle::FindStyleForScale(double windowScale) {
  if (std::fabs(windowScale - creationScale) < 1e-10) return this;
  for (const auto& variant : scaledVariants_)
    if (std::fabs(windowScale - variant->creationScale) < 1e-10) return variant.get();
  return nullptr;
}

YTexturedStyle* YTexturedStyle::GetStyleForScale(double windowScale, double defaultScale) {
  if (YTexturedStyle* made = FindStyleForScale(windowScale)) return made;
  // Written as a negation so that NaN is refused as well as zero and negative values, before the
  // division below.
  if (!(defaultScale > 0)) return this;
  // A given library is shared, so its root is adjusted; otherwise the variant opens the style
  // again from the copy of the settings.
  YXmlItem* source = resourcesGiven ? definitionRoot : &settingsCopy;
  if (source == nullptr) return this;
  const bool hadResize = source->HasAttribute("Resize");
  const double r = hadResize ? source->GetAttribute().ToDouble() : 1;
  const YVariant before = hadResize ? source->GetAttribute() : YVariant();
  // An existing "Resize" is kept as a factor: with 1.5 set, a window scale of 2 and a default
  // scale of 1, the variant reads 2 * 1.5 / 1 = 3.
  source->SetAttribute("Resize", YVariant()).SetDouble(windowScale * r / defaultScale);
  // The adjusted item still belongs to this style, so "Resize" must get its old value back, or
  // vanish if it was not there, on success and on failure alike. Otherwise the next variant would
  // multiply onto the changed value.
  const auto restore = [&] {
    if (hadResize)
      source->SetAttribute("Resize", before);
    else
      source->RemoveAttribute("Resize");
  };
  try {
    auto variant = std::make_unique<YTexturedStyle>();
    variant->stylesFolder = stylesFolder;
    if (resourcesGiven) {
      variant->ShareResources(*this);
    } else {
      variant->LoadStyle(*source);
    }
    variant->LoadDefinition(defaultScale);
    // LoadDefinition has set this to defaultScale. It is replaced by the window scale because
    // FindStyleForScale searches by it.
    variant->creationScale = windowScale;
    scaledVariants_.push_back(std::move(variant));
  } catch (const YException&) {
    // Nothing is stored for a failed scale, so the next call for it tries again.
    restore();
    return this;
  }
  restore();
  return scaledVariants_.back().get();
}

// Only the pointers are taken over, and the style's own library is released, so ownership stays
// with the source. The flag makes the variant count as one whose library was given.
void YTexturedStyle::ShareResources(const YTexturedStyle& source) {
  library_.reset();
  resources = source.resources;
  definitionRoot = source.definitionRoot;
  resourcesGiven = true;
}

// For displays and editors the answer may be the control frame, when the definition has no element
// of their own.
const YStyleFrame* YTexturedStyle::FindFrame(int32_t controlType) const {
  switch (controlType) {
    case 2: return &window;
    case 3: return &panel;
    case 4: return &control;
    case 5: return displayRecord;
    case 6: return editorRecord;
    case 17: return &edit;
    case 23: return &menu;
    default: return nullptr;
  }
}

const YStyleCaption* YTexturedStyle::FindCaptionRecord(int32_t controlType,
                                                       int32_t captionSize) const {
  const YStyleFrame* frame = FindFrame(controlType);
  return frame != nullptr ? frame->Caption(captionSize) : nullptr;
}

// A caption of 20 with a top border of 4 gives 24, or 20 when the top border is left out.
int32_t YTexturedStyle::GetCaptionHeight(int32_t controlType, int32_t captionSize,
                                         bool withoutTopBorder) {
  const YStyleCaption* caption = FindCaptionRecord(controlType, captionSize);
  if (caption == nullptr) return 0;
  return caption->captionheight + (withoutTopBorder ? 0 : caption->topborder);
}

YStyleSize YTexturedStyle::GetBorders(int32_t controlType, int32_t) {
  // Type numbers outside the table get a zero pair instead of an access beyond the array.
  if (controlType < 0 || controlType >= kStyleControlTypeCount) return {};
  return {types[controlType].borderx, types[controlType].bordery};
}

namespace {

void Move(YRect& rect, int32_t dx, int32_t dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

}  // namespace

// Finds the unmoved rectangles first, from the value field, the knob body or the base class, and
// then shifts both by the same offsets, so the shifts do not change their sizes.
void YTexturedStyle::GetContentRects(YControl* target, YRect& client, YRect& content) {
  const int32_t type = target->controlType;
  bool done = false;
  if (type == kControlTracker || type == 12) {
    const YStyleTracker& record = type == kControlTracker ? tracker : vtracker;
    const YRect field = type == kControlTracker ? GetTrackerValueButtonRect(target) : GetVTrackerValueButtonRect(target);
    // A tracker without a value button, or with an empty field, falls through to the base
    // rectangles.
    if (record.enablevaluebutton != 0 && !field.IsEmpty()) {
      client = content = field;
      done = true;
    }
  } else if (type == kControlKnob || type == kControlRotator) {
    const YStyleKnob& record = type == kControlRotator ? rotators[0] : knobs[0];
    const int32_t k = GetKnobSize(record);
    // Centres the body vertically: a height of 60 and a body of 40 give a top of 10.
    const int32_t t = (target->GetDisplayedHeight() - k) / 2;
    const YStyleSize b = GetBorders(type, 0);
    // Right and bottom are the last pixels inside, hence the -1. With a value button the content
    // starts beside the body, otherwise it lies across it. For a body of 40 at top 10 and a
    // vertical border of 2, it runs from 12 to 47.
    content = {record.enablevaluebutton != 0 ? b.x + k - 1 : b.x, t + b.y,
               target->GetDisplayedWidth() - 1 - b.x, t + k - 1 - b.y};
    client = content;
    done = true;
  }
  if (!done) YBaseStyle::GetContentRects(target, client, content);
  // The base class is asked for any type, but the table lookup below needs a valid number.
  if (type < 0 || type >= kStyleControlTypeCount) return;
  const YStyleTypeEntry& entry = types[type];
  Move(client, entry.contentoffsetx, entry.contentoffsety);
  Move(content, entry.contentoffsetx, entry.contentoffsety);
  if (type != kControlButton && type != kControlCaptionButton) return;
  uint8_t state = 0;
  target->GetVisualState(state);
  // Only a pressed button moves its content further, on top of the offsets already applied.
  if ((state & kStateClicked) == 0) return;
  const YStyleButton& record = type == kControlButton ? button : captionbutton;
  Move(client, record.contentmovex, record.contentmovey);
  Move(content, record.contentmovex, record.contentmovey);
}

// Combines the caption record's height with the width of the panel, if the control has one. This
// only reads an existing panel and does not create one.
YStyleSize YTexturedStyle::GetCaptionSize(YControl* target) {
  const YStyleSize b = GetBorders(target->controlType, 0);
  const YStyleCaption* caption = FindCaptionRecord(target->controlType, target->captionType);
  if (caption == nullptr) return {0, 2 * b.y};
  int32_t width = 0;
  if (YCaptionPanel* panelRecord = FindCaptionPanel(target)) {
    // The style is applied before minimalSize is read, so that the width is taken after that step.
    panelRecord->ApplyStyle();
    width = panelRecord->minimalSize.x;
  }
  return {width, caption->captionheight + (caption->backgroundundercaption != 0 ? 0 : b.y)};
}

YControl* YTexturedStyle::GetCaptionButtonControl(YCaptionButton* buttonRecord) {
  return buttonRecord != nullptr ? buttonRecord->control : nullptr;
}

// Can be called repeatedly: the first call creates the panel, later ones refresh it. A control
// with neither a caption record nor a panel is left alone, while an existing panel whose record is
// gone is still updated, with null.
void YTexturedStyle::UpdateCaptionPanel(YControl* target) {
  if (target == nullptr) return;
  const YStyleCaption* caption = FindCaptionRecord(target->controlType, target->captionType);
  YCaptionPanel* panelRecord = FindCaptionPanel(target);
  if (panelRecord == nullptr) {
    if (caption == nullptr) return;
    // The pointer is not stored here; later calls get the panel back through FindCaptionPanel, and
    // RemoveCaptionPanel deletes it.
    panelRecord = new YCaptionPanel(target, caption);
  }
  // The font number comes from the definition, so it is limited to the existing fonts; without a
  // record font 0 is used.
  const int32_t font = caption != nullptr ? std::clamp(caption->captionfont, 0, kFontCount - 1) : 0;
  // The caption is upper-cased as the control asks for its caption, not for its other text.
  panelRecord->spacer->captionFont =
      &YBaseStyle::GetFont(font, target->flags.captionUpperCase != 0);
  // Copied from the font actually chosen, so it has to follow the assignment above, and Update
  // comes after both.
  panelRecord->spacer->captionUpperCase = panelRecord->spacer->captionFont->upperCase;
  panelRecord->Update(caption);
}

void YTexturedStyle::RemoveCaptionPanel(YControl* target) {
  YCaptionPanel* panelRecord = FindCaptionPanel(target);
  if (panelRecord == nullptr) return;
  // GetCaptionButtonControl hands out these pointers, so they are cleared before the panel is
  // deleted, and from then on it returns null.
  for (int32_t i = target->parts.GetCount() - 1; i >= 0; --i) target->parts[i]->control = nullptr;
  delete panelRecord;
}
