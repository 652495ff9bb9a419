#pragma once
// What the plug-in core and the controllers reach of the GUI toolkit, which builds on them and
// not the reverse: the editor's operations, the parameter menu and the replacement log, and
// the few calls a parameter or a multiparameter makes on the controls that show it. The
// toolkit installs its one implementation before it makes its first control or editor root
// (YControl's constructor, YAudioPlugin::CreateEditor), so while none is installed no
// control, editor or display exists and the core has nothing to show.
#include <cstdint>

class YAudioPlugin;
class YAudioPluginEditor;
class YControl;
class YMultiParameter;
class YParameter;
class YString;
class YWindowControl;

class YEditorHook {
 public:
  virtual ~YEditorHook() = default;

  // The installed hook, or null while the GUI toolkit has made nothing yet.
  static YEditorHook* Get();
  static void Install(YEditorHook* hook);

  // The plug-in's editor (YAudioPlugin's operations of the same names).
  virtual YAudioPluginEditor* CreateEditorWindow(YAudioPlugin& plugin, YWindowControl* parent,
                                                 const YString& editorName) = 0;
  virtual void DeleteEditorRoot(YAudioPluginEditor* root) = 0;
  virtual void CheckEditorResize(YAudioPlugin& plugin) = 0;
  virtual void InvalidateEditor(YAudioPlugin& plugin) = 0;
  virtual void RelayoutEditor(YAudioPlugin& plugin) = 0;
  virtual void RefreshEditor(YAudioPlugin& plugin) = 0;
  // Runs the base's set-up with the editor's repaints let through, then lays the editor out.
  virtual void SetupGUI(YAudioPlugin& plugin) = 0;
  virtual bool ShowParameterMenu(YAudioPlugin& plugin, int32_t index, void* senderControl) = 0;
  // Shows the parameter replacement log over the plug-in's open, visible editor.
  virtual void ShowReplacementLog(YAudioPlugin& plugin, const YString& log) = 0;

  // A parameter's controls: it leaves the tag table of the control it was attached to, and
  // shows its enabled and visible options, or its value, on its control.
  virtual void LeaveControl(YControl& control, YParameter& parameter) = 0;
  virtual void ShowControlState(YControl& control, bool enabled, bool visible) = 0;
  virtual void SetControlValue(YControl& control, double normalized) = 0;
  // A multiparameter's controls follow its enabled and visible parameters.
  virtual void UpdateGUIControls(YMultiParameter& multiParameter, bool repaint) = 0;
};
