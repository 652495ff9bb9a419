#pragma once
// The product's editor: one window whose look is the description's background image, with a
// skinned control for every "control" element of the plug-in's GUI description placed on it
// at design coordinates. The builder reads the description, binds every control to its
// multiparameter or command and records its design rectangle; the geometry scales the
// rectangles to the window, keeping the image's aspect ratio, and the background is painted
// with the band below it filled or stretched.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/yevent.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/description/yeditorcommands.h"
#include "gui/image/yimagecache.h"
#include "gui/plugineditor/yaudioplugineditor.h"

class YControlBinding;
class YGuiDescription;
class YMultiParameter;
class YParameter;
class YXmlItem;

// One placed control: its rectangle in design pixels of the background image (right and
// bottom inclusive) and the scale factors the control draws its images at, if it has them.
struct YEditorPlacement {
  YControl* control = nullptr;
  double* scaleX = nullptr;
  double* scaleY = nullptr;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class CustomPluginEditor : public YAudioPluginEditor {
 public:
  // What one build carries from element to element.
  struct ElementBuild {
    int32_t multiCount = 0;
    // The knob or slider the previous element built, for "followprevctrl".
    YControl* previousValueControl = nullptr;
    // Cleared by the types that show no help of their multiparameter.
    bool showHelp = true;
    // The scale pair of the control the element made, if it has one.
    double* scaleX = nullptr;
    double* scaleY = nullptr;
  };

  // Control types: no background of its own, the image is the editor's.
  static constexpr int32_t kNoBackground = 1;

  CustomPluginEditor(YWindowControl* parent, const YString& name, YAudioPlugin* owner);
  // Every multiparameter forgets the editor's controls and the analysis displays go before
  // the controls do, so nothing outside keeps a pointer into the editor.
  ~CustomPluginEditor() override;

  // Builds the controls of the description (or of root instead of its root element). A
  // second build while one runs does nothing. Throws YException; the controls made before a
  // failing element stay.
  void BuildControls(YXmlItem* root = nullptr);
  // The controls of the plug-in's own description, or of the given one's root element.
  void LoadGuiDescription(YGuiDescription* description = nullptr);
  // The next GUI variant, stored for every later editor, and the editor built again.
  void ShowNextGUI();

  // The window opens laid out where the host puts it: the controls are in place before the
  // host shows it, and an embedded editor is never moved to the screen's centre.
  void OnNativeWindowOpened() override;

  // ---- geometry and background ----
  void UpdateGeometry() override;
  void Paint(YDrawer& drawer) override;
  // Keeps the background's aspect ratio; without a background the size is left as it is.
  YRect ConstrainWindowSize(YRect proposed) override;
  int32_t GetResizingBorderSize() override;
  // A resizable editor may be made no smaller than half its natural size at the window's
  // new scale, as at the scale it was built at.
  void RescaleWindow(double oldScale, double newScale) override;

  // The design size: the background's last variant, 0 x 0 without one.
  YSize GetDesignSize() const;
  // Binds a control to a parameter (edits, gestures and repaints); the editor keeps the
  // binding as long as its controls.
  // With a list owner the control shows the owner's list value, which follows the
  // parameter before the control repaints.
  void Attach(YParameter& parameter, YControl* control, YMultiParameter* listOwner = nullptr);
  // Where the controls take their skin images from.
  YSkinImageSource GetImageSource() { return YSkinImageSource{&images, YString()}; }
  YGuiDescription* GetDescription() const;

  YImageVariants background;
  // Design pixels to window pixels of a fixed-size editor; 0 until the first build.
  double scaleX = 0;
  double scaleY = 0;
  int32_t bottomStretch = 0;
  YColor bottomColor = 0;
  // Design units; read 0 to 255 and kept unsigned, so a wide border never turns negative.
  uint8_t resizingBorder = 0;
  std::vector<YEditorPlacement> placements;
  YRect backgroundRect;
  // Window pixels per design pixel.
  double layoutScale[2] = {1.0, 1.0};
  // Posted by the "gui" command; runs ShowNextGUI.
  YEvent<YEventArgs> reloadEvent;
  // The recoloured copies of the skin images.
  YImageCache images;
  // Set while BuildControls runs.
  bool building = false;

 private:
  void BuildElement(YXmlItem& element, ElementBuild& build);
  YControl* BuildMultiParameterControl(const YString& type, YXmlItem& element, YMultiParameter& multi,
                                       ElementBuild& build);
  YControl* BuildCommandControl(const YString& target, YXmlItem& element, ElementBuild& build);
  // A label, bound to the multiparameter when there is one.
  YControl* BuildLabel(YXmlItem& element, YMultiParameter* multi, ElementBuild& build);
  YControl* BuildLockControl(const YString& target, YXmlItem& element, ElementBuild& build);
  YControl* BuildOrderControl(YXmlItem& element, YMultiParameter& multi, ElementBuild& build);
  YControl* BuildMeterControl(YXmlItem& element, YMultiParameter& multi);
  // An order control's items moved: its change event carries the order to the parameter.
  void OnOrderMoved(YEventArgs* args);
  void OnReload(YEventArgs* args);
  void OnRightClick(YControlPositionArgs* args);
  void OnCommandClicked(YControlPositionArgs* args);
  void OnCommandChanged(YEventArgs* args);
  void OnTriggerPressed(YEventArgs* args);
  // The bypass hides the controls of "hideonbypass" multiparameters.
  void OnBypassChanged(YEventArgs* args);
  // A "Title enable button" changed: every multiparameter's controls follow.
  void OnTitleEnableChanged(YEventArgs* args);
  // The controls, bindings and placements of a build go; the multiparameters forget them.
  void ReleaseControls();

  std::vector<std::unique_ptr<YControlBinding>> bindings;
  // The command of each command control.
  std::vector<std::pair<YControl*, YEditorCommand>> commands;
  // Repaint the controls that show a parameter they do not edit.
  std::vector<std::unique_ptr<YEventReceiver>> followers;
};

// The attribute forms of the description's elements.
namespace yeditordescription {
// Names compared without regard to case and accents.
bool SameName(const YString& a, const char* b);
int32_t ReadInt(const YXmlItem& item, const char* key, int32_t fallback);
YString ReadText(const YXmlItem& item, const char* key);
// Every field between separators, empty ones included (also a last one).
void SplitFields(const YString& text, char16_t separator, YStringArray& out);
}  // namespace yeditordescription

// The builders of the element types whose displays live outside this folder ("analyzer",
// "tuner"). A builder makes the element's control as a child of the editor, reads the
// element and does what its type files beside the editor (the analysis tables, say); it
// throws YException for a bad element, and the editor wraps the message and places the
// control like any other. While no builder is registered for a name, its elements build
// nothing and are skipped.
using YEditorElementBuilder = YControl* (*)(CustomPluginEditor& editor, YXmlItem& element,
                                            CustomPluginEditor::ElementBuild& build);
// Returns the previous builder of the name; null removes it. Names compare without regard
// to case and accents.
YEditorElementBuilder SetEditorElementBuilder(const char* name, YEditorElementBuilder builder);
YEditorElementBuilder FindEditorElementBuilder(const YString& name);

// Links every multiparameter of a "Title enable button" group to that button's
// multiparameter: the neighbours before and after it in the list whose name is empty or
// whose group (up to its first '#') is the button's.
void LinkTitleEnableGroups(YAudioPlugin& plugin);
