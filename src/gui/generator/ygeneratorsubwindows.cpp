/*
 * Builds the windows that edit parts of a signal generator: the advanced settings, the harmonics
 * generator, the custom shape and the step sequencer. In the first two the controls are bound
 * straight to the generator's fields, so a handler finds the new value in place and only has to
 * announce it. Tables filled during construction tell those handlers, by the sender's address,
 * which announcements a control needs. The content panels do the actual work of committing,
 * regenerating and loading. In the other direction, the generator's group events make a window
 * show its values again without announcing anything.
 */
#include "gui/generator/ygeneratorsubwindows.h"

#include <algorithm>
#include <vector>

#include "control/ymodulatorvalues.h"
#include "core/yexception.h"
#include "core/ylock.h"
#include "generator/ysignalgenerator.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ystatic.h"
#include "gui/controls/yswitcher.h"
#include "gui/controls/ytracker.h"
#include "gui/graph/ydetectionmodevalue.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ystepsequencer.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"
#include "plugin/yiconnames.h"

namespace {

YString Text(const char* text) { return YString::ConstructFromAscii(text); }

YCaptionHandle TextCaption(const char* text) { return YCaptionHandle(Text(text), YCaptionHandle::kValueFlags); }

// The window of the control that opens a sub-window; none for a help export's stand-in.
YWindowControl* OwnerWindowOf(YControl* opener) {
  if (opener == nullptr || opener->flags.helpRoot) return nullptr;
  // A window of another class gives null too, and so does a control without a window; the
  // sub-window is then created without an owner.
  return dynamic_cast<YWindowControl*>(opener->window);
}

// A null help text leaves the panel without help of its own, as with the transformations panel,
// whose graphs carry the texts instead.
YPanel* FramedPanel(YControl* parent, const char* name, const char* caption, const char* help) {
  auto* panel = new YPanel(parent, Text(name), true);
  panel->SetCaption(Text(caption), 2);
  if (help != nullptr) panel->SetHelp(Text(help));
  return panel;
}

YPanel* Frameless(YControl* parent, const char* name) { return new YPanel(parent, Text(name), false); }

// Check boxes bind to a byte, so the bool's own storage is lent to them and a click changes the
// setting itself. This counts on a bool taking one byte, and the bool has to outlive the box.
uint8_t* BoolByte(bool& b) { return reinterpret_cast<uint8_t*>(&b); }

}  // namespace

// Gives a bound value its default and step sizes and brings it into range. The steps follow from
// the range, so max and min have to be set before the call: -1 to 1 gives an inc of 0.0005 and a
// maxinc of 0.005, while 0 to 10 gives 0.0025 and 0.025.
void PrepareWindowValue(YDoubleValue& value, double defaultValue) {
  value.def = defaultValue;
  value.inc = (value.max - value.min) * 2.5e-4;
  value.maxinc = 10 * value.inc;
  // A value outside the range moves to the nearer end, so 1.5 in a range of -1 to 1 becomes 1; a
  // value within the range stays as it is and is not replaced by the default.
  value.Set(std::clamp(value.Get(), value.min, value.max));
  // Reset after Set, so that the adjustment above does not count as a change.
  value.changed = 0;
}

// Every control of the window shows its value again. A group event tells that bound
// parameters changed the settings, so the controls take the values as they are now; the
// controls' RefreshValues would put them back to their defaults instead.
namespace {

// Visits the control first and then its children, depth first, so values nested in panels and
// columns are reached without keeping a list of them.
void ActualiseTree(YControl* control) {
  control->Actualise();
  for (int32_t i = 0; i < control->GetChildCount(); ++i) ActualiseTree(control->GetChild(i));
}

}  // namespace

// ---- the advanced settings ----

const YSignalGeneratorAdvancedWindow::Binding* YSignalGeneratorAdvancedWindow::FindBinding(const void* control) const {
  // Compares addresses only, so a control has to be in bindings_ to be known. The result points
  // into the vector, and adding another binding can invalidate it.
  for (const Binding& b : bindings_) {
    if (b.control == control) return &b;
  }
  return nullptr;
}

// The order matters in several places: the window exists before its content, the content before
// the preset bar that targets it, and each panel's layout before the values that AddValue puts
// into it. The subscription to the generator and the sizing come after the controls are in place.
YSignalGeneratorAdvancedWindow::YSignalGeneratorAdvancedWindow(YSignalGenerator& edited, YControl* ownerEditor)
    : YWindowControl(nullptr, Text("SignalGenerator_AdvancedSettings")), generator(edited), editor(ownerEditor) {
  // The 1 by 1 extent is a placeholder; SizeDialogFromContent sets the real size at the end, when
  // the content is known.
  ycontrolwindow::CreateWindow(this, OwnerWindowOf(ownerEditor), Text("Advanced settings"), 1, YPoint{}, YExtent{1, 1},
                               false);
  minimalClientSize.x = 300;
  flags.saveSubControlState = 0;
  SetCaptionType(2);
  AddCloseButton(this);
  settings = new YGeneratorSettingsWindow(this, Text("AdvancedSettings"), generator);
  settings->controlType = kControlNoBackground;
  // The settings panel has no entry in bindings_, so its own events take the unknown-sender branch
  // of OnForward and are passed on as a change of the window.
  settings->changeEvent.AddHandler(this, &YSignalGeneratorAdvancedWindow::OnForward);
  SetClientControl(settings);

  YGeneratorPresetRequest request;
  request.owner = this;
  request.target = settings;
  request.section = Text("YOscillator_AdvancedSettings");
  // The result is null while no maker is installed or when the maker gives none. The rest of the
  // constructor does not depend on the bar.
  presets = MakeGeneratorPresetBar(request);

  // Two columns side by side in a strip at the top; the transformations panel becomes the client
  // control further down and gets the space below them.
  auto* columns = new YSideLayout(settings, YSideLayout::kTop);
  auto* left = Frameless(settings, "Left");
  auto* right = Frameless(settings, "Right");
  columns->AddControl(left);
  columns->AddControl(right);
  // Each panel in a top strip of its own, so that the panels stack downwards.
  auto stack = [](YControl* column, YControl* panel) { (new YSideLayout(column, YSideLayout::kTop))->AddControl(panel); };

  // Settings.
  auto* panel = FramedPanel(left, "Settings", "Settings", "<name>Settings panel</name> contains some global settings of the oscillator.");
  panel->flags.collapsable = 1;
  stack(left, panel);
  auto* grid = new YGridLayout(panel, 2);
  struct Box {
    const char* name;
    const char* caption;
    uint8_t* state;
    // An index into the generator's SettingChanged events, or a negative mark: -1 for a setting
    // without such an event, -2 for the position box, which gets no binding.
    int32_t setting;
    const char* help;
  };
  const Box boxes[] = {
      {"Normalize", "Normalize", BoolByte(generator.Normalize), -1,
       "<name>Normalize</name> switch enables normalization to -1..+1. It is generally desirable since even if you "
       "draw a custom shape, you usually want it to have the full range. You may want to disable it if you want to "
       "create some custom shapes, where the level actually matters."},
      {"Invert", "Invert", BoolByte(generator.Invert), kSettingInvert,
       "<name>Invert</name> switch simply inverts the output shape vertically."},
      {"Crossfading", "Enable crossfading", BoolByte(generator.InterpolateShapeChanges), -1,
       "<name>Enable crossfading</name> enables interpolation between shapes when the shape is changing. This "
       "requires more CPU, but can avoid zipper noise when the shape is being modulated for example."},
      {"Position", "Show position", BoolByte(YSignalGenerator::ShowHighlightPosition), -2,
       "<name>Show position</name> makes the editor display a position indicator."},
      {"Interpolate10", "Interpolate between 1 and 0", BoolByte(generator.Interpolate10), -1,
       "<name>Interpolate between 1 and 0</name> smoothens the discontinuity between 1 and 0 values, which is "
       "inevitable for shapes such as saw or rect for example. However when this is a high frequency oscillator "
       "(HFO), this discontinuity is what creates the highest frequencies, so it is actually desirable. When using "
       "it as an LFO, you may also want the discontinuity in some extreme cases."},
  };
  for (const Box& b : boxes) {
    // The position shows only where an owner reports one.
    if (b.setting == -2 && generator.HighlightPosition < 0) continue;
    auto* box = new YCheckBox(panel, Text(b.name), TextCaption(b.caption), YBoundBool::Bind(b.state));
    box->SetHelp(Text(b.help));
    // The boxes report to OnCommit and not to OnForward, since a switch has to reach the settings
    // panel's OnSettingsChanged at once.
    box->changeEvent.AddHandler(this, &YSignalGeneratorAdvancedWindow::OnCommit);
    grid->AddControlDefault(box);
    if (b.setting == -2) {
      // Kept apart from the bindings because this box is not one of the generator's settings: the
      // flag belongs to the class and is shared by its generators. OnCommit recognises the box by
      // this pointer.
      showPosition = box;
    } else {
      // The first flag is off, so OnCommit does not raise the window's own change event for a box.
      // It still calls OnSettingsChanged, and for "Invert" also the event of that setting.
      bindings_.push_back({box, false, true, b.setting, -1});
    }
  }

  // The custom sample.
  panel = FramedPanel(left, "CustomSample", "Custom sample",
                      "<name>Custom sample panel</name> contains parameters of the custom sample that you can load and "
                      "mix with the other sources. Do NOT confuse this with a sampler, the custom sample is taken as "
                      "one period of the waveform. It can be used for creative effects and it can be used to import a "
                      "custom waveform. The custom sample is then stored with limited precision within the settings, "
                      "so the sample does not need to be kept on the system, but note that these settings may be "
                      "quite large. To limit the space required by the settings, the sample is stored only if the "
                      "depth is not 0%, meaning only if the sample is actually used.");
  stack(left, panel);
  new YGridLayout(panel, 1);
  auto* depthValue = new YPercentValue(&generator.EditedSettings.CustomSampleDepth, 0, 0, 1);
  PrepareWindowValue(*depthValue, 0);
  YControl* depth = AddValue(panel, true, "Depth", "Depth", depthValue, kSettingCustomSampleDepth);
  depth->SetHelp(Text(
      "<name>Depth</name> controls the amount of custom sample mix. 0% means the sample is not used even if there "
      "actually is one loaded. 100% means the sample completely overrides the basic shape, custom shape, step "
      "sequencer... However, transformations are still performed on the sample."));
  // Created after the depth knob on purpose. AddValue places a knob in the panel's last layout, so
  // with this strip made earlier the knob would land among the buttons instead of in the grid.
  auto* buttons = new YSideLayout(panel, YSideLayout::kBottom);
  auto* load = new YButton(panel, Text("Load"), TextCaption("Load sample"),
                           YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorAdvancedWindow::OnLoadClicked));
  load->SetHelp(Text("<name>Load sample</name> button displays a file selection window, which lets you select the custom sample file."));
  auto* clear = new YButton(panel, Text("Clear"), TextCaption("Clear sample"),
                            YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorAdvancedWindow::OnClearClicked));
  clear->SetHelp(Text("<name>Clear sample</name> button removes the custom sample if it has been loaded."));
  buttons->AddControl(load);
  buttons->AddControl(clear);
  // Depth and Clear make sense only with a sample, so they are switched together through this
  // group. Load stays out of it, since it has to be usable while no sample is there.
  settings->customSampleControls.members.Add(depth);
  settings->customSampleControls.members.Add(clear);

  // The shape operations.
  panel = FramedPanel(left, "Shape", "Shape",
                      "<name>Shape panel</name> contains parameters performing various transformations on the signal "
                      "shape. Please note that most transformation require a significant amount of CPU resources, so "
                      "you should not automate or modulate the signal shape if you are using them.");
  stack(left, panel);
  // Nothing keeps the grid's pointer here because AddValue finds the grid as the panel's last
  // layout. Another layout added before the knobs below would take them over.
  new YGridLayout(panel, 4);
  // The overall phase runs both ways, from -1 to 1, while the phases of the single harmonics
  // further down run from 0 to 1.
  auto* phase = new YPhaseValue(&generator.EditedSettings.Phase, 0, -1, 1);
  PrepareWindowValue(*phase, 0);
  AddValue(panel, true, "Phase", "Phase", phase, kSettingPhase);
  const struct {
    const char* name;
    const char* caption;
    double* member;
    int32_t setting;
  } shapeKnobs[] = {{"Skew", "Skew", &generator.EditedSettings.Skew, kSettingSkew},
                    {"FullSkew", "Full skew", &generator.EditedSettings.FullSkew, kSettingFullSkew},
                    {"Halve", "Halve", &generator.EditedSettings.Halve, kSettingHalve}};
  for (const auto& k : shapeKnobs) {
    auto* v = new YPercentValue(k.member, 0, -1, 1);
    PrepareWindowValue(*v, 0);
    AddValue(panel, true, k.name, k.caption, v, k.setting);
  }

  // The added harmonics.
  panel = FramedPanel(right, "Harmonics", "Harmonics",
                      "<name>Harmonics panel</name> lets you add separate harmonics of the original signal.");
  stack(right, panel);
  // Three columns: number, level and phase. The value buttons are not placed by AddValue, so each
  // is added to the grid by hand, and the order of these calls decides the cell.
  auto* harmonics = new YGridLayout(panel, 3);
  harmonics->AddControlDefault(new YLabel(panel, YString(), TextCaption("1")));
  auto* fundamental = new YPercentValue(&generator.Fundamental, 1, -1, 1);
  PrepareWindowValue(*fundamental, 1);
  YControl* first = AddValue(panel, false, "1", "", fundamental, -1);
  // The fundamental is a field of the generator itself and not of EditedSettings, and it has
  // neither a setting event nor a harmonic index. With commit on, OnForward calls
  // OnSettingsChanged for it. back() is the entry that AddValue has just pushed, so no other
  // binding may come between.
  bindings_.back().commit = true;
  harmonics->AddControlDefault(first);
  // The fundamental has no phase. This empty control fills the third cell, so that the next row
  // starts with its number.
  auto* empty = new YControl(panel, YString());
  empty->controlType = kControlEmpty;
  harmonics->AddControlDefault(empty);
  // Harmonics 2 to 8 use elements 0 to 6 of the level and phase arrays, because the fundamental is
  // kept elsewhere.
  for (int32_t n = 2; n <= 8; ++n) {
    const std::string level = std::to_string(n);
    const std::string phaseName = level + "phase";
    harmonics->AddControlDefault(new YLabel(panel, YString(), TextCaption(level.c_str())));
    auto* levelValue = new YPercentValue(&generator.EditedSettings.HarmonicLevel[n - 2], 0, -1, 1);
    PrepareWindowValue(*levelValue, 0);
    harmonics->AddControlDefault(AddValue(panel, false, level.c_str(), "", levelValue, -1));
    // Levels take the even indices and phases the odd ones: harmonic 2 has 0 and 1, harmonic 3 has
    // 2 and 3, and harmonic 8 has 12 and 13. OnForward hands this number to OnHarmonicChanged, so
    // both sides have to keep to the same numbering.
    bindings_.back().harmonic = 2 * (n - 2);
    auto* phaseValue = new YPhaseValue(&generator.EditedSettings.HarmonicPhase[n - 2], 0, 0, 1);
    PrepareWindowValue(*phaseValue, 0);
    harmonics->AddControlDefault(AddValue(panel, false, phaseName.c_str(), "", phaseValue, -1));
    bindings_.back().harmonic = 2 * (n - 2) + 1;
  }

  // The post-processing.
  panel = FramedPanel(right, "PostProcessing", "Post-processing",
                      "<name>Post-processing panel</name> lets you post-process the shape after all the previous "
                      "generator items.");
  stack(right, panel);
  new YGridLayout(panel, 4);
  const struct {
    const char* name;
    const char* icon;
    bool* state;
  } switches[] = {{"Wrap", nullptr, &generator.EditedSettings.PostWrap}, {"Enable", "enable", &generator.EditedSettings.PostEnable}};
  for (const auto& s : switches) {
    // The caption starts as the plain name; an entry with an icon name gets the standard icon
    // added, so "Wrap" stays a text button.
    YCaptionHandle shownCaption = TextCaption(s.name);
    if (s.icon != nullptr) {
      shownCaption.Edit().SetStandardIcon(FindIconName(Text(s.icon)));
    }
    auto* button = new YCaptionButton(Text(s.name), shownCaption, true, s.state, *s.state);
    button->ClickEvent.AddHandler(this, &YSignalGeneratorAdvancedWindow::OnCommit);
    panel->AddPart(button);
    // Both flags are on and there is no setting event: a click raises the window's change event
    // and then calls OnSettingsChanged.
    bindings_.push_back({button, true, true, -1, -1});
  }
  auto* shift = new YPercentValue(&generator.EditedSettings.PostAdd, 0, -1, 1);
  PrepareWindowValue(*shift, 0);
  AddValue(panel, true, "Offset", "Offset", shift, kSettingPostAdd);
  // The neutral value of a scale is 1 and not 0, so the default is given both here and to
  // PrepareWindowValue, which writes the value's default itself.
  auto* scale = new YPercentValue(&generator.EditedSettings.PostScale, 1, 0, 10);
  PrepareWindowValue(*scale, 1);
  AddValue(panel, true, "Scale", "Scale", scale, kSettingPostScale);

  // The transformations take the rest.
  transformations = FramedPanel(settings, "Transformations", "Transformations", nullptr);
  transformations->flags.collapsable = 1;
  auto* curves = new YLinearLayout(transformations, YLinearLayout::kRow);
  const struct {
    const char* name;
    const char* caption;
    YEnvelope* envelope;
    bool* enable;
    // The address of the window member that receives the graph. The loop fills it in, so transform
    // and amplitudeTransform can be used only after the loop has run.
    YEnvelopeEditorGraph** graph;
    const char* help;
  } graphs[] = {
      {"Transform", "Shape", &generator.Transform, &generator.TransformEnable, &transform,
       "<name>Shape transformation graph</name> lets you perform arbitrary modification of the graph shape. Basically "
       "this graph lets you modify the shape \"in time\". The Y axis represents the position in the source signal "
       "related to the position in the target signal. The best way to check what it does is simply to try it."},
      {"AmplitudeTransform", "Amplitude", &generator.AmplitudeTransform, &generator.AmplitudeTransformEnable,
       &amplitudeTransform,
       "<name>Amplitude transformation graph</name> lets you perform arbitrary modification of the graph amplitude. "
       "Basically this graph lets you modify the shape's level, vertical axis. The X axis represents the original "
       "values, the Y axis defines the resulting values. The best way to check what it does is simply to try it."},
  };
  for (const auto& g : graphs) {
    // The graph works on the generator's envelope by pointer, so when its change event arrives the
    // edit is already in the generator and only has to be committed.
    auto* graph = new YEnvelopeEditorGraph(transformations, Text(g.name), g.envelope, Text(g.caption), 220, 1);
    graph->SetHelp(Text(g.help));
    graph->changeEvent.AddHandler(this, &YSignalGeneratorAdvancedWindow::OnCommit);
    bindings_.push_back({graph, true, true, -1, -1});
    YCaptionHandle shownCaption = TextCaption("Enable");
    shownCaption.Edit().SetStandardIcon(FindIconName(Text("enable")));
    auto* button = new YCaptionButton(Text("Enable"), shownCaption, true, g.enable, *g.enable);
    button->ClickEvent.AddHandler(this, &YSignalGeneratorAdvancedWindow::OnCommit);
    // The switch is a part of its graph and not of the panel, so the two buttons can share the
    // name "Enable".
    graph->AddPart(button);
    bindings_.push_back({button, true, true, -1, -1});
    curves->AddControl(graph);
    *g.graph = graph;
  }
  // The panel starts folded only when neither transformation is in use. One enabled transformation
  // is enough to show it, so that its effect on the shape does not go unnoticed.
  if (!generator.TransformEnable && !generator.AmplitudeTransformEnable) {
    transformations->SetCollapsed(YCollapseRequest::Value(true));
  }
  // The client control takes the room left by the strips, so the graphs are what grows with the
  // window.
  settings->SetClientControl(transformations);

  // Subscribed once the controls are built, because the handler walks the whole tree of the
  // window.
  generator.OperationsParametersChanged.AddHandler(this, &YSignalGeneratorAdvancedWindow::OnShapeOperations);
  settings->customSampleControls.SetEnabled(generator.SampleLoaded);
  SizeDialogFromContent(this);
  // The casts give the four pointers one common type, without which the braced list could not be
  // deduced. The loop runs after the graph members have been filled and the dialog has been sized.
  for (YControl* c : {static_cast<YControl*>(settings), transformations, static_cast<YControl*>(transform),
                      static_cast<YControl*>(amplitudeTransform)}) {
    c->flags.layoutSaveRatioX = 0;
  }
}

YSignalGeneratorAdvancedWindow::~YSignalGeneratorAdvancedWindow() {
  // The bar was given this window as owner and the settings as target, so it is released in the
  // body, while both still exist. The member's own destruction afterwards finds it empty.
  presets.reset();
}

// Makes a control for a prepared value, connects it to OnForward and records its binding. A knob
// is also placed in the panel's last layout, whereas a value button is returned for the caller to
// place. The binding starts without commit and without a harmonic index; a caller that needs
// either changes bindings_.back() right after the call.
YControl* YSignalGeneratorAdvancedWindow::AddValue(YControl* panel, bool knob, const char* controlName, const char* newCaption,
                                                   YDoubleValue* value, int32_t setting) {
  YControl* control = nullptr;
  if (knob) {
    auto* k = new YKnob(panel, Text(controlName), value, true);
    k->SetLabel(TextCaption(newCaption));
    k->minimalClientSize = {56, 72};
    // Without a layout in the panel the knob is still made and bound, just not placed.
    if (panel->layouts.GetLast() != nullptr) panel->layouts.GetLast()->AddControlDefault(k);
    control = k;
  } else {
    control = new YValueButton(panel, Text(controlName), value, true);
  }
  control->changeEvent.AddHandler(this, &YSignalGeneratorAdvancedWindow::OnForward);
  bindings_.push_back({control, true, false, setting, -1});
  return control;
}

// Announces a change of a value control or of the settings panel. The binding decides how far it
// goes: "Skew" raises the window's change event and then its setting event; the phase of harmonic
// 2 raises the window's event and calls OnHarmonicChanged(1); the fundamental raises the window's
// event and calls OnSettingsChanged. Missing arguments are treated like an unknown sender.
void YSignalGeneratorAdvancedWindow::OnForward(YEventArgs* args) {
  const Binding* b = args != nullptr ? FindBinding(args->sender) : nullptr;
  if (b == nullptr) {
    // The handlers' own announcement (a sample loaded or cleared, a preset loaded).
    ExecuteOnChange(this);
    return;
  }
  ExecuteOnChange(this);
  // The commit comes before the setting's event, so that listeners to the event run after the
  // settings panel has been told.
  if (b->commit) settings->OnSettingsChanged();
  // Negative numbers mean that there is no event, so the test also keeps the array index valid.
  if (b->setting >= 0) generator.SettingChanged[b->setting].ExecuteImmediately(args);
  if (b->harmonic >= 0) settings->OnHarmonicChanged(b->harmonic);
}

// Handles switches, caption buttons and graphs, whose changes are committed at once. "Invert"
// calls OnSettingsChanged and then raises its setting event; "Normalize" only commits; an "Enable"
// button raises the window's change event first and then commits. An unknown sender still commits.
void YSignalGeneratorAdvancedWindow::OnCommit(YEventArgs* args) {
  const Binding* b = args != nullptr ? FindBinding(args->sender) : nullptr;
  if (b != nullptr && b->toWindow) ExecuteOnChange(this);
  // This branch returns before the commit, because showing the position changes only the display.
  // A repaint of the editor, if there is one, is enough.
  if (args != nullptr && args->sender == showPosition) {
    if (editor != nullptr) editor->Invalidate();
    return;
  }
  settings->OnSettingsChanged();
  if (b != nullptr && b->setting >= 0) generator.SettingChanged[b->setting].ExecuteImmediately(args);
}

// Only shows the values again. Raising change events here would announce the parameters' own
// change a second time.
void YSignalGeneratorAdvancedWindow::OnShapeOperations(YEventArgs*) { ActualiseTree(this); }

// The settings panel does the loading and announces the outcome through its change event, which
// comes back to OnForward; nothing is announced here.
void YSignalGeneratorAdvancedWindow::OnLoadClicked(YControlPositionArgs*) { settings->OnLoadSample(); }

void YSignalGeneratorAdvancedWindow::OnClearClicked(YControlPositionArgs*) { settings->OnClearSample(); }

// ---- the harmonics generator ----

YHarmonicsGeneratorWindow::YHarmonicsGeneratorWindow(YSignalGenerator& edited, YControl* ownerEditor)
    : YWindowControl(nullptr, Text("SignalGenerator_Harmonics_Generator")), generator(edited), editor(ownerEditor) {
  ycontrolwindow::CreateWindow(this, OwnerWindowOf(ownerEditor), YString(), 1, YPoint{}, YExtent{1, 1}, false);
  SetCaption(Text("Harmonics generator"), 2);
  flags.saveSubControlState = 0;
  AddCloseButton(this);
  SetHelp(Text(
      "<name>Harmonics generator</name> is a powerful tool, that can generate various harmonics-based timbres and "
      "even analyze a sample file and extract harmonics from it."));
  // One scale serves both graph editors below, which keep a pointer to it. It labels in percent
  // what the graphs draw from -1 to 1.
  percentScale.SetPercentRange(-100, 100, 50);
  // Holds the analysis data and graphs and does the work behind the handlers. The constructor
  // hands it pointers to several controls as they are made, so it can update them later.
  content = new YHarmonicGeneratorWindow(this, Text("HarmonicsGenerator"), generator, ownerEditor);
  content->controlType = kControlNoBackground;
  SetClientControl(content);

  YGeneratorPresetRequest request;
  request.owner = this;
  request.target = content;
  request.section = Text("YOscillator_HarmonicGenerator");
  presets = MakeGeneratorPresetBar(request);

  // A reference and not a copy: the knobs take the addresses of these fields and write to the
  // generator through them.
  YHarmonicsSettings& h = generator.EditedHarmonics;
  struct Knob {
    const char* name;
    const char* caption;
    double* member;
    double minimum, maximum, defaultValue;
    YGeneratorSetting setting;
    const char* help;
  };
  auto* panels = new YSideLayout(content, YSideLayout::kTop);
  // Makes one knob for each table row and adds it to the given grid. The count has to match the
  // table, as the pointer carries no length. The tables are locals of the constructor; after it
  // returns, the knobs go on using the fields that the rows point to, not the rows.
  auto addKnobs = [this](YControl* panel, YGridLayout* grid, const Knob* knobs, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const Knob& k = knobs[i];
      auto* v = new YPercentValue(k.member, k.defaultValue, k.minimum, k.maximum);
      PrepareWindowValue(*v, k.defaultValue);
      auto* knob = new YKnob(panel, Text(k.name), v, true);
      knob->SetLabel(TextCaption(k.caption));
      knob->minimalClientSize = {56, 72};
      if (k.help != nullptr) knob->SetHelp(Text(k.help));
      // These knobs shape the harmonics, so a change goes to OnRegenerate, while the two analysis
      // controls further down go to OnAnalyze.
      knob->changeEvent.AddHandler(this, &YHarmonicsGeneratorWindow::OnRegenerate);
      // Lets OnRegenerate find the setting whose event belongs to the knob that moved.
      knobSettings_.push_back({knob, k.setting});
      grid->AddControlDefault(knob);
    }
  };

  auto* generatorPanel = FramedPanel(content, "Generator", "Generator",
                                     "<name>Generator panel</name> contains parameters of the harmonics generator. By "
                                     "changing any of the parameters, the harmonics are changed, however only "
                                     "<reference>Random seed</reference> button changes the structure completely. The "
                                     "other parameters can be used to tweak the results.");
  panels->AddControl(generatorPanel);
  const Knob generatorKnobs[] = {
      {"Harmonicity", "Harmonicity", &h.Harmonicity, -1, 1, 0.5, kSettingHarmonicity,
       "<name>Harmonicity</name> controls the ratio between natural harmonics and those which sound disharmonic "
       "(despite the title \"harmonics\"). Natural harmonics lie at whole multiples of the fundamental; the others "
       "are moved away from them and make the timbre rough, bell-like or metallic."},
      {"Slope", "Slope", &h.Slope, -1, 1, -0.5, kSettingSlope,
       "<name>Slope</name> defines the amount of higher harmonics compared to lower ones. When 0%, the higher "
       "harmonics have the same levels as lower ones. Typically you use values below 0%, which attenuates the higher "
       "harmonics making the resulting sound darker. Similarly values above 0% make the sound brighter."},
      {"Fullness", "Fullness", &h.Fullness, 0, 1, 0.5, kSettingFullness,
       "<name>Fullness</name> controls the number of generated harmonics. With values around 0% the resulting "
       "timbers will contain only a few harmonics making the sound clear. Higher values increase number of harmonics "
       "making the timbre rich."},
      {"FundamentalMinimum", "Fundamental", &h.FundamentalMinimum, 0, 1, 0.75, kSettingFundamentalMinimum,
       "<name>Fundamental</name> controls the minimum level of the fundamental (the 1st harmonic). Most sounds have a "
       "very strong fundamental as it carries the pitch."},
  };
  auto* grid = new YGridLayout(generatorPanel, 4);
  addKnobs(generatorPanel, grid, generatorKnobs, 4);
  auto* seedRow = new YSideLayout(generatorPanel, YSideLayout::kBottom);
  // A new seed is a click and not a value, so it goes straight to the content and has no entry in
  // knobSettings_.
  auto* seed = new YButton(generatorPanel, Text("NewSeed"), TextCaption("Random seed"),
                           YEventHandler::Make<YControlPositionArgs>(this, &YHarmonicsGeneratorWindow::OnNewSeedClicked));
  seed->SetHelp(Text(
      "<name>Random seed</name> button generates a new series of harmonics. Pressing this button will create a whole "
      "new timbre."));
  seedRow->AddControl(seed);

  auto* post = FramedPanel(content, "PostProcessor", "Post-processor",
                           "<name>Post-processor panel</name> contains parameters of the harmonics post-processor. The "
                           "generator and sample analyzer first create a series of harmonics, the timbre. These "
                           "harmonics are mixed depending on the <reference>Sample ratio</reference> parameter. After "
                           "that the post-processor is engaged, which can further transform the harmonics in several "
                           "ways.");
  panels->AddControl(post);
  const Knob postKnobs[] = {
      {"Sharpen", "Sharpen", &h.Sharpen, -1, 1, 0, kSettingSharpen,
       "<name>Sharpen</name> is a sort of soft compression/expanding unit. Values below 0% decrease the level of "
       "quiet harmonics, while values above 0% increase their level."},
      {"Noise", "Noise", &h.Noise, 0, 1, 0, kSettingNoise,
       "<name>Noise</name> defines amount of noise added to the timbre. Noise can make the results dirty providing "
       "much richer timbres."},
      {"Clean", "Clean", &h.Clean, 0, 1, 0, kSettingClean,
       "<name>Clean</name> controls the threshold of a gate. It basically attenuates or removes harmonics below this "
       "level making the output cleaner."},
      {"Compress", "Compress", &h.Compress, 0, 1, 0, kSettingCompress,
       "<name>Compress</name> reduces the dynamic range of the harmonics by increasing levels of the quiet ones, but "
       "keeping the levels of the loud ones."},
      {"Harmonize", "Harmonize", &h.Harmonize, 0, 1, 0, kSettingHarmonize,
       "<name>Harmonize</name> creates additional higher harmonics from existing ones. This is especially useful to "
       "transform rich dirty disharmonic timbres into similarly rich but more harmonic timbres."},
  };
  // Five knobs in a grid of four columns, so "Harmonize" starts a second row.
  addKnobs(post, new YGridLayout(post, 4), postKnobs, 5);

  auto* analyzer = FramedPanel(
      content, "SampleAnalyzer", "Sample analyzer",
      "<name>Sample analyzer panel</name> contains parameters of the sample analyzer. If there is no sample loaded, "
      "the sample analyzer is turned off. The analyzer takes the selected sample and a position within it, analyses "
      "one period of the signal waveform and produces the output set of harmonics. You can then combine these "
      "harmonics with the output of the generator using <reference>Sample ratio</reference> parameter.<p>The sample "
      "itself is not store with the plugin settings. Instead the path to the target sample file is stored along with "
      "the analyzed harmonics. If the sample file is not available, you cannot modify the analysis parameters and the "
      "last analyzed harmonics are used. This means that you actually don't need to have the sample file available on "
      "the computer on which you are using the settings.");
  // The analyzer is the client control and gets the height that the two panels stacked above it
  // leave.
  content->SetClientControl(analyzer);
  auto* analyzerGrid = new YGridLayout(analyzer, 6);
  // A table with one row, so that this knob gets the same range handling, event and setting entry
  // as the others.
  const Knob ratioKnob[] = {{"SampleRatio", "Sample ratio", &h.SampleRatio, 0, 1, 1, kSettingSampleRatio,
                             "<name>Sample ratio</name> controls the ratio between the harmonics generator and the "
                             "sample analyzer. When this is 0% the sample analyzer is disabled. When this is 100% the "
                             "harmonics generator is disabled."}};
  addKnobs(analyzer, analyzerGrid, ratioKnob, 1);
  // addKnobs returns nothing, so the new knob is picked up as the analyzer's last child. This
  // works only as long as no other control is added to the analyzer between the two lines.
  content->sampleRatioKnob = analyzer->GetChild(analyzer->GetChildCount() - 1);
  // Averaging belongs to the generator and not to its harmonics settings, and it gets no entry in
  // knobSettings_. Its range of 1 to 256 gives an inc of 255 * 0.00025 = 0.06375.
  auto* averaging = new YDoubleValue(&generator.SampleAveraging, 1, 1, 256);
  PrepareWindowValue(*averaging, 1);
  averaging->SetFormat(YShortString("{0.1}x"));
  auto* averagingKnob = new YKnob(analyzer, Text("SampleAveraging"), averaging, true);
  averagingKnob->SetLabel(TextCaption("Averaging"));
  averagingKnob->minimalClientSize = {56, 72};
  averagingKnob->SetHelp(Text(
      "<name>Averaging</name> controls the number of iterations performed when extracting the sample harmonics. When "
      "a single iteration is taken, it is very prone to errors, because the tiny little part of the signal doesn't "
      "carry enough information to extract its structure accurately enough. By using multiple iterations, the errors "
      "are diminished and the true signal starts being dominant. Note that a higher value requires more CPU when "
      "analyzing the harmonics. Once the analysis is complete, it has no effect on the actual processing."));
  // A change here affects how the sample is analysed, so the analysis is started and not just the
  // generator's mixing.
  averagingKnob->changeEvent.AddHandler(this, &YHarmonicsGeneratorWindow::OnAnalyze);
  analyzerGrid->AddControlDefault(averagingKnob);
  content->averagingKnob = averagingKnob;
  auto* mode = new YSwitcher(analyzer, Text("DetectionMode"), new YDetectionModeValue(&generator.DetectionMode), true, true);
  mode->SetHelp(Text(
      "<name>Detection mode</name> controls the algorithm used to detect the signal properties. <value>Quick</value> "
      "mode is the most efficient when it comes to CPU power, however it provides the least accurate results. All "
      "other modes have similar CPU requirements, but provide different results, mainly in terms of harmonic "
      "accuracy. There is no general comparison of audio quality, so you should experiment or simply leave the "
      "default value."));
  mode->changeEvent.AddHandler(this, &YHarmonicsGeneratorWindow::OnAnalyze);
  auto* modeLabel = new YLabel(analyzer, Text("DetectionModeLabel"), TextCaption("Detection mode"));
  // The label shows and hides with its switcher.
  mode->linkedControl = modeLabel;
  // The label is created after the switcher, which has to exist to be linked, but it is added to
  // the grid first, so that it comes before the switcher.
  analyzerGrid->AddControlDefault(modeLabel);
  analyzerGrid->AddControlDefault(mode);
  content->detectionModeControl = mode;

  auto* fileRow = new YSideLayout(analyzer, YSideLayout::kTop);
  auto* file = new YButton(analyzer, Text("File"), TextCaption("Load file"),
                           YEventHandler::Make<YControlPositionArgs>(this, &YHarmonicsGeneratorWindow::OnFileClicked));
  file->SetHelp(Text("<name>Load file</name> button lets you select a sample file to analyse."));
  fileRow->AddControl(file);
  // The file row at the top and the log row at the bottom take their strips first; the row layout
  // made after them gets the space between for the two graphs.
  auto* logRow = new YSideLayout(analyzer, YSideLayout::kBottom);
  auto* log = new YEdit(analyzer, Text("Log"), generator.AnalysisMessage, false);
  // The log only reports the last analysis. It opens with the message kept in the generator, so a
  // reopened window shows it again.
  log->SetReadOnly(true);
  log->controlType = kControlPanel;
  logRow->AddControl(log);
  content->logView = log;
  auto* views = new YLinearLayout(analyzer, YLinearLayout::kRow);
  const struct {
    const char* name;
    const char* caption;
    // The address of the content's own pointer to the view. The loop stores the new editor there,
    // which is how the content gets to know its views.
    YControl** slot;
    const char* help;
  } editors[] = {
      {"Sample", "Sample", &content->sampleView,
       "<name>Sample graph</name> shows the analyzed sample and contains a position mark which shows the position in "
       "the sample which is analyzed and from which the harmonics are extracted. You can drag this vertical line to "
       "change this position."},
      {"SamplePeriod", "Period", &content->periodView,
       "<name>Period graph</name> shows the image of one period of the analyzed signal."},
  };
  for (const auto& e : editors) {
    auto* editorControl = new YGraphEditor(analyzer, Text(e.name));
    editorControl->SetCaption(Text(e.caption), 1);
    editorControl->minimalClientSize = {250, 150};
    editorControl->YRange[0] = -1;
    editorControl->YRange[1] = 1;
    editorControl->YAxisScale = &percentScale;
    editorControl->SetHelp(Text(e.help));
    views->AddControl(editorControl);
    *e.slot = editorControl;
  }
  // The slots are typed as plain controls. The cast holds because the loop above has just put
  // graph editors into them.
  auto* sampleEditor = static_cast<YGraphEditor*>(content->sampleView);
  sampleEditor->AddGraph(&content->sampleGraph, false);
  // The marker is a second graph in the same editor, so it shares the sample's axes and can be
  // drawn at its place in the sample.
  sampleEditor->AddGraph(&content->positionMarker, false);
  static_cast<YGraphEditor*>(content->periodView)->AddGraph(&content->periodGraph, false);

  // A generator that already has sample frames keeps them, so opening the window again does not
  // load the file anew. The call comes after the views and the log are in place.
  if (!generator.SourceSample.HasFrames()) content->ReloadSourceSample();
  generator.HarmonicGeneratorParametersChanged.AddHandler(this, &YHarmonicsGeneratorWindow::OnGroupChanged);
  SizeDialogFromContent(this);
  for (YControl* c : {static_cast<YControl*>(content), static_cast<YControl*>(analyzer), content->sampleView,
                      content->periodView}) {
    c->flags.layoutSaveRatioX = 0;
  }
  // Comes last, when any reload is over and the content has its pointers to the knobs, the
  // switcher and the views.
  content->UpdateSampleControls();
}

YHarmonicsGeneratorWindow::~YHarmonicsGeneratorWindow() {
  // The preset bar goes first, since its owner is this window and its target is the content.
  presets.reset();
  // The editors list graphs that the content holds; they go before the content does.
  if (content != nullptr) {
    if (content->sampleView != nullptr) {
      // Both graphs are removed by address, matching the two AddGraph calls in the constructor; a
      // graph added there needs its counterpart here.
      static_cast<YGraphEditor*>(content->sampleView)->RemoveGraph(&content->sampleGraph);
      static_cast<YGraphEditor*>(content->sampleView)->RemoveGraph(&content->positionMarker);
    }
    if (content->periodView != nullptr) static_cast<YGraphEditor*>(content->periodView)->RemoveGraph(&content->periodGraph);
  }
}

void YHarmonicsGeneratorWindow::OnRegenerate(YEventArgs* args) {
  // The harmonics are brought up to date before the setting's event runs, so a listener to that
  // event does not run ahead of the regeneration.
  content->OnGeneratorChanged();
  // The setting's own event, which the parameters bound to it listen to.
  for (const KnobSetting& k : knobSettings_) {
    // A sender that is not in the list has had its regeneration above and raises no setting event.
    if (args != nullptr && args->sender == k.knob) generator.SettingChanged[k.setting].ExecuteImmediately(args);
  }
}

void YHarmonicsGeneratorWindow::OnAnalyze(YEventArgs*) { content->OnAnalysisChanged(); }

void YHarmonicsGeneratorWindow::OnNewSeedClicked(YControlPositionArgs*) { content->OnNewSeed(); }

void YHarmonicsGeneratorWindow::OnFileClicked(YControlPositionArgs*) { content->OnLoadAnalysisFile(); }

// Refreshes the display and leaves the harmonics alone; the controls' change handlers are what
// regenerates them.
void YHarmonicsGeneratorWindow::OnGroupChanged(YEventArgs*) { ActualiseTree(this); }

// ---- the custom shape and the steps ----

YSignalShapeEditor::YSignalShapeEditor(YControl* ownerEditor, YSignalGenerator& edited)
    : YCustomShapeEditor(ownerEditor, Text("SignalGenerator_EnvelopeEditor"), Text("Edit the signal shape"),
                         edited.CustomShape),
      generator(edited) {
  SetHelp(Text(
      "<name>Signal generator custom shape editor</name> controls the custom shape. You can edit virtually any shape "
      "that you can imagine and then blend it with the standard shapes, the step sequencer etc."));
  // The base editor may have no preset bar. The section name gives these shapes a preset list of
  // their own, apart from other uses of the same editor.
  if (presets != nullptr) presets->SetSection(Text("YOscillatorCustomShape"));
  {
    // A temporary source: its items are copied one by one into the window's own scale, which stays
    // after this block has ended.
    const YBarBeatScale bars;
    // Held while the items are cleared and refilled, so that a reader taking the same lock does
    // not meet a half-filled scale. The block ends the lock before the editor is given the scale.
    YLock guard(&extraScale.lock, true, true);
    extraScale.items.Clear();
    for (int32_t i = 0; i < bars.GetItemCount(); ++i) {
      const YScaleItem& item = bars.GetItem(i);
      extraScale.items.Add(new YScaleItem(item.position, item.caption, item.level));
    }
  }
  // Set after the scale has been filled. The editor keeps only a pointer, which the destructor
  // takes back.
  if (editor != nullptr) editor->XAxisScale = &extraScale;
}

YSignalShapeEditor::~YSignalShapeEditor() {
  // The scale is a member of this class and is destroyed before the base class is. Without this
  // line the editor would point to a dead scale while the base is being taken down.
  if (editor != nullptr) editor->XAxisScale = nullptr;
}

// The base class builds the sequencer from the generator passed to it, so what remains here is the
// help text, the change event and the final size.
YGeneratorStepSequencerWindow::YGeneratorStepSequencerWindow(YControl* ownerEditor, YSignalGenerator& edited)
    : YStepSequencerWindow(ownerEditor, Text("SignalGenerator_StepSequencer"), Text("Step sequencer"), nullptr, nullptr,
                           &edited, ownerEditor),
      generator(edited) {
  flags.saveSubControlState = 0;
  Sequencer->SetHelp(Text(
      "<name>Signal generator step sequencer editor</name> controls the step sequencer shape. You can have various "
      "numbers of steps each with a different value and shape. Note that for classic rectangular shapes the output "
      "can be very rough, hence it may be worth considering using <reference>Smoothness</reference> parameter to "
      "smooth out the resulting shape. This will use additional CPU power of course, but that should be negligible "
      "unless you modulate any of the signal generator parameters."));
  Sequencer->changeEvent.AddHandler(this, &YGeneratorStepSequencerWindow::OnSequencerChanged);
  // Sized again here, after the base constructor has put the sequencer in place.
  SizeDialogFromContent(this);
  Sequencer->flags.layoutSaveRatioX = 0;
}

// Passes the sequencer's change on as one of the window, so whoever opened the window can listen
// to the window alone.
void YGeneratorStepSequencerWindow::OnSequencerChanged(YEventArgs*) { ExecuteOnChange(this); }
