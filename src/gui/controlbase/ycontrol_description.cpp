// What every control reads from its description element, in one table that fixes the order
// of reading, and the control-structure dump that lists a window's tree with its geometry.
#include <iterator>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ykeywordtable.h"
#include "core/ymodule.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/description/ymanualexport.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ylayout.h"
#include "gui/window/ywindows.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yenumvalue.h"

namespace {

// Index = horizontal part + 4 x vertical part; the fillers at 3 and 7 stand for no placement.
const char* const kPlacements[] = {"center,center", "left,center", "right,center", "xxx",
                                   "center,top",    "left,top",    "right,top",    "yyy",
                                   "center,bottom", "left,bottom", "right,bottom"};

// The static table is built from kPlacements on the first call and reused afterwards. The result
// is the index into kPlacements, or a negative number for a text it lacks, so callers have to
// check the sign before storing it.
int32_t FindPlacement(const YString& text) {
  static YKeywordTable<static_cast<int>(std::size(kPlacements))> table(kPlacements);
  return table.Find(text);
}

// The index of text in the keyword list of an enumerated type, or fallback for an empty
// text or one the list lacks.
int32_t KeywordOf(const char* typeName, const YVariant& value, int32_t fallback) {
  // A type name that has no registered enumeration ends as -1 as well, so the caller gets its
  // fallback instead of a null dereference.
  const YEnumType* type = FindEnumType(YString::ConstructFromAscii(typeName));
  const int32_t found = type != nullptr ? type->find(value.ToString()) : -1;
  return found >= 0 ? found : fallback;
}

bool Bool(const YVariant& v) { return v.ToBool() != 0; }

using Apply = void (*)(YControl&, const YVariant&);

// One row of the table below. The lambdas capture nothing, which lets them convert to the plain
// function pointer, so a row can reach its control solely through the reference passed in.
struct Attribute {
  YHashedName name;
  Apply apply;
};

// A single bit of the captionButtons mask. It is combined with |= so that the other buttons
// already chosen stay set.
constexpr uint8_t kHelpButton = 8;

// In the order they are read: "caption" sets the caption before "captiontype" may change
// its type, and "help" may set the Help button after "showhelp" left it.
const Attribute kAttributes[] = {
    {"id", [](YControl& c, const YVariant& v) { c.name = v.ToString(); }},
    {"visible", [](YControl& c, const YVariant& v) { c.SetVisible(Bool(v)); }},
    {"controltype",
     [](YControl& c, const YVariant& v) { c.controlType = KeywordOf("controltype", v, kControlWindow); }},
    {"enabled", [](YControl& c, const YVariant& v) { c.SetEnabled(Bool(v)); }},
    {"tabstop", [](YControl& c, const YVariant& v) { c.flags.tabStop = Bool(v); }},
    {"font", [](YControl& c, const YVariant& v) { c.SetFont(KeywordOf("stdfont", v, 0)); }},
    {"colorize", [](YControl& c, const YVariant& v) { c.colorize = HexTextToColor(v.ToString()); }},
    {"posx", [](YControl& c, const YVariant& v) { c.position.x = v.ToInt(); }},
    {"posy", [](YControl& c, const YVariant& v) { c.position.y = v.ToInt(); }},
    {"sizex", [](YControl& c, const YVariant& v) { c.size.x = v.ToInt(); }},
    {"sizey", [](YControl& c, const YVariant& v) { c.size.y = v.ToInt(); }},
    {"minclientsizex", [](YControl& c, const YVariant& v) { c.minimalClientSize.x = v.ToInt(); }},
    {"minclientsizey", [](YControl& c, const YVariant& v) { c.minimalClientSize.y = v.ToInt(); }},
    {"autodetectminimalsize",
     [](YControl& c, const YVariant& v) {
       // One attribute drives both axes; the description has no way here to set width and height
       // apart.
       c.flags.autoMinimalWidth = Bool(v);
       c.flags.autoMinimalHeight = Bool(v);
     }},
    {"overlaycontrol", [](YControl& c, const YVariant& v) { c.flags.overlayControl = Bool(v); }},
    {"plastic", [](YControl& c, const YVariant& v) { c.flags.plastic = Bool(v); }},
    {"plasticadaptsize", [](YControl& c, const YVariant& v) { c.flags.plasticAdaptSize = Bool(v); }},
    {"collapsable", [](YControl& c, const YVariant& v) { c.flags.collapsable = Bool(v); }},
    {"collapsed", [](YControl& c, const YVariant& v) { c.SetCollapsed(YCollapseRequest::Value(Bool(v))); }},
    {"layoutratiox", [](YControl& c, const YVariant& v) { c.layoutRatio.x = v.ToInt(); }},
    {"layoutratioy", [](YControl& c, const YVariant& v) { c.layoutRatio.y = v.ToInt(); }},
    {"layoutborderx", [](YControl& c, const YVariant& v) { c.layoutBorder.x = v.ToInt(); }},
    {"layoutbordery", [](YControl& c, const YVariant& v) { c.layoutBorder.y = v.ToInt(); }},
    {"clientlayout",
     [](YControl& c, const YVariant& v) {
       // The setting is stored in the parent, so the control must already be attached to it when
       // its description is read. A value of 0, or a control without a parent, changes nothing.
       if (v.ToInt() != 0 && c.parent != nullptr) c.parent->SetClientControl(&c);
     }},
    {"layoutplacement",
     [](YControl& c, const YVariant& v) {
       // "left,bottom" is found at 9, which is 1 + 4 x 2. An unknown text gives a negative index
       // and becomes 0, "center,center"; without that test the cast to uint8_t would turn -1 into
       // 255.
       const int32_t found = FindPlacement(v.ToString());
       c.layoutPlacement = static_cast<uint8_t>(found >= 0 ? found : 0);
     }},
    {"layoutsaveratiox", [](YControl& c, const YVariant& v) { c.flags.layoutSaveRatioX = Bool(v); }},
    {"layoutsaveratioy", [](YControl& c, const YVariant& v) { c.flags.layoutSaveRatioY = Bool(v); }},
    {"caption", [](YControl& c, const YVariant& v) { c.SetCaption(v.ToString(), 2); }},
    {"captiontype", [](YControl& c, const YVariant& v) { c.SetCaptionType(KeywordOf("captiontype", v, 0)); }},
    {"showhelp",
     [](YControl& c, const YVariant& v) {
       // A value of 0 doesn't clear the bit, it merely refrains from adding it, so a button set
       // earlier remains.
       if (v.ToInt() != 0) c.captionButtons |= kHelpButton;
     }},
    {"help",
     [](YControl& c, const YVariant& v) {
       c.help = v.ToString();
       // An empty text is stored but leaves both the button and useParentHelp as they were.
       if (c.help.IsEmpty()) return;
       // A control with its own help text stops using its parent's. "useparenthelp" comes later in
       // the table and can turn the flag on again.
       c.flags.useParentHelp = 0;
       c.captionButtons |= kHelpButton;
     }},
    {"useparenthelp", [](YControl& c, const YVariant& v) { c.flags.useParentHelp = Bool(v); }},
    {"closeonescape", [](YControl& c, const YVariant& v) { c.flags.closeOnEscape = Bool(v); }},
    {"movetoscreencenter", [](YControl& c, const YVariant& v) { c.flags.moveToScreenCenter = Bool(v); }},
    {"autosavestate", [](YControl& c, const YVariant& v) { c.flags.autoSaveState = Bool(v); }},
    {"savewindowpos", [](YControl& c, const YVariant& v) { c.flags.saveWindowPos = Bool(v); }},
    {"savewindowsize", [](YControl& c, const YVariant& v) { c.flags.saveWindowSize = Bool(v); }},
    {"enablesavestate", [](YControl& c, const YVariant& v) { c.flags.enableSaveState = Bool(v); }},
    {"savesubcontrolstate", [](YControl& c, const YVariant& v) { c.flags.saveSubControlState = Bool(v); }},
};

YString Pair(int32_t a, int32_t b) {
  YString text = YString::FromInteger(a);
  text.Append(YString(","));
  text.Append(YString::FromInteger(b));
  return text;
}

void SetText(YXmlItem& item, const YHashedName& key, const YString& text) {
  YVariant v;
  v.SetText(text);
  item.SetAttribute(key, v);
}

// Flags are written as the words "true" and "false", not as numbers.
void SetFlag(YXmlItem& item, const YHashedName& key, bool value) {
  YVariant v;
  v.SetText(value ? YString("true") : YString("false"));
  item.SetAttribute(key, v);
}

// The walk starts at the control itself, so its own cleared flag counts as well as that of any
// ancestor.
bool HiddenOnTheWay(const YControl& c) {
  for (const YControl* a = &c; a != nullptr; a = a->parent) {
    if (!a->flags.visible) return true;
  }
  return false;
}

// Leaves the window manager's special mode however the dump ends.
struct SpecialMode {
  // The pointer is fetched once, so begin and end reach the same manager; when there is none, both
  // are skipped.
  YWindows* manager = YWindows::Get();
  SpecialMode() {
    if (manager != nullptr) manager->BeginSpecialMode();
  }
  ~SpecialMode() {
    if (manager != nullptr) manager->EndSpecialMode();
  }
  // A copy would run the destructor a second time and end the mode twice for one begin.
  SpecialMode(const SpecialMode&) = delete;
  SpecialMode& operator=(const SpecialMode&) = delete;
};

constexpr int32_t kPrivateTemporaryFolder = 21;

}  // namespace

// The control's own attributes are applied before its children are created, so the children are
// made under a parent that is already set up.
void YControl::LoadDescription(const YXmlItem& element) {
  // A missing "showhelp" counts as 1: the Help button whatever the class chose.
  if (!element.HasAttribute("showhelp")) captionButtons |= kHelpButton;
  // The loop follows the table, not the element, so the order of attributes in the XML has no
  // effect. An absent attribute leaves the member at its present value.
  for (const Attribute& attribute : kAttributes) {
    // GetAttribute takes no key: it relies on the HasAttribute call just before it, so no other
    // lookup on the element may come between the two.
    if (element.HasAttribute(attribute.name)) attribute.apply(*this, element.GetAttribute());
  }
  YGuiTypeRegistry::CreateChildren(this, element, false);
}

// Fills item for this control and recurses for its children. Most flags are written just when they
// differ from the usual state, so a missing "Visible" or "Enabled" reads as true and a missing
// "Plastic" as false.
void YControl::WriteControlStructure(YXmlItem& item) {
  SetText(item, "ID", name);
  SetText(item, "SUBCONTROLS", YString::FromInteger(CountDescendants()));
  // "Visible" tells the effective state and "VisibleControl" the control's own flag. A visible
  // child of a hidden parent gets Visible="false" but no "VisibleControl".
  if (!IsDisplayable() || HiddenOnTheWay(*this)) SetFlag(item, "Visible", false);
  if (!flags.visible) SetFlag(item, "VisibleControl", false);
  if (!IsEffectivelyEnabled()) SetFlag(item, "Enabled", false);
  if (flags.plastic) SetFlag(item, "Plastic", true);
  if (flags.useParentHelp) SetFlag(item, "UseParentHelp", true);
  if (flags.helpRoot) SetFlag(item, "HelpRoot", true);
  if (!flags.showSubControlHelp) SetFlag(item, "ShowSubControlHelp", false);
  if (!flags.enablesChildren) SetFlag(item, "EnabledSubControls", false);
  if (IsCollapsed()) SetFlag(item, "Collapsed", true);
  // Bit 0 stands for the width and bit 1 for the height: a value of 1 writes only
  // ResizableY="false".
  const uint8_t plasticity = GetPlasticFlags();
  if ((plasticity & 1) == 0) SetFlag(item, "ResizableX", false);
  if ((plasticity & 2) == 0) SetFlag(item, "ResizableY", false);
  SetText(item, "Pos", Pair(position.x, position.y));
  SetText(item, "MinSize", Pair(minimalSize.x, minimalSize.y));
  // This is the displayed size, which is asked for through the getters and not taken from the size
  // member.
  SetText(item, "Size", Pair(GetDisplayedWidth(), GetDisplayedHeight()));
  SetText(item, "TotalPos", Pair(windowPosition.x, windowPosition.y));
  SetText(item, "LayoutRatio", Pair(layoutRatio.x, layoutRatio.y));
  if (clientControl != nullptr) SetText(item, "ClientLayout", clientControl->name);
  // Each layout becomes one "layout" sub-item listing member names, with a separator after every
  // name: members a and b give "a, b, ".
  for (YLayout* layout : layouts) {
    YString names;
    for (YControl* member : layout->members) {
      names.Append(member->name);
      names.Append(YString(", "));
    }
    item.AppendSubItem(YString("layout"))->value.SetText(names);
  }
  // Depth first, in the order of the children list; the nesting of "control" items mirrors the
  // control tree.
  for (YControl* child : children) child->WriteControlStructure(*item.AppendSubItem(YString("control")));
}

// Returns true when the click was used up. Ctrl+Shift runs the manual page exporter, and Alt added
// to them writes the structure dump instead.
bool YControl::DebugCaptionClick() {
  if (!IsWindow() || !flags.hasNativeWindow) return false;
  const uint8_t keys = GetModifierKeys();
  constexpr uint8_t kBoth = YControlEvent::kControl | YControlEvent::kShift;
  // Comparing with the whole mask demands both keys; a plain non-zero test would accept either
  // one.
  if ((keys & kBoth) != kBoth) return false;
  if ((keys & YControlEvent::kAlt) != 0) {
    const YString error = DumpControlStructure();
    if (!error.IsEmpty()) ShowWarningBox(error);
    return true;
  }
  const YManualPageExport exporter = GetManualPageExport();
  // With no exporter installed the click counts as unhandled.
  if (exporter == nullptr) return false;
  exporter(this);
  return true;
}

// Returns an empty string on success and the exception's message on failure, so the caller can
// show it directly.
YString YControl::DumpControlStructure() {
  // Declared outside the try block, so the mode also lasts through the catch handler and ends as
  // the function returns.
  const SpecialMode mode;
  try {
    // A window named "Main" yields ControlStructure_Main.xml; windows that share a name share the
    // path.
    YString file("ControlStructure_");
    file.Append(name);
    file.Append(YString(".xml"));
    const YString path = YFile::CombinePath(YFile::GetSpecialFolder(kPrivateTemporaryFolder), file);
    YXmlItem root;
    root.name = YString("ControlStructure");
    // The root item describes this control itself, so its attributes sit on "ControlStructure" and
    // just its descendants appear as "control" items.
    WriteControlStructure(root);
    YXmlItem::SaveXmlToFile(root, path, false);
    return YString();
  } catch (const YException& e) {
    return e.message;
  }
}
