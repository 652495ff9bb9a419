// The product editor's builder: the GUI variant, the background, the editor settings and one
// control per "control" element of the description, each bound to its multiparameter or
// command; the rebuild with the next variant; the title-enable groups; and the teardown that
// leaves nothing outside pointing into the editor.
#include "gui/description/yproducteditor.h"

#include <atomic>
#include <cmath>

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yvariant.h"
#include "gui/controls/yskinrules.h"
#include "gui/description/ycontrolbinding.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yanalyzerset.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yconfiguration.h"
#include "plugin/yguidescription.h"

namespace yeditordescription {

int32_t ReadInt(const YXmlItem& item, const char* key, int32_t fallback) {
  return yxml::ReadInt(item, yxml::AsciiKey(key), fallback);
}

YString ReadText(const YXmlItem& item, const char* key) {
  return item.GetAttributeText(YHashedName(YString::ConstructFromAscii(key)), YString());
}

bool SameName(const YString& a, const char* b) {
  const YString other = YString::ConstructFromAscii(b);
  return a.GetLength() == other.GetLength() && a.CompareNoCase(0, other, 0, other.GetLength()) == 0;
}

// Splits so that the field count is the separator count plus one for text that is not empty:
// "A;B;" gives "A", "B" and an empty third field. BindOrderControl relies on that count for its
// permutation.
void SplitFields(const YString& text, char16_t separator, YStringArray& out) {
  text.Split(separator, out, YString());
  // The core's split drops a last empty field, which here is a field of its own.
  if (text.GetLength() > 0 && text.GetAt(text.GetLength() - 1) == separator) out.Add(YString());
}

}  // namespace yeditordescription

using yeditordescription::ReadInt;
using yeditordescription::ReadText;
using yeditordescription::SameName;

namespace {

// A multiparameter number: only digits and '-'.
bool IsNumberTarget(const YString& target) {
  // An empty target passes as well; BuildElement lets only a "text" element come this far with
  // one.
  for (int32_t i = 0; i < target.GetLength(); ++i) {
    const char16_t c = target.GetAt(i);
    if ((c < u'0' || c > u'9') && c != u'-') return false;
  }
  return true;
}

int32_t TargetNumber(const YString& target) {
  int32_t n = 0;
  YString::ParseInteger(target, n);
  return n;
}

// The group's key: its text up to the first '#'.
YString GroupKey(const YString& group) {
  // "Delay#2" and "Delay" both give the key "Delay", so they count as one group.
  const int32_t hash = group.Find(YString("#"));
  return hash < 0 ? group : group.Mid(0, hash);
}

constexpr int32_t kTitleEnableButton = 17;

// The build flag of the plug-in's description: changed only by compare-and-swap.
class BuildGuard {
 public:
  explicit BuildGuard(std::atomic<int32_t>& buildFlag) : flag(buildFlag) {
    int32_t idle = 0;
    // Succeeds only if the flag was 0. A guard that finds it at 1 is not the holder and leaves it
    // alone on destruction, so a refused nested build does not end the running one's claim.
    held = flag.compare_exchange_strong(idle, 1);
  }
  ~BuildGuard() {
    if (held) flag.store(0);
  }
  BuildGuard(const BuildGuard&) = delete;
  BuildGuard& operator=(const BuildGuard&) = delete;
  std::atomic<int32_t>& flag;
  bool held = false;
};

}  // namespace

// ---- construction and teardown ----

CustomPluginEditor::CustomPluginEditor(YWindowControl* parentControl, const YString& controlName,
                                       YAudioPlugin* owner)
    : YAudioPluginEditor(parentControl, controlName, owner) {
  SetCaptionType(0);
  reloadEvent.AddHandler(this, &CustomPluginEditor::OnReload);
  rightClickEvent.AddHandler(this, &CustomPluginEditor::OnRightClick);
}

CustomPluginEditor::~CustomPluginEditor() {
  ReleaseControls();
  // A reload that is still queued would otherwise call into an editor that no longer exists.
  reloadEvent.CancelPending();
  background.entries.clear();
  background.owned.clear();
}

// Cuts the links between the plug-in and the controls without deleting the editor's child
// controls. It therefore has to run while they still exist; ShowNextGUI deletes them right after
// it.
void CustomPluginEditor::ReleaseControls() {
  if (plugin != nullptr) {
    for (YMultiParameter* multi : plugin->MultiParameters) multi->ClearGUIControls();
  }
  // Analysis displays live beside the editor: they go with its controls.
  if (plugin != nullptr && plugin->Analyzers != nullptr) plugin->Analyzers->DeleteDisplays();
  bindings.clear();
  commands.clear();
  followers.clear();
  placements.clear();
  placements.shrink_to_fit();
}

YGuiDescription* CustomPluginEditor::GetDescription() const {
  return plugin != nullptr ? plugin->guiDescription.get() : nullptr;
}

void CustomPluginEditor::Attach(YParameter& parameter, YControl* control, YMultiParameter* listOwner) {
  bindings.push_back(std::make_unique<YControlBinding>(parameter, control));
  bindings.back()->listOwner = listOwner;
}

// ---- the build ----

void CustomPluginEditor::BuildControls(YXmlItem* givenRoot) {
  if (plugin == nullptr) return;
  // The first build creates the description if the plug-in has none, so the code below can rely on
  // it.
  if (plugin->guiDescription == nullptr) plugin->guiDescription = std::make_unique<YGuiDescription>();
  YGuiDescription& description = *plugin->guiDescription;
  BuildGuard guard(description.buildFlag);
  if (!guard.held) return;
  building = true;
  // Resets the flag on every way out, including the exceptions thrown for a missing background or
  // a bad element.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{building};

  // The variant.
  YXmlItem configuration;
  LoadGlobalConfiguration(configuration, plugin->module, YString(), false);
  // The index comes from the stored configuration on each build and replaces the one in memory.
  // ShowNextGUI must therefore save its new index before it builds.
  description.layoutIndex = ReadInt(configuration, "GUI", 0);
  YXmlItem& root = givenRoot != nullptr ? *givenRoot : description.root;
  // A count below 1 cannot reduce the index: such a description has one variant.
  const int32_t variantCount = std::max(ReadInt(root, "GUICount", 1), 1);
  // The stored index may exceed the number of variants. With three variants, index 7 selects
  // "GUI1".
  const int32_t variant = description.layoutIndex % variantCount;
  YXmlItem* variantRoot = root.FindSubItem(YFormatter(YString("GUI{0}")).ArgInt(variant).GetText());
  // A description without that sub-element keeps its settings and controls directly in the root.
  YXmlItem& guiRoot = variantRoot != nullptr ? *variantRoot : root;

  // The background.
  background.entries.clear();
  background.owned.clear();
  YString imageName = ReadText(guiRoot, "Background");
  if (imageName.IsEmpty()) imageName = YString("plugin");
  background.Load(imageName, &images, YColorizeSettings{}, YString());
  if (background.GetCount() == 0) ThrowYException(YString("Main image is not available."));

  // The editor settings.
  bottomStretch = ReadInt(guiRoot, "BottomStretch", 0);
  bottomColor = yxml::ReadColour(guiRoot, "BottomColor", 0);
  // The border is read from the root and not from the variant, so all variants share it. If the
  // attribute is absent, the current width stays.
  if (root.HasAttribute(YHashedName(YString::ConstructFromAscii("ResizingBorderSize")))) {
    // GetAttribute takes no name and returns what HasAttribute has just found, so no other lookup
    // may come between the two. A width of 300 is held to 255.
    resizingBorder = static_cast<uint8_t>(std::clamp(root.GetAttribute().ToInt(), 0, 255));
  }
  controlType = kNoBackground;
  flags.enableSaveState = 0;

  // The scale, set once per editor.
  const bool firstBuild = scaleX == 0;
  // Later builds, such as the next variant's, keep the scale and also the window size, because the
  // sizing code below runs only on the first build.
  if (firstBuild) {
    const double windowScale = GetSystem()->GetScale(this);
    // A design pixel is half a window pixel at window scale 1, so an image 1600 wide opens at 800.
    // A scale that is not finite or not positive counts as 1.
    scaleX = scaleY = (std::isfinite(windowScale) && windowScale > 0 ? windowScale : 1.0) * 0.5;
  }

  // The links must exist before the first element, since BuildElement updates each control's
  // enabled state through them, and ReleaseControls has cleared the earlier ones.
  LinkTitleEnableGroups(*plugin);

  ElementBuild build;
  build.multiCount = plugin->MultiParameters.GetCount();
  for (YXmlItem* element = guiRoot.subItems.first; element != nullptr; element = element->next) {
    if (SameName(element->name, "control")) BuildElement(*element, build);
  }

  // Sorting waits until all elements are built, because each may set its control's order through
  // "sortindex".
  SortChildren();

  if (firstBuild && plugin->ResizableEditor) {
    const YSize design = GetDesignSize();
    const int32_t naturalWidth = static_cast<int32_t>(std::nearbyint(design.width * scaleX));
    const int32_t naturalHeight = static_cast<int32_t>(std::nearbyint(design.height * scaleY));
    int32_t width = naturalWidth;
    int32_t height = naturalHeight;
    // The stored size is independent of the display scale: a stored width of 900 opens as 1350
    // window pixels at a scale of 1.5. A stored width of 0 or less means the natural size is used.
    if (plugin->StoredEditorSize[0] > 0) {
      double displayScale = GetSystem()->GetDisplayScale(this);
      if (!std::isfinite(displayScale) || displayScale <= 0) displayScale = 1.0;
      const YWorkArea area = GetSystem()->GetWorkArea(this);
      int32_t w = plugin->StoredEditorSize[0];
      int32_t h = plugin->StoredEditorSize[1];
      // The work area's edges are inclusive, hence the + 1: 0 to 1919 is 1920 pixels, which at a
      // scale of 1.5 allows a width of 1280. An area with reversed edges sets no limit.
      if (area.right >= area.left) w = std::min(w, static_cast<int32_t>((area.right - area.left + 1) / displayScale));
      if (area.bottom >= area.top) h = std::min(h, static_cast<int32_t>((area.bottom - area.top + 1) / displayScale));
      // The rectangle is inclusive too. The constrained size is written back, so the stored size
      // matches the window that is opened.
      const YRect constrained = ConstrainWindowSize(YRect{0, 0, w - 1, h - 1});
      plugin->StoredEditorSize[0] = constrained.right - constrained.left + 1;
      plugin->StoredEditorSize[1] = constrained.bottom - constrained.top + 1;
      width = static_cast<int32_t>(std::nearbyint(plugin->StoredEditorSize[0] * displayScale));
      height = static_cast<int32_t>(std::nearbyint(plugin->StoredEditorSize[1] * displayScale));
    }
    SetFixedSize(width, height);
    // The size is the editor's own, not its contents'.
    flags.autoSize = 0;
    flags.resizableX = 1;
    flags.resizableY = 1;
    minimalSize = {naturalWidth / 2, naturalHeight / 2};
    // The window the host opens for the editor is made at this size.
    GetSystem()->RequestSize(this, width, height);
  } else if (firstBuild) {
    // An editor that cannot be resized opens at its natural size and ignores any stored one.
    const YSize design = GetDesignSize();
    const int32_t width = static_cast<int32_t>(std::nearbyint(design.width * scaleX));
    const int32_t height = static_cast<int32_t>(std::nearbyint(design.height * scaleY));
    SetFixedSize(width, height);
    flags.autoSize = 0;
    GetSystem()->RequestSize(this, width, height);
  }
}

// Makes the control for one element in three stages: the type and target choose the builder, the
// common attributes are applied, and the design rectangle is recorded. An element whose builder
// returns null leaves no placement.
void CustomPluginEditor::BuildElement(YXmlItem& element, ElementBuild& build) {
  const YString type = ReadText(element, "type");
  const YString target = ReadText(element, "target");
  const YPoint pos = ReadPointAttribute(element, YString("pos"), YPoint{0, 0});
  YControl* control = nullptr;
  YMultiParameter* multi = nullptr;
  // These belong to one element and are reset here. The previous value control is left as it is,
  // since it has to carry over from the element before.
  build.showHelp = true;
  build.scaleX = build.scaleY = nullptr;
  try {
    if (SameName(type, "analyzer") || SameName(type, "tuner")) {
      // The displays are their own subsystem's: without its builder the element is skipped
      // like a type the editor does not know.
      const YEditorElementBuilder builder = FindEditorElementBuilder(type);
      // A display ends the chain, so an element after it cannot follow a knob or slider from
      // before it.
      build.previousValueControl = nullptr;
      if (builder == nullptr) return;
      control = builder(*this, element, build);
      if (control == nullptr) return;
      // Whatever scale pair the builder left is dropped, so the placement of a display carries no
      // scale factors.
      build.scaleX = build.scaleY = nullptr;
    } else {
      if (!SameName(type, "text") && target.IsEmpty()) {
        throw YException(YString(),
                         YFormatter(YString("Control at position {0} has no target."))
                             .Arg(YFormatter(YString("{0.6},{1.6}")).ArgInt(pos.x).ArgInt(pos.y).GetText()),
                         kErrorGeneral);
      }
      // The lock type is tested before the form of the target, so its target may be a number or a
      // name. For the other types a target that is not a number names a command.
      if (SameName(type, "lock")) {
        control = BuildLockControl(target, element, build);
      } else if (!IsNumberTarget(target)) {
        control = BuildCommandControl(target, element, build);
      } else {
        const int32_t n = TargetNumber(target);
        const bool inRange = n >= 1 && n <= build.multiCount;
        if (!inRange && !SameName(type, "text")) {
          throw YException(YString(),
                           YFormatter(YString("Control attached to multiparameter {0} by specifying '{2}' "
                                              "(mp count is {1})."))
                               .ArgInt(n - 1)
                               .ArgInt(build.multiCount)
                               .Arg(target),
                           kErrorGeneral);
        }
        // Targets count from 1: "3" is entry 2 of the list. Only a "text" element gets here with a
        // number outside the list, and multi then stays null.
        if (inRange) multi = plugin->MultiParameters[n - 1];
        if (multi == nullptr) {
          // A label without a multiparameter of the plug-in stands alone.
          build.previousValueControl = nullptr;
          control = BuildLabel(element, nullptr, build);
        } else {
          // A partner from an earlier build is forgotten before the control is made.
          multi->XYPartner = nullptr;
          build.showHelp = ReadInt(element, "ShowHelp", 1) != 0;
          control = BuildMultiParameterControl(type, element, *multi, build);
        }
      }
      if (control == nullptr) return;

      if (multi != nullptr) {
        // Checked only after the control is built, because the builder may clear the flag for
        // types that show no help.
        if (build.showHelp) {
          control->SetHelp(multi->GetHelpText());
          control->flags.manualEntry = multi->GenerateDoc ? 1 : 0;
        }
        if (ReadInt(element, "hideonbypass", 0) != 0) {
          // Set before the update at the end of this method, so that a control built while the
          // plug-in is bypassed starts hidden.
          multi->HideOnBypass = true;
          plugin->Bypass.Changed.AddUniqueHandler(this, &CustomPluginEditor::OnBypassChanged);
        }
        if (multi->EditorKind == kTitleEnableButton) {
          multi->Value.Changed.AddUniqueHandler(this, &CustomPluginEditor::OnTitleEnableChanged);
        }
      }
      if (ReadInt(element, "static", 0) != 0) control->flags.acceptsInput = 0;
      if (element.HasAttribute(YHashedName(YString::ConstructFromAscii("sortindex")))) {
        control->order = static_cast<int8_t>(element.GetAttribute().ToBool());
      }
    }
  } catch (const YException& error) {
    // The new message adds the target and type but keeps the original error code for the caller.
    // The throw also ends the build, so later elements are not made.
    throw YException(YString(),
                     YFormatter(YString("Error loading control {0} of type {1}.\n\nError: {2}"))
                         .Arg(target)
                         .Arg(type)
                         .Arg(error.message),
                     error.code);
  }

  // Overrides the size the control got from its builder, and has to come before the placement,
  // which is computed from that size.
  if (element.HasAttribute(YHashedName(YString::ConstructFromAscii("size")))) {
    const YPoint extent = ReadPointAttribute(element, YString("size"), YPoint{0, 0});
    control->size = {extent.x, extent.y};
  }
  if (multi != nullptr) {
    // The control joins the list first, so that the update also reaches it and gives it its
    // enabled and visible state.
    multi->Controls.Add(control);
    multi->UpdateGUIControls(false);
  }
  // The right and bottom edges are inclusive: a control at 10 with a width of 40 ends at 49.
  placements.push_back(YEditorPlacement{control, build.scaleX, build.scaleY, pos.x, pos.y, pos.x + control->size.x - 1,
                                        pos.y + control->size.y - 1});
}

void CustomPluginEditor::LoadGuiDescription(YGuiDescription* description) {
  BuildControls(description != nullptr ? &description->root : nullptr);
}

// ---- the next variant ----

void CustomPluginEditor::OnReload(YEventArgs* args) {
  static_cast<void>(args);
  ShowNextGUI();
}

void CustomPluginEditor::ShowNextGUI() {
  YGuiDescription* description = GetDescription();
  if (description == nullptr || plugin == nullptr) return;
  // The index only grows, and BuildControls reduces it by the number of variants. With two
  // variants, going from 1 to 2 shows variant 0 again.
  ++description->layoutIndex;
  YXmlItem configuration;
  LoadGlobalConfiguration(configuration, plugin->module, YString(), false);
  YVariant index;
  index.SetInt32(description->layoutIndex);
  configuration.SetAttribute(YHashedName(YString::ConstructFromAscii("GUI")), index);
  SaveGlobalConfiguration(configuration, plugin->module);
  // The bindings and the multiparameters' pointers go before the controls they refer to are
  // deleted; the other order would leave them dangling.
  ReleaseControls();
  DeleteChildren();
  BuildControls();
  // The control base's own layout, which places the new controls now.
  YControl::Relayout();
}

void CustomPluginEditor::OnBypassChanged(YEventArgs* args) {
  static_cast<void>(args);
  for (YMultiParameter* multi : plugin->MultiParameters) {
    if (multi->HideOnBypass) multi->UpdateGUIControls(true);
  }
}

void CustomPluginEditor::OnTitleEnableChanged(YEventArgs* args) {
  static_cast<void>(args);
  // All multiparameters are updated, not just the button's group, and the layout follows because
  // controls may have changed their visibility.
  for (YMultiParameter* multi : plugin->MultiParameters) multi->UpdateGUIControls(true);
  plugin->RelayoutEditor();
}

// ---- title-enable groups ----

void LinkTitleEnableGroups(YAudioPlugin& plugin) {
  YOwnedPointerArray<YMultiParameter>& list = plugin.MultiParameters;
  const int32_t n = list.GetCount();
  // Starts from a clean state, so multiparameters that no longer belong to a button's group lose
  // their old link.
  for (YMultiParameter* multi : list) multi->EnablingMultiParameter = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    YMultiParameter* leader = list[i];
    if (leader->EditorKind != kTitleEnableButton) continue;
    const YString key = GroupKey(leader->Group);
    auto joins = [&](YMultiParameter* other) {
      // A multiparameter without a name joins whatever its group is, so it does not break the run.
      if (other->Name.IsEmpty()) return true;
      const YString group = GroupKey(other->Group);
      return group.GetLength() == key.GetLength() &&
             group.CompareNoCase(0, key, 0, key.GetLength()) == 0;
    };
    // Both scans stop at the first neighbour that does not join. With the groups Delay, Delay (the
    // button), Reverb, Delay, only the first entry is linked: Reverb ends the forward scan before
    // the last Delay is reached.
    for (int32_t j = i - 1; j >= 0 && joins(list[j]); --j) list[j]->EnablingMultiParameter = leader;
    for (int32_t j = i + 1; j < n && joins(list[j]); ++j) list[j]->EnablingMultiParameter = leader;
  }
}
