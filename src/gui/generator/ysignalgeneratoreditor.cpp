/*
 * Builds and runs a signal generator's editing panel: two overlaid pages, one for the shape and
 * one for the harmonics, of which the generator's Mode shows one. The controls write straight into
 * the edited settings and harmonic arrays of the YSignalGenerator held here, and the handlers then
 * either commit those and rebuild the table or leave that to an owning modulator through a posted
 * event. Changes coming from the generator travel the other way, through its events, and end in a
 * refresh. Further windows open from buttons as toggles and report their edits through the same
 * ApplyEdit. Teardown order matters, because windows, views and graphs hold pointers into the
 * generator and this editor.
 */
#include "gui/generator/ysignalgeneratoreditor.h"

#include <algorithm>
#include <cmath>

#include "control/ylfo.h"
#include "core/yglobals.h"
#include "generator/yshapecatalogue.h"
#include "generator/ysignalgenerator.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ystatic.h"
#include "gui/controls/ystatic_creators.h"
#include "gui/controls/ytracker.h"
#include "gui/generator/ygeneratorsubwindows.h"
#include "gui/generator/ysignalshapeview.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/help/ymanualwriter.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yinformationwindow.h"
#include "gui/window/ymanualmode.h"
#include "gui/window/ymessagebox.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

YString Text(const char* text) { return YString::ConstructFromAscii(text); }

YCaptionHandle TextCaption(const char* text) { return YCaptionHandle(Text(text), YCaptionHandle::kValueFlags); }

YCaptionHandle IconCaption(const char* icon) {
  YCaptionHandle handle;
  MakeIconCaption(handle, FindIconName(Text(icon)), 5);
  return handle;
}

// A text with a stock icon at its left.
YCaptionHandle TextIconCaption(const char* text, const char* icon) {
  // Edit() gives access to the caption behind the handle, so the icon is added to the caption that
  // TextCaption has just made.
  YCaptionHandle handle = TextCaption(text);
  YCaption& caption = handle.Edit();
  caption.SetStandardIcon(FindIconName(Text(icon)));
  caption.iconPosition = YCaption::kIconLeft;
  return handle;
}

// One period of sine, triangle, rectangle or saw as a 32 x 22 mask: a two-pixel trace with
// its inner rows at full coverage and softened edges.
void DrawWaveMask(YAlphaMask& mask, int32_t kind) {
  // The kinds are 0 sine, 1 triangle, 2 rectangle and, by default, saw. Build passes the loop
  // index, so this order has to stay in step with the button names in BuildNormalPage and with
  // kButtonShapes.
  constexpr int32_t kW = 32, kH = 22;
  mask.SetSize({kW, kH});
  mask.Fill(0);
  auto wave = [kind](double p) {
    switch (kind) {
      case 0:
        return std::sin(2 * M_PI * p);
      case 1:
        return p < 0.25 ? 4 * p : (p < 0.75 ? 2 - 4 * p : 4 * p - 4);
      case 2:
        return p < 0.5 ? 1.0 : -1.0;
      default:
        return 1 - 2 * p;
    }
  };
  // The amplitude is 9 and the centre 10.5, so a peak of 1 lands at 1.5, rounded to row 2, and a
  // trough of -1 at 19.5, rounded to row 20. The soft row below the trough is then 21, the last
  // one of the mask.
  const double amplitude = (kH - 4) / 2.0;
  const double centre = (kH - 1) / 2.0;
  // A negative value marks the first column, which has no neighbour to be joined to.
  int32_t previous = -1;
  for (int32_t x = 1; x < kW - 1; ++x) {
    // Columns 1 to 30 run p from 0 to 29/29 = 1, one full period, and leave columns 0 and 31 empty
    // as a margin.
    const double p = static_cast<double>(x - 1) / (kW - 3);
    const int32_t y = static_cast<int32_t>(std::lround(centre - amplitude * wave(p)));
    // The column is filled from the previous row to the new one, so steep parts stay connected. In
    // the rectangle, column 15 is at row 2 and column 16 at row 20, so column 16 gets rows 2 to 20
    // and draws the falling edge.
    const int32_t from = previous < 0 ? y : std::min(previous, y);
    const int32_t to = previous < 0 ? y : std::max(previous, y);
    for (int32_t r = std::max(0, from); r <= std::min(kH - 1, to); ++r) mask.At(x, r) = 255;
    // Where the trace rises, the row below has just been filled with 255 by the loop above. Taking
    // the maximum keeps that and puts the half coverage just on rows that were still empty.
    if (y + 1 < kH) mask.At(x, y + 1) = std::max<uint8_t>(mask.At(x, y + 1), 128);
    previous = y;
  }
}

// Indexed in the order shape, custom, step, smooth, the same as the knobs array in OnKnobChanged.
// Reordering one without the other would announce the wrong setting.
constexpr int32_t kSettingOfKnob[4] = {kSettingShape, kSettingEnvelopeDepth, kSettingStepDepth, kSettingSmoothness};

// These values run from 0 to 1, so the normal increment is 1/4000 of the range and the largest is
// ten times that.
void SetPercentIncrements(YPercentValue& value) {
  value.def = 0;
  value.inc = 0.00025;
  value.maxinc = 0.0025;
}

}  // namespace

// ---- the harmonic-number axis ----

void YHarmonicNumberScale::Rebuild(int32_t count) {
  // The lock is held over both the clearing and the refilling, so that a reader taking the same
  // lock does not meet a half-built list.
  YLock guard(&lock, true, true);
  items.Clear();
  // There are count + 1 marks, at i / n on the 0 to 1 axis: a count of 4 gives 0, 0.25, 0.5, 0.75
  // and 1, labelled 0 to 4. A count of zero or less is treated as 1, which also keeps the division
  // valid.
  const int32_t n = std::max(count, 1);
  for (int32_t i = 0; i <= n; ++i) AddItem(static_cast<double>(i) / n, YString::FromInteger(i), 0);
}

// ---- construction ----

YSignalGeneratorEditor::YSignalGeneratorEditor(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName),
      generator(std::make_unique<YSignalGenerator>()),
      shapeValue(&generator->EditedSettings.Shape, 5, 0, 15),
      customValue(&generator->EditedSettings.EnvelopeDepth, 0, 0, 1),
      stepValue(&generator->EditedSettings.StepDepth, 0, 0, 1),
      smoothValue(&generator->EditedSettings.Smoothness, 0, 0, 1),
      harmonicCountValue(&generator->HarmonicCount, 32, 1, 256),
      presetTarget(*generator) {
  // The values in the initialiser list point into the generator's edited settings and harmonic
  // count. A control that changes one has therefore already changed the generator, and its handler
  // just has to commit or hand over the result.
  controlType = kControlDisplay;
  flags.tabStop = 0;
  shapeValue.def = 5;
  shapeValue.inc = 0.01;
  shapeValue.maxinc = 0.1;
  shapeValue.SetStepSize(0.01);
  for (YPercentValue* v : {&customValue, &stepValue, &smoothValue}) SetPercentIncrements(*v);
  harmonicCountValue.def = 32;
  harmonicCountValue.inc = 1;
  harmonicCountValue.maxinc = 10;
  // The two graphs work directly on the generator's arrays of edited harmonics. The count is
  // passed by address, so a new HarmonicCount reaches both without linking them again.
  YHarmonicsGraph* rows[2] = {&harmonicsGraphs.Levels, &harmonicsGraphs.Phases};
  float* arrays[2] = {generator->EditedHarmonics.Magnitudes, generator->EditedHarmonics.Phases};
  for (int32_t i = 0; i < 2; ++i) {
    rows[i]->Values = arrays[i];
    rows[i]->Count = &generator->HarmonicCount;
    rows[i]->Minimum = 0;
    rows[i]->Maximum = 1;
    rows[i]->Default = 0;
  }
  // Building comes last because the controls it creates take the values and graphs set up above.
  Build();
}

YSignalGeneratorEditor::~YSignalGeneratorEditor() {
  // The menu and the four windows go first: the windows were built with references to the
  // generator and with this editor as owner. Those that were not opened are null, and deleting
  // null does nothing.
  DeleteShapeMenu();
  delete harmonicsWindow;
  delete stepSequencer;
  delete shapeEditor;
  delete advancedWindow;
  // The preset bar was given the address of presetTarget and a handler on this object, so it is
  // released while both still exist.
  presets.reset();
  // The bar editors and the view go with the children; they must not reach the graphs or
  // the generator on the way.
  for (YHarmonicsGraph* graph : {&harmonicsGraphs.Levels, &harmonicsGraphs.Phases}) {
    if (graph->Owner != nullptr) graph->Owner->RemoveGraph(graph);
    // Its painter is the editor's child and goes with it.
    graph->Owner = nullptr;
    graph->ChildPainter = nullptr;
  }
  if (view != nullptr) view->generator = nullptr;
  // The children are deleted here and not left to the base class, whose destructor runs after this
  // class's members are gone. By then the generator, the values and the masks that the children
  // point to would no longer exist.
  DeleteChildren();
}

void YSignalGeneratorEditor::Build() {
  // The masks are drawn before BuildNormalPage, which makes button captions from their addresses.
  for (int32_t i = 0; i < 4; ++i) DrawWaveMask(shapeMasks[i], i);
  YGeneratorPresetRequest request;
  request.owner = this;
  request.target = &presetTarget;
  request.section = Text("YSignalGenerator");
  request.loaded = YEventHandler::Make<YEventArgs>(this, &YSignalGeneratorEditor::OnGeneratorPresetLoaded);
  presets = MakeGeneratorPresetBar(request);

  auto* modes = new YSideLayout(this, YSideLayout::kLeft);
  modeShape = new YButton(this, Text("ModeShape"), TextCaption("Normal"));
  convertButton = new YButton(this, Text("ConvertToHarmonics"), IconCaption("down"),
                              YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorEditor::OnConvertToHarmonics));
  convertButton->layoutRatio.y = 0;
  modeHarmonics = new YButton(this, Text("ModeHarmonics"), TextCaption("Harmonics"));
  // The switched values become 0 for Normal and 1 for Harmonics and both buttons share
  // generator->Mode as their group variable. RefreshModeControls tests for these same two numbers.
  int32_t tag = 0;
  for (YButton* b : {modeShape, modeHarmonics}) {
    b->SetFont(1);
    b->buttonFlags |= YButton::kSwitchable;
    b->SetSwitchedValue(tag++);
    b->SetGroupVariable(&generator->Mode);
    b->changeEvent.AddHandler(this, &YSignalGeneratorEditor::OnModeButton);
  }
  for (YButton* b : {modeShape, convertButton, modeHarmonics}) modes->AddControl(b);
  modeShape->SetHelp(Text(
      "<name>Normal</name> button switches the generator into the normal mode, which lets you edit the shape of the "
      "oscillator. This is especially advantageous for low-frequency oscillators, where the shape matters even though "
      "it doesn't have any physical meaning."));
  convertButton->SetHelp(Text(
      "<name><img icon=downthick> Convert</name> button converts the current shape into harmonic-based "
      "representation. Please note that since the number of harmonics is limited, the result will not perfectly "
      "resemble the original shape."));
  modeHarmonics->SetHelp(Text(
      "<name>Harmonics</name> button switches the generator into the harmonics mode, which lets you edit the levels "
      "and phases of individual harmonics. This is especially advantageous for high-frequency oscillators, hence "
      "sound generators."));

  // Both pages occupy the same area, and RefreshModeControls decides which of them is visible.
  auto* pages = new YOverlayLayout(this);
  normalPage = BuildNormalPage();
  harmonicsPage = BuildHarmonicsPage();
  pages->AddControl(normalPage);
  pages->AddControl(harmonicsPage);

  // This has to follow the building of the pages: attaching the parameters needs the four knobs,
  // and the scale is assigned to the two graph editors.
  AttachOwnerParameters();
  RebuildHarmonicsScale();
  // Settings can also change from outside these controls, for instance through the sub-windows.
  // These events bring the knobs and the visible page back in line with the generator.
  for (YEvent<YEventArgs>* e : {&generator->MainParametersChanged, &generator->OperationsParametersChanged,
                                &generator->StepParametersChanged, &generator->HarmonicGeneratorParametersChanged,
                                &generator->HarmonicsParametersChanged}) {
    e->AddHandler(this, &YSignalGeneratorEditor::CallActualise);
  }
  for (YEnvelope* e : {&generator->CustomShape, &generator->Transform, &generator->AmplitudeTransform}) {
    e->Changed.AddHandler(this, &YSignalGeneratorEditor::OnEnvelopeChanged);
  }
  // Built in code, the parts measure themselves as described ones do; the pages, the view
  // and the bars fill what they are given instead of keeping their minimal aspect.
  SizeDialogFromContent(this);
  for (YControl* c : {static_cast<YControl*>(this), normalPage, harmonicsPage, static_cast<YControl*>(view),
                      static_cast<YControl*>(magnitudesEditor), static_cast<YControl*>(phasesEditor)}) {
    c->flags.layoutSaveRatioX = 0;
  }
  // Both pages exist by now, so this first call hides the one that Mode does not select.
  RefreshModeControls();
}

YKnob* YSignalGeneratorEditor::MakeKnob(YControl* parentControl, const char* controlName, const char* label, YValue* value,
                                        const char* helpText) {
  // The knobs made here share one change handler, and OnKnobChanged tells them apart by the
  // sender's address. A new knob therefore also needs an entry in the arrays there to have its
  // setting announced.
  auto* knob = new YKnob(parentControl, Text(controlName), value, false);
  knob->SetLabel(TextCaption(label));
  // Room for the label above the knob and the value below it.
  knob->minimalClientSize = {56, 72};
  knob->changeEvent.AddHandler(this, &YSignalGeneratorEditor::OnKnobChanged);
  knob->SetHelp(Text(helpText));
  return knob;
}

void YSignalGeneratorEditor::AddPageButtons(YControl* container, YLayout* layout) {
  // Both pages call this, so there are two pairs of these buttons, all served by the same two
  // handlers. The caller chooses the layout and so the side on which they appear.
  auto* presetsButton = new YButton(container, Text("Presets"), IconCaption("presets"),
                                    YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorEditor::OnPresetsButton));
  auto* randomize = new YButton(container, Text("Randomize"), IconCaption("randomize"),
                                YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorEditor::OnRandomizeButton));
  layout->AddControl(presetsButton);
  layout->AddControl(randomize);
}

// Labelled "Edit" with its icon under a depth knob.
YButton* YSignalGeneratorEditor::AddEditButton(YControl* container, const char* icon, const char* helpText,
                                               void (YSignalGeneratorEditor::*handler)(YControlPositionArgs*)) {
  // The button is returned so that the caller can also connect its manual export, which differs
  // from one button to the next.
  auto* bottom = new YSideLayout(container, YSideLayout::kBottom);
  auto* edit = new YButton(container, Text("edit"), TextIconCaption("Edit", icon),
                           YEventHandler::Make<YControlPositionArgs>(this, handler));
  edit->SetHelp(Text(helpText));
  bottom->AddControl(edit);
  return edit;
}

YControl* YSignalGeneratorEditor::BuildNormalPage() {
  auto* page = new YPanel(this, Text("ModeNormal"), false);
  page->SetHelp(GetGlobals().GetText(Text("F_SignalGenerator_Normal")));
  auto* top = new YSideLayout(page, YSideLayout::kTop);
  auto* trackers = new YPanel(page, Text("Trackers"), false);
  top->AddControl(trackers);
  auto* row = new YSideLayout(trackers, YSideLayout::kTop);

  auto* shape = new YPanel(trackers, Text("Shape"), false);
  row->AddControl(shape);
  shapeKnob = MakeKnob(shape, "Shape", "Shape", &shapeValue,
                       "<name>Shape</name> controls the main shape used by the signal generator. There are several "
                       "predefined shapes: exponential, triangle, sine power 8, sine power 4, sine square, sine, "
                       "harmonics, more harmonics, disharmonics, sine square root, sine 4 root, rectangle, rect-saw, "
                       "saw, noise and mess. You can choose any of them or interpolate between any 2 adjacent shapes "
                       "using this control.");
  // The same menu also opens on a right click in the shape view, connected further down.
  shapeKnob->doubleClickEvent.AddHandler(this, &YSignalGeneratorEditor::OnShapeMenu);
  auto* shapeButtons = new YSideLayout(shape, YSideLayout::kBottom);
  // The position in this list is also the index into shapeMasks, shapeButtonControls and
  // kButtonShapes, so the four must keep one order.
  static const char* const kButtonNames[4] = {"sin", "tri", "rect", "saw"};
  for (int32_t i = 0; i < 4; ++i) {
    YCaptionHandle icon;
    MakeBitmapCaption(icon, &shapeMasks[i], 1, 5);
    shapeButtonControls[i] = new YButton(shape, Text(kButtonNames[i]), icon,
                                   YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorEditor::OnShapeButton));
    shapeButtons->AddControl(shapeButtonControls[i]);
  }
  shape->SetClientControl(shapeKnob);

  auto* depths = new YPanel(trackers, YString(), false);
  depths->layoutRatio.x = 0;
  row->AddControl(depths);
  auto* column = new YSideLayout(depths, YSideLayout::kTop);
  auto* custom = new YPanel(depths, Text("Custom"), false);
  column->AddControl(custom);
  customKnob = MakeKnob(custom, "CustomShapeDepth", "Custom", &customValue,
                        "<name>Custom</name> controls the amount of the custom shape that is blended into the main "
                        "shape.");
  // The two handlers do different things with the same kind of window: a click toggles the one the
  // user works with, while the manual event builds a temporary one for its picture.
  ConnectManualExport(
      AddEditButton(custom, "graph", "<name><img icon=graph> Edit</name> button shows the custom shape editor.",
                    &YSignalGeneratorEditor::ToggleShapeEditor),
      &YSignalGeneratorEditor::ExportShapeEditor);
  custom->SetClientControl(customKnob);
  auto* step = new YPanel(depths, Text("Step"), false);
  column->AddControl(step);
  stepKnob = MakeKnob(step, "StepDepth", "Step", &stepValue,
                      "<name>Step</name> controls the amount of the step sequencer shape that is blended into the main "
                      "shape (which has already been blended with the custom shape).");
  ConnectManualExport(
      AddEditButton(step, "stepsequencer", "<name><img icon=analyse> Edit</name> button shows the step sequencer editor.",
                    &YSignalGeneratorEditor::ToggleStepSequencer),
      &YSignalGeneratorEditor::ExportStepSequencer);
  step->SetClientControl(stepKnob);
  smoothKnob = MakeKnob(depths, "Smooth", "Smooth", &smoothValue,
                        "<name>Smooth</name> controls the amount of smoothing. Many shapes, especially those produced "
                        "by the step sequencer, have rough jagged edges, which may be advantageous, but when used to "
                        "modulate certain parameters, the output may be clicking or causing other artifacts. "
                        "Smoothness helps it by smoothing the whole signal shape out and removing these rough edges.");
  column->AddControl(smoothKnob);
  auto* advanced = new YPanel(depths, Text("Advanced"), false);
  column->AddControl(advanced);
  auto* advancedButton = new YButton(advanced, Text("Advanced"), TextCaption("Advanced"),
                                     YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorEditor::ToggleAdvancedWindow));
  advancedButton->SetHelp(Text(
      "<name>Advanced</name> button displays an additional window with more advanced settings for post-processing the "
      "signal shape, such as harmonics or custom transformations."));
  ConnectManualExport(advancedButton, &YSignalGeneratorEditor::ExportAdvancedWindow);
  AddPageButtons(advanced, new YSideLayout(advanced, YSideLayout::kBottom));
  advanced->SetClientControl(advancedButton);

  view = new YSignalShapeView(page, Text("Viewer"), generator.get());
  view->minimalClientSize.y = 170;
  // The view edits the phase in place through this pointer, and OnViewChanged then applies and
  // announces it.
  view->target = &generator->EditedSettings.Phase;
  view->changeEvent.AddHandler(this, &YSignalGeneratorEditor::OnViewChanged);
  view->rightClickEvent.AddHandler(this, &YSignalGeneratorEditor::OnShapeMenu);
  // A rebuilt table changes nothing but the drawn curve, so this repaints the view alone and skips
  // the full refresh that the parameter events use.
  generator->TableChanged.AddUniqueHandler(this, &YSignalGeneratorEditor::RepaintView);
  page->SetClientControl(view);
  return page;
}

YControl* YSignalGeneratorEditor::BuildHarmonicsPage() {
  auto* page = new YPanel(this, Text("ModeHarmonics"), false);
  page->SetHelp(GetGlobals().GetText(Text("F_SignalGenerator_Harmonics")));
  auto* side = new YSideLayout(page, YSideLayout::kLeft);

  // The count is brought into range before the value button and the graphs use it, since the
  // graphs read that many entries from the generator's arrays.
  generator->HarmonicCount = std::clamp(generator->HarmonicCount, 1, YSignalGenerator::kHarmonics);
  auto* count = new YPanel(page, Text("HarmonicsCount"), false);
  count->layoutBorder.x = 8;
  new YGridLayout(count, 2);
  harmonicCountButton = new YValueButton(count, Text("Harmonics"), &harmonicCountValue, false);
  AddControlWithLabel(count, Text("Harmonics"), harmonicCountButton);
  harmonicCountButton->changeEvent.AddHandler(this, &YSignalGeneratorEditor::OnHarmonicsCount);
  side->AddControl(count);

  auto* spacer = new YControl(page, YString());
  spacer->controlType = kControlEmpty;
  spacer->minimalClientSize = {8, 8};
  spacer->layoutRatio = {0, 0};
  side->AddControl(spacer);
  auto* generatorButton = new YButton(page, Text("Generator"), TextCaption("Generator"),
                                      YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorEditor::ToggleHarmonicsGenerator));
  generatorButton->minimalClientSize.x = 32;
  generatorButton->SetHelp(Text(
      "<name>Generator</name> button shows a powerful harmonics generator, which can create unlimited number of "
      "various timbres and even analyze a sample and extract harmonics from it."));
  ConnectManualExport(generatorButton, &YSignalGeneratorEditor::ExportHarmonicsGenerator);
  side->AddControl(generatorButton);
  auto* random = new YButton(page, Text("Random"), IconCaption("randomize"),
                             YEventHandler::Make<YControlPositionArgs>(this, &YSignalGeneratorEditor::OnRandomHarmonics));
  random->SetHelp(Text(
      "<name><img icon=randomize> Randomize</name> button selects random parameters for the harmonics generator, so "
      "you can use it to get a random sound character instantly. Hold <control>Ctrl</control> to slightly modify "
      "existing generator settings instead of completely changing them."));
  side->AddControl(random);
  auto* buttons = new YPanel(page, YString(), false);
  buttons->layoutRatio.y = 0;
  AddPageButtons(buttons, new YSideLayout(buttons, YSideLayout::kTop));
  side->AddControl(buttons);

  auto* graphs = new YLinearLayout(page, YLinearLayout::kColumn);
  struct Row {
    const char* name;
    const char* label;
    YHarmonicsGraph* graph;
    YGraphEditor** editor;
    void (YSignalGeneratorEditor::*changed)(YBarIndexArgs*);
    const char* help;
  };
  // Each row ties a graph to the member that receives its editor and to its own bar handler. The
  // separate handlers are what lets a level change raise MagnitudeChanged and a phase change raise
  // PhaseChanged.
  const Row rows[2] = {
      {"Magnitudes", "Level", &harmonicsGraphs.Levels, &magnitudesEditor, &YSignalGeneratorEditor::OnMagnitudeBar,
       "<name>Magnitudes graph</name> contains the levels of the individual harmonics. The highlighted bars are "
       "octaves, thus the 1st, 2nd, 4th, 8th harmonic etc."},
      {"Phases", "Phase", &harmonicsGraphs.Phases, &phasesEditor, &YSignalGeneratorEditor::OnPhaseBar,
       "<name>Phases graph</name> contains the phases of the individual harmonics. The highlighted bars are octaves, "
       "thus the 1st, 2nd, 4th, 8th harmonic etc."},
  };
  for (const Row& r : rows) {
    auto* editor = new YGraphEditor(page, Text(r.name));
    editor->Options1 &= static_cast<uint8_t>(~(YGraphEditor::ShowZoomerX | YGraphEditor::ShowZoomerY));
    editor->controlType = kControlNoBackground;
    // The graphs are members of this class, not of the editor that shows them, which is why the
    // destructor removes them before the children are deleted.
    editor->AddGraph(r.graph, false);
    // The name gets a row of its own above the plot, clear of the axis labels.
    auto* title = new YStatic(editor, Text("GraphName"), TextCaption(r.label), false);
    (new YSideLayout(editor, YSideLayout::kTop))->AddControl(title);
    // Both plots share one scale object, so RebuildHarmonicsScale has to take it away from both
    // before refilling it.
    editor->XAxisScale = &harmonicsScale;
    editor->SetHelp(Text(r.help));
    r.graph->ChangeEvent.AddHandler(this, r.changed);
    graphs->AddControl(editor);
    *r.editor = editor;
  }
  return page;
}

void YSignalGeneratorEditor::AttachOwnerParameters() {
  // A generator without an owning modulator has no parameters to attach, and its knobs then work
  // on the edited settings alone.
  YModulatorShape* owner = generator->ParameterOwner;
  if (owner == nullptr) return;
  // The two arrays are paired by index: shapePosition goes with the shape knob, customMorph with
  // custom, stepSequencer with step and smoothness with smooth.
  YParameter* parameters[4] = {&owner->shapePosition, &owner->customMorph, &owner->stepSequencer, &owner->smoothness};
  YKnob* knobs[4] = {shapeKnob, customKnob, stepKnob, smoothKnob};
  for (int32_t i = 0; i < 4; ++i) {
    if (knobs[i] == nullptr) continue;
    YParameter::AttachControl(parameters[i], knobs[i]);
    // Attaching can put a different value behind the knob, so it is refreshed at once.
    knobs[i]->Actualise();
  }
}

// ---- the window's protocol ----

void YSignalGeneratorEditor::UpdateGeometry() {
  // Page visibility and the preset buttons are settled before the base class works out the
  // geometry, so that it lays out the page of the current mode.
  RefreshModeControls();
  if (presets != nullptr) presets->UpdateButtons();
  YControl::UpdateGeometry();
  Actualise();
}

void YSignalGeneratorEditor::Actualise() {
  // This brings the display up to date without committing settings or calling ExecuteOnChange
  // itself, which is what makes it suitable as a response to the generator's own events.
  Invalidate();
  for (YKnob* knob : {shapeKnob, customKnob, stepKnob, smoothKnob}) {
    if (knob != nullptr) knob->Actualise();
  }
  Invalidate();
  RefreshModeControls();
}

void YSignalGeneratorEditor::StoreHelpInfo(YXmlItem& item) const {
  YString info = help;
  if (!info.IsEmpty()) info.Append(GetGlobals().GetText(Text("F_SignalGenerator")));
  YVariant value;
  value.SetText(info);
  item.SetAttribute(YHashedName("info"), value);
}

void YSignalGeneratorEditor::PrepareForManual() {
  YControl::PrepareForManual();
  // The reset comes first, so that the three values below stand on top of the defaults. With
  // depths of 0.25 and smoothing at 0.5, the custom shape, the steps and the smoothing all take
  // part in the pictured signal.
  generator->ResetSettings(true);
  generator->EditedSettings.EnvelopeDepth = 0.25;
  generator->EditedSettings.StepDepth = 0.25;
  generator->EditedSettings.Smoothness = 0.5;
}

void YSignalGeneratorEditor::WriteManualSection(YManualWriter& writer) {
  if (harmonicsPage == nullptr) return;
  // Converting the current shape gives the harmonics page something to show, and the refresh
  // brings the controls in line with it before the picture is taken.
  generator->ConvertToHarmonics();
  Actualise();
  RefreshModeControls();
  // The Normal page comes back also when the export throws.
  struct NormalAgain {
    YSignalGeneratorEditor* editor;
    ~NormalAgain() {
      // The mode is set to 0 whatever it was before the export, so the rest of the manual
      // continues from the Normal page.
      editor->generator->Mode = 0;
      editor->Actualise();
      editor->RefreshModeControls();
    }
  } normalAgain{this};
  WriteManualSubWindow(harmonicsPage, writer, Text("#"), 1, false);
}

bool YSignalGeneratorEditor::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  // A top-level editor that does not save the state of its sub-controls keeps just what the base
  // class stored. LoadWindowState makes the same test, so both directions agree on whether the
  // element exists.
  if (IsWindow() && !flags.saveSubControlState) return true;
  // The current preset is copied into the generator first because it travels with the generator's
  // data. Loading takes it back from CurrentPreset and gives it to the preset bar.
  if (presets != nullptr) generator->CurrentPreset = presets->GetCurrentPreset();
  YXmlItem* value = state.GetOrAddSubItem(Text("value"));
  YArchive archive{YArchive::Storing, value};
  generator->Store(archive);
  return true;
}

void YSignalGeneratorEditor::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  if (IsWindow() && !flags.saveSubControlState) return;
  // A state without the element loads the defaults from an empty one.
  YXmlItem empty;
  const YXmlItem* found = state.FindSubItem(Text("value"));
  // Store works in both directions, and the archive's mode decides: Storing when saving, 0 here
  // for reading. The cast is needed because the archive takes a pointer to a non-const item.
  YArchive archive{0, const_cast<YXmlItem*>(found != nullptr ? found : &empty)};
  generator->Store(archive);
  // What was read is in the edited settings, so it is committed and then turned into a new table.
  // The preset bar, the axis and the controls follow, since they show values that the load has
  // just replaced.
  generator->CommitSettings();
  generator->UpdateTable();
  if (presets != nullptr) presets->SetCurrentPreset(generator->CurrentPreset);
  RebuildHarmonicsScale();
  Actualise();
}

// ---- edits ----

void YSignalGeneratorEditor::HandToOwner(bool harmonics) {
  // The flags are set before the event is posted and also when nobody listens to it, so an owner
  // that polls them still finds the change. HarmonicsPending tells whether the harmonics were
  // changed along with the settings.
  generator->UpdatePending.store(1, std::memory_order_relaxed);
  generator->HarmonicsPending.store(harmonics ? 1 : 0, std::memory_order_relaxed);
  if (generator->SettingsChanged.GetHandlerCount() == 0) return;
  YEventArgs args;
  args.sender = generator.get();
  // The event goes through the global queue and is not executed here, so its handlers do not run
  // inside the control's own change handler.
  generator->SettingsChanged.PostIfNonePending(&GlobalEventQueue, &args);
}

void YSignalGeneratorEditor::CommitOrHandOver() {
  // Both conditions are needed: the generator must have an owner and be assignable. In that case
  // the edit is left to the owner, and otherwise it is committed here and the table rebuilt from
  // it.
  if (generator->ParameterOwner != nullptr && generator->Assignable) {
    HandToOwner(false);
    return;
  }
  generator->CommitSettings();
  generator->UpdateTable();
}

void YSignalGeneratorEditor::ApplyEdit(YEventArgs*) {
  // This is the common end of an edit, used by the knobs, the view, the shape menu and the
  // changeEvent of the sub-windows. The edited settings must already hold the new value when it is
  // called.
  CommitOrHandOver();
  Invalidate();
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::OnKnobChanged(YEventArgs* args) {
  // The edit is applied before the setting is announced, so handlers of SettingChanged find it
  // already committed or handed over. If the step knob is the sender, index 2 matches and
  // kSettingStepDepth is raised.
  ApplyEdit(args);
  const YKnob* knobs[4] = {shapeKnob, customKnob, stepKnob, smoothKnob};
  for (int32_t i = 0; i < 4; ++i) {
    if (args != nullptr && args->sender == knobs[i]) generator->SettingChanged[kSettingOfKnob[i]].ExecuteImmediately(args);
  }
}

void YSignalGeneratorEditor::OnViewChanged(YEventArgs* args) {
  ApplyEdit(args);
  generator->SettingChanged[kSettingPhase].ExecuteImmediately(args);
}

void YSignalGeneratorEditor::RepaintView(YEventArgs*) {
  if (view != nullptr) view->Invalidate();
}

void YSignalGeneratorEditor::OnGeneratorPresetLoaded(YEventArgs*) {
  // A preset can bring another harmonic count, so the axis labels are rebuilt before the new
  // layout.
  RebuildHarmonicsScale();
  Relayout();
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::CallActualise(YEventArgs*) { Actualise(); }

void YSignalGeneratorEditor::OnEnvelopeChanged(YEnvelopeChangeArgs*) { Actualise(); }

void YSignalGeneratorEditor::RefreshModeControls() {
  // Each page is compared with its own number, so a Mode other than 0 or 1 would hide both.
  // Conversion is offered just in Normal mode, because it starts from the shape.
  const bool normal = generator->Mode == 0;
  for (YButton* b : {modeShape, modeHarmonics}) {
    // The buttons take their pressed look from generator->Mode, which can change without a click
    // on them, so they need a repaint.
    if (b != nullptr) b->Invalidate();
  }
  if (normalPage != nullptr) normalPage->SetVisible(normal);
  if (harmonicsPage != nullptr) harmonicsPage->SetVisible(generator->Mode == 1);
  if (convertButton != nullptr) convertButton->SetEnabled(normal);
}

void YSignalGeneratorEditor::OnModeButton(YEventArgs* args) {
  auto* button = args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
  // The sender is compared with the two known buttons before it is cast to YButton, which makes
  // the cast below valid.
  if (button != modeShape && button != modeHarmonics) return;
  // The value is 0 or 1, as numbered in Build. The settings are committed and the table rebuilt
  // before the pages change over and listeners are told.
  generator->Mode = static_cast<YButton*>(button)->switchedValue;
  generator->CommitSettings();
  generator->UpdateTable();
  RefreshModeControls();
  Relayout();
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::OnConvertToHarmonics(YControlPositionArgs*) {
  generator->ConvertToHarmonics();
  // The axis labels come from HarmonicCount, so they are refreshed in case the conversion has
  // changed it.
  RebuildHarmonicsScale();
  RefreshModeControls();
  Relayout();
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::OnShapeButton(YControlPositionArgs* args) {
  // The clicked button is found by address, and its position selects the shape. Another sender, or
  // null arguments, leaves the index at -1 and nothing changes.
  int32_t index = -1;
  for (int32_t i = 0; i < 4; ++i) {
    if (args != nullptr && args->sender == shapeButtonControls[i]) index = i;
  }
  if (index < 0) return;
  generator->EditedSettings.Shape = kButtonShapes[index];
  // Without an owner the shape is committed here. With one, the edited value is left as it is and
  // the SettingChanged event below carries the change onwards.
  if (generator->ParameterOwner == nullptr) {
    generator->CommitSettings();
    generator->UpdateTable();
  }
  Invalidate();
  if (shapeKnob != nullptr) shapeKnob->Actualise();
  YEventArgs shapeArgs;
  // The clicked button is passed on as the sender, so a handler can tell this source from the
  // knob, which sends itself.
  shapeArgs.sender = args->sender;
  generator->SettingChanged[kSettingShape].ExecuteImmediately(&shapeArgs);
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::RebuildHarmonicsScale() {
  // The scale is detached from both plots while its items are cleared and refilled, and attached
  // again once it is complete. The null tests allow for plots that have not been built.
  for (YGraphEditor* e : {magnitudesEditor, phasesEditor}) {
    if (e != nullptr) e->XAxisScale = nullptr;
  }
  harmonicsScale.Rebuild(generator->HarmonicCount);
  for (YGraphEditor* e : {magnitudesEditor, phasesEditor}) {
    if (e != nullptr) e->XAxisScale = &harmonicsScale;
  }
  Invalidate();
}

void YSignalGeneratorEditor::OnHarmonicsCount(YEventArgs*) {
  // The value button has already written the new count into the generator. The table is rebuilt
  // from it first, then the axis, and both plots are redrawn with the new number of bars.
  generator->CommitSettings();
  generator->UpdateTable();
  RebuildHarmonicsScale();
  for (YGraphEditor* e : {magnitudesEditor, phasesEditor}) {
    if (e != nullptr) e->Invalidate();
  }
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::OnHarmonicsGraph(YBarIndexArgs*) {
  // This is the shared part of the two bar handlers below. The graph has already changed the
  // edited array in place, so committing and rebuilding the table is enough to apply it.
  generator->CommitSettings();
  generator->UpdateTable();
  Invalidate();
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::OnMagnitudeBar(YBarIndexArgs* args) {
  OnHarmonicsGraph(args);
  // The event follows the commit and passes on the graph's own arguments, so a listener learns
  // which bar changed. Null arguments still apply the edit but announce nothing.
  if (args != nullptr) generator->MagnitudeChanged.ExecuteImmediately(args);
}

void YSignalGeneratorEditor::OnPhaseBar(YBarIndexArgs* args) {
  OnHarmonicsGraph(args);
  if (args != nullptr) generator->PhaseChanged.ExecuteImmediately(args);
}

void YSignalGeneratorEditor::OnRandomHarmonics(YControlPositionArgs*) {
  // Holding Ctrl passes 0.1 as the amount of randomisation in place of the full 1.0.
  const double amount = (GetModifierKeys() & YControlEvent::kControl) != 0 ? 0.1 : 1.0;
  generator->RandomizeHarmonicGenerator(amount);
  // The random step changes the harmonic generator's parameters, and this turns them into edited
  // harmonics. Both must be done before the commit, and the true given to HandToOwner then marks
  // the harmonics as changed.
  generator->GenerateHarmonics(generator->EditedHarmonics);
  generator->CommitSettings();
  HandToOwner(true);
  Invalidate();
  ExecuteOnChange(this);
}

void YSignalGeneratorEditor::OnPresetsButton(YControlPositionArgs*) {
  if (presets != nullptr) presets->OpenPresets(this);
}

void YSignalGeneratorEditor::OnRandomizeButton(YControlPositionArgs*) {
  if (presets != nullptr) presets->MixRandom(this);
}

// ---- the sub-windows ----

namespace {

// A window with no width or no height counts as not shown, so the toggles below do not ask it for
// its native visibility.
bool HasStoredSize(const YControl* window) { return window->size.x > 0 && window->size.y > 0; }

// The cast is unchecked, so the argument has to be a YWindowControl even though the parameter is a
// plain YControl.
void ShowSubWindow(YControl* window) { ycontrolwindow::ShowWindow(static_cast<YWindowControl*>(window)); }

void HideSubWindow(YControl* window) { ycontrolwindow::HideWindow(static_cast<YWindowControl*>(window)); }

}  // namespace

// The window is built on the first click and afterwards just hidden and shown, so what it holds
// survives between openings. It stays alive until the editor's destructor deletes it.
template <typename W>
void YSignalGeneratorEditor::ToggleKeptWindow(W*& targetWindow) {
  if (targetWindow != nullptr) {
    if (HasStoredSize(targetWindow) && targetWindow->IsNativeVisible()) {
      HideSubWindow(targetWindow);
    } else {
      ShowSubWindow(targetWindow);
    }
    return;
  }
  targetWindow = new W(*generator, this);
  // Connected once, at creation. An edit in the window thus passes through ApplyEdit like one made
  // with a knob, and repeated showing adds no second handler.
  targetWindow->changeEvent.AddHandler(this, &YSignalGeneratorEditor::ApplyEdit);
  ShowSubWindow(targetWindow);
}

// Unlike a kept window, this one is destroyed on closing and built anew on opening. If it exists
// but is hidden, a single click deletes it and opens a new one, while a click on a visible one
// just closes it.
template <typename W>
void YSignalGeneratorEditor::ToggleFreshWindow(W*& targetWindow) {
  if (targetWindow != nullptr) {
    // Visibility has to be read before HideSubWindow, since afterwards the window would look
    // closed in both cases and a new one would open each time.
    const bool close = HasStoredSize(targetWindow) && targetWindow->IsNativeVisible();
    HideSubWindow(targetWindow);
    delete targetWindow;
    targetWindow = nullptr;
    if (close) return;
  }
  targetWindow = new W(this, *generator);
  targetWindow->changeEvent.AddHandler(this, &YSignalGeneratorEditor::ApplyEdit);
  ShowSubWindow(targetWindow);
}

void YSignalGeneratorEditor::ConnectManualExport(YButton* button,
                                                 void (YSignalGeneratorEditor::*handler)(YEventArgs*)) {
  // In manual mode 2 the exports are not connected. ExportTemporaryWindow repeats the test,
  // because the mode can change after the buttons were built.
  if (button != nullptr && ManualMode != 2) button->manualEvent.AddHandler(this, handler);
}

namespace {

// The window is shown for its picture, written inside the walk that reached its button, then
// hidden and destroyed, whatever the export does.
template <typename Make>
void ExportTemporaryWindow(YEventArgs* args, Make make) {
  // The manual event carries the writer in args->data. Without it there is nothing to write to, so
  // no window is made.
  if (args == nullptr || args->data == nullptr || ManualMode == 2) return;
  std::unique_ptr<YControl> owned(make());
  YControl* window = owned.get();
  ShowSubWindow(window);
  // Locals are destroyed in reverse order, so the window is hidden by this guard first and then
  // deleted by the pointer declared above it. This also holds when the export throws.
  struct Hide {
    YControl* window;
    ~Hide() { HideSubWindow(window); }
  } hide{window};
  // The data pointer is untyped and is taken to be a YManualWriter, so whoever raises manualEvent
  // must pass one.
  WriteManualSubWindow(window, *static_cast<YManualWriter*>(args->data), YString(), -1, false);
}

}  // namespace

void YSignalGeneratorEditor::ExportAdvancedWindow(YEventArgs* args) {
  // A separate window is made for the picture, so one the user already has open in advancedWindow
  // is neither shown, hidden nor deleted.
  ExportTemporaryWindow(args, [this] { return new YSignalGeneratorAdvancedWindow(*generator, this); });
}

void YSignalGeneratorEditor::ExportHarmonicsGenerator(YEventArgs* args) {
  ExportTemporaryWindow(args, [this] { return new YHarmonicsGeneratorWindow(*generator, this); });
}

void YSignalGeneratorEditor::ExportShapeEditor(YEventArgs* args) {
  ExportTemporaryWindow(args, [this] { return new YSignalShapeEditor(this, *generator); });
}

void YSignalGeneratorEditor::ExportStepSequencer(YEventArgs* args) {
  ExportTemporaryWindow(args, [this] { return new YGeneratorStepSequencerWindow(this, *generator); });
}

void YSignalGeneratorEditor::ToggleAdvancedWindow(YControlPositionArgs*) { ToggleKeptWindow(advancedWindow); }

void YSignalGeneratorEditor::ToggleHarmonicsGenerator(YControlPositionArgs*) { ToggleKeptWindow(harmonicsWindow); }

void YSignalGeneratorEditor::ToggleShapeEditor(YControlPositionArgs*) { ToggleFreshWindow(shapeEditor); }

void YSignalGeneratorEditor::ToggleStepSequencer(YControlPositionArgs*) { ToggleFreshWindow(stepSequencer); }

// ---- the shape menu ----

const YBitmap& YSignalGeneratorEditor::GetShapePicture(int32_t i) {
  // The pictures are painted on first use and kept in the editor, so opening the menu again reuses
  // them.
  if (!shapePictureMade[i]) {
    // Setting the lowest bit makes both sizes odd, which gives the picture a middle row and
    // column: a scaled 60 x 40 becomes 61 x 41, while 61 stays 61.
    PaintShapePicture(shapePictures[i], i, ScaleX(60) | 1, ScaleY(40) | 1, GetStyleColor(1));
    shapePictureMade[i] = true;
  }
  return shapePictures[i];
}

void YSignalGeneratorEditor::DeleteShapeMenu() {
  delete shapeMenu;
  // Clearing the pointer makes a second call harmless. Both the destructor and the next opening of
  // the menu come through here.
  shapeMenu = nullptr;
}

void YSignalGeneratorEditor::OnShapeMenu(YControlPositionArgs*) {
  // With Ctrl held the click resets the phase to 0 and opens no menu. The phase is announced first
  // and then applied.
  if ((GetModifierKeys() & YControlEvent::kControl) != 0) {
    generator->EditedSettings.Phase = 0;
    YEventArgs args;
    args.sender = this;
    generator->SettingChanged[kSettingPhase].ExecuteImmediately(&args);
    ApplyEdit();
    return;
  }
  // The menu is shown without waiting for a choice, so it must outlive this call. It is therefore
  // kept in a member, and the previous one is deleted when the next is opened.
  DeleteShapeMenu();
  shapeMenu = new YPopupMenu(dynamic_cast<YWindowControl*>(window), Text("SignalTypeMenu"));
  shapeMenu->GetList()->columnCount = 4;
  // The loop index serves as picture number, name index and item value at once, so choosing the
  // item with value 7 makes SelectShape set the shape to 7.0.
  for (int32_t i = 0; i < kShapeCount; ++i) {
    YCaptionHandle shownCaption = MakeTextBitmapCaption(Text(shapecatalogue::GetShapeName(i)),
                                                        const_cast<YBitmap*>(&GetShapePicture(i)), YCaption::kIconAbove);
    shownCaption.Edit().SetBorders(8, 8);
    YMenuItem* item = shapeMenu->AddItem(new YMenuItem(shownCaption, i));
    item->chosenEvent.AddHandler(this, &YSignalGeneratorEditor::OnShapeMenuSelect);
  }
  shapeMenu->ShowMenuModeless();
}

YCaptionHandle YSignalGeneratorEditor::MakeTextBitmapCaption(const YString& text, YBitmap* bitmap, int32_t placement) {
  YCaptionHandle handle(text, 25);
  YCaption& caption = handle.Edit();
  caption.SetIconBitmap(bitmap);
  caption.iconPosition = placement;
  return handle;
}

void YSignalGeneratorEditor::OnShapeMenuSelect(YEventArgs* args) {
  const auto* item = args != nullptr ? static_cast<const YMenuItem*>(args->sender) : nullptr;
  // The chosen menu item is itself the sender, and its value is the shape's number.
  if (item != nullptr) SelectShape(item->value);
}

void YSignalGeneratorEditor::SelectShape(int64_t value) {
  // The menu sends indices from 0 to kShapeCount - 1. A value outside 0 to 99 is dropped before
  // anything has been changed.
  if (value < 0 || value > 99) return;
  const double shape = static_cast<double>(value);
  // The flag is raised even when the same shape is chosen again, whereas Set is called just for a
  // different number.
  shapeValue.changed = 1;
  if (shapeValue.Get() != shape) shapeValue.Set(shape);
  if (shapeKnob != nullptr) shapeKnob->Actualise();
  generator->EditedSettings.Shape = shape;
  YEventArgs args;
  args.sender = this;
  // Listeners are told after the edited settings hold the new shape, and ApplyEdit then commits it
  // or hands it to the owner.
  generator->SettingChanged[kSettingShape].ExecuteImmediately(&args);
  ApplyEdit();
}

// ---- the GUI type ----

void RegisterSignalGeneratorEditorCreator(YGuiTypeRegistry& registry) {
  // This makes the editor available to GUI descriptions under the given type name. The constructor
  // builds the complete editor first and LoadDescription runs afterwards, so attributes of the
  // element are applied to finished controls.
  registry.InsertCreator(MakeControlCreator("signalgeneratoreditor",
                                            [](YControl* parent, const YString& name, const YXmlItem& element) -> YControl* {
                                              auto* editor = new YSignalGeneratorEditor(parent, name);
                                              editor->LoadDescription(element);
                                              return editor;
                                            }),
                         false);
}
