/*
 * Builds the popup menu for an envelope graph and applies its commands to the points it was opened
 * for. The graph reaches it through an installed runner, which creates the menu on the stack,
 * shows it and lets it go when it closes. Inserting and clearing close the menu with a result that
 * is carried out afterwards, while the other commands act at once through handlers. The target
 * list holds plain pointers into the envelope, so steps that may replace or reorder points collect
 * it again. Hooks for presets and file choosing are optional, and icons for the curve types are
 * drawn here.
 */
#include "gui/graph/yenvelopegraphmenu.h"

#include <cmath>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yglobals.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yselector.h"
#include "gui/controls/ystatic.h"
#include "gui/graph/yenvelopecsv.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/layout/ysidelayout.h"
#include "gui/raster/ylines.h"
#include "gui/window/ymessagebox.h"
#include "plugin/yiconnames.h"

namespace {

constexpr int32_t kButtonFont = 4;
constexpr int32_t kCaptionFont = 24;

// Runs a handler's body: a YException ends it quietly, anything else is reported under the
// handler's name.
template <typename Body>
void Guarded(const char* operation, Body&& body) {
  // The body returns nothing, so it is wrapped to yield 0, the same value that stands for a
  // failure; callers cannot tell the two apart.
  GuardedCall<int>(
      operation, 0,
      [&]() {
        body();
        return 0;
      },
      [](const YException&) { return 0; });
}

YCaptionHandle TextCaption(const YString& text) {
  YCaptionHandle caption(text, YCaptionHandle::kValueFlags);
  caption.Edit().fontId = kCaptionFont;
  return caption;
}

// The pattern is rich text markup with {0} for the title and {1} for the text.
YCaptionHandle RichCaption(const char* pattern, const YString& title, const YString& text) {
  YCaptionHandle caption;
  caption.Edit().SetRichTextMarkup(YFormatter(YString::ConstructFromAscii(pattern)).Arg(title).Arg(text).GetText());
  return caption;
}

YButton* AddButton(YControl* parent, YSideLayout* row, const char* name, const char* caption, const char* help,
                   const YEventHandler& handler) {
  auto* button = new YButton(parent, YString::ConstructFromAscii(name),
                             TextCaption(YString::ConstructFromAscii(caption)), handler);
  button->SetHelp(YString::ConstructFromAscii(help));
  row->AddControl(button);
  return button;
}

YCheckBox* AddRichCheckBox(YControl* parent, YSideLayout* row, const char* name, const char* title,
                           const char* description, bool checked) {
  auto* box = new YCheckBox(parent, YString::ConstructFromAscii(name), YString::ConstructFromAscii(title),
                            YString::ConstructFromAscii(description), YBoundBool::Value(checked ? 1 : 0));
  row->AddControl(box);
  return box;
}

YButton* AddRichButton(YControl* parent, YSideLayout* row, const char* name, const char* title,
                       const char* description, const YEventHandler& handler) {
  auto* button = new YButton(parent, YString::ConstructFromAscii(name),
                             RichCaption("<p><b>{0}</b><p>{1}", YString::ConstructFromAscii(title),
                                         YString::ConstructFromAscii(description)),
                             handler);
  row->AddControl(button);
  return button;
}

// The toggle joins the panel as a part, not through a layout row as the buttons and boxes do.
YCaptionButton* AddToggle(YControl* panel, const char* name, const char* caption, const char* help, bool on) {
  auto* toggle = new YCaptionButton(YString::ConstructFromAscii(name), TextCaption(YString::ConstructFromAscii(caption)),
                                    true, nullptr, on);
  toggle->helpText = YString::ConstructFromAscii(help);
  panel->AddPart(toggle);
  return toggle;
}

// Args names the event argument type of the method, which the compiler cannot deduce from the
// call.
template <typename Args, typename M>
YEventHandler Handler(YEnvelopeGraphMenu* menu, M method) {
  return YEventHandler::Make<Args>(menu, method);
}

// Draws from the pen to the new place and moves the pen there. A step with no length is skipped
// and leaves the pen where it was.
void LineTo(YAlphaMask& mask, YPointF& pen, double x, double y) {
  if (std::fabs(x - pen.x) < 1e-10 && std::fabs(y - pen.y) < 1e-10) return;
  YPointF to{x, y};
  DrawLineF(mask, pen, to, 255);
  pen = to;
}

// Always counts up from the next lower whole number, so -0.25 gives 0.75.
double Frac(double v) { return v - std::floor(v); }

// Computes 1 - (1 - t^e1)^e2, which runs from 0 at t = 0 to 1 at t = 1 for positive exponents.
// With t = 0.6, e1 = 2 and e2 = 0.5 it gives 1 - sqrt(0.64) = 0.2. The max keeps a rounding error
// from feeding a negative base to pow, which would yield NaN.
double Power(double t, double e1, double e2) { return 1.0 - std::pow(std::max(0.0, 1.0 - std::pow(t, e1)), e2); }

// The shape value of a curve type at step j (t = j / 42).
double ShapeOf(int32_t type, int32_t j) {
  const double t = j / 42.0;
  switch (type) {
    case kCurveMode1:
      return t * t;
    case kCurveMode2:
      return t * t * t * t;
    case kCurveMode3:
      return Power(t, 14.879731724872837, 0.06720551273974976);
    case kCurveFree1: {
      // s goes from 0 to 1 and rises steeply near the end; the second line still ends at 1.2 - 0.2
      // = 1.
      const double s = 1.0 - std::sqrt(1.0 - t);
      return 1.2 * s - 0.2 * s * s;
    }
    case kCurveDouble1: {
      // Both halves run from 0 to 1, and q is p turned by half a circle: q(u) = 1 - p(1 - u).
      // Scaled by one half each, they meet at 0.5 in the middle without a jump.
      const auto p = [](double u) { return 0.9 * u * u * u * u + 0.09999999999999998 * u; };
      const auto q = [](double u) { return -0.9 * u * u * u * u + 3.6 * u * u * u - 5.4 * u * u + 3.7 * u; };
      return t < 0.5 ? 0.5 * p(2 * t) : 0.5 + 0.5 * q(2 * t - 1);
    }
    case kCurveDouble2:
      // Each half is remapped to its own 0 to 1 range, so the two power curves meet at 0.5.
      return t < 0.5 ? 0.5 * Power(2 * t, 6.578813478960581, 0.15200309344505006)
                     : 0.5 + 0.5 * Power(2 * t - 1, 0.30102999566398114, 3.321928094887363);
    case kCurveSmooth1:
    case kCurveSmooth2:
      // The two smooth types share one picture. The cubic rises all the way and reaches 3 - 4 + 2
      // = 1 at the end; halfway it is at 0.375.
      return 3 * t * t * t - 4 * t * t + 2 * t;
    case 10:
      // The factor is 1/14, which makes three rising ramps over the 42 steps.
      return Frac(j * 0.07142857142857142);
    case 11:
      // A triangle wave with a period of 16.8 steps, so 2.5 periods fit and the picture ends at
      // the top. At step 21 the phase is 0.25 and the value 0.5.
      return 1.0 - std::fabs(2.0 * Frac(j * 0.05952380952380952) - 1.0);
    default:
      // The shift by a quarter turn starts the wave at 0. The 42 steps cover 5 pi, or 2.5 periods,
      // so it ends at 1.
      return 0.5 + 0.5 * std::sin(j * 0.3739991254273563 - M_PI / 2);
  }
}

}  // namespace

// Draws a type's curve into a 48 by 48 mask, with a margin of three pixels. Shape value 0 is at y
// = 45 and 1 at y = 3, because rows grow downwards.
void DrawCurveTypeIcon(YAlphaMask& mask, int32_t type) {
  mask.SetSize({48, 48});
  mask.Fill(0);
  YPointF pen{3, 45};
  // Stairs and pulses are drawn from fixed corners, since sampling by whole steps would slant
  // their upright edges.
  if (type == kCurveStairs) {
    static const double kStairs[][2] = {{13.5, 45}, {13.5, 31.14}, {24, 31.14}, {24, 17.28},
                                        {34.5, 17.28}, {34.5, 3},  {45, 3}};
    for (const auto& p : kStairs) LineTo(mask, pen, p[0], p[1]);
    return;
  }
  if (type == kCurvePulses) {
    static const double kPulses[][2] = {{3, 3},   {13.5, 3},  {13.5, 45}, {24, 45}, {24, 3},
                                        {34.5, 3}, {34.5, 45}, {45, 45},   {45, 3}};
    for (const auto& p : kPulses) LineTo(mask, pen, p[0], p[1]);
    return;
  }
  // Step 0 is where the pen already stands. The loop ends at x = 44, one short of the right edge.
  for (int32_t j = 1; j <= 41; ++j) LineTo(mask, pen, j + 3, 45 - 42 * ShapeOf(type, j));
  const bool middleDot = type == kCurveMode1 || type == kCurveMode2 || type == kCurveMode3 ||
                         type == kCurveDouble1 || type == kCurveDouble2;
  // Step 21 is the middle of the curve and falls on x = 24, so the dot sits on the line. For a
  // squared curve the value there is 0.25 and the row 34.
  if (middleDot) mask.FillCircle(24, static_cast<int32_t>(45 - 42 * ShapeOf(type, 21)), 2, 255);
  if (type == kCurveFree1) mask.FillCircle(45, 37, 2, 255);
  // This shape rises almost entirely in its last step: at step 41 it is still near 0.08. Without
  // this stroke the icon would look like a nearly flat line.
  if (type == kCurveMode3) LineTo(mask, pen, 45, 3);
}

// Returns a reference so that the maker can be installed by assignment. It is null until then, and
// Build leaves out the presets section.
YEnvelopeGraphMenu::PresetsMaker& YEnvelopeGraphMenu::InstalledPresetsMaker() {
  static PresetsMaker maker = nullptr;
  return maker;
}

// Works like the presets hook; while it is null, the CSV commands show an error box instead of
// asking for a file.
YEnvelopeGraphMenu::CsvFileChooser& YEnvelopeGraphMenu::InstalledCsvFileChooser() {
  static CsvFileChooser chooser = nullptr;
  return chooser;
}

// Call this before a menu is wanted. The menu object lives inside the runner's call, so nothing
// may keep a pointer to it or to its widgets once ExecuteMenu has returned.
void YEnvelopeGraphMenu::InstallAsGraphMenu() {
  YEnvelopeGraph::MenuRunner() = [](YGraphEditor& editor, YEnvelopeGraph& envelopeGraph,
                                    YPoint position, YArray<YEnvelopePoint*>& points,
                                    bool insertingAllowed) {
    YEnvelopeGraphMenu menu(&editor, envelopeGraph, position, points, insertingAllowed);
    menu.ExecuteMenu();
  };
}

// Takes the envelope from the graph, and the parent window from the owner if that is a window
// control; otherwise the popup has no parent. The position is kept for a later insertion.
YEnvelopeGraphMenu::YEnvelopeGraphMenu(YGraphEditor* ownerControl, YEnvelopeGraph& envelopeGraph,
                                       YPoint mousePosition, const YEnvelopePointRefs& points, bool insertAllowed)
    : YPopupWindow(ownerControl != nullptr ? dynamic_cast<YWindowControl*>(ownerControl->window) : nullptr,
                   YString("EnvelopeMenu")),
      owner(ownerControl),
      envelope(envelopeGraph.envelope),
      graph(&envelopeGraph),
      mouse(mousePosition) {
  // The pointers are copied into a list of the menu's own, so collecting them again later does not
  // change the caller's array.
  for (YEnvelopePoint* point : points) targets.Add(point);
  // A YException ends the building early and leaves a menu with the widgets made so far. The
  // handlers therefore test their boxes and buttons for null.
  Guarded("YEnvelopeGraphMenu::YEnvelopeGraphMenu", [&]() { Build(insertAllowed); });
}

// The presets were given this menu as owner and a handler that calls into it, so they are released
// while the menu's other members still exist.
YEnvelopeGraphMenu::~YEnvelopeGraphMenu() { presets.reset(); }

// Creates the widgets from top to bottom; what appears depends on the hooks, the envelope and the
// number of targets. Start values are set before the handlers are attached, so filling in the menu
// does not edit the points.
void YEnvelopeGraphMenu::Build(bool insertAllowed) {
  if (owner != nullptr) SetStyleFrom(owner);
  SetHelp(YString(
      "<name>Envelope graph menu</name> provides additional features which are used to edit the graph. Open the "
      "menu using right mouse button in the graph. Please note that if you select some points in the graph, or "
      "click on a point for example, the menu will be different and will cover only those features related to "
      "the selected set of points."));
  // This section is made before the boxes below, so OnGlobalChange has to cope with boxes that are
  // still null.
  if (PresetsMaker make = InstalledPresetsMaker()) {
    YEnvelopePresetRequest request;
    request.owner = this;
    request.graph = graph;
    request.randomButton = true;
    request.clipboard = true;
    // The boxes win over the flags the preset brought.
    request.presetArrived = YEventHandler::Make<YEventArgs>(this, &YEnvelopeGraphMenu::OnGlobalChange);
    presets = make(request);
  }

  const int32_t n = targets.GetCount();
  for (YEnvelopePoint* point : targets) {
    if (point->Has(YEnvelopePoint::Locked)) ++lockedCount;
  }
  const int32_t total = envelope != nullptr ? envelope->GetPointCount() : 0;
  // The test for all points comes first, so the single point of a one-point envelope gets that
  // title and not the singular one.
  if (n == total) {
    SetCaption(YString("Properties of all points"), 2);
  } else if (n == 1) {
    SetCaption(YString("Point properties"), 2);
  } else {
    SetCaption(YFormatter(YString("Properties of {0} points")).ArgInt(n).GetText(), 2);
  }
  AddCloseButton(this);
  // Without an envelope the menu ends here with its title and close button. The handlers attached
  // below thus have an envelope to work on, and several of them use it untested.
  if (envelope == nullptr) return;

  auto* row1 = new YSideLayout(this, YSideLayout::kTop);
  drawingModeBox = AddRichCheckBox(this, row1, "DrawingMode", "Drawing mode",
                                   "Drawing mode hides smoothing and curvatures and lets you draw the shape.",
                                   envelope->DrawingMode);
  lockedBox = AddRichCheckBox(this, row1, "Locked", "Locked", "Locked points cannot be moved or changed.",
                              lockedCount == n);
  drawingModeBox->changeEvent.AddHandler(this, &YEnvelopeGraphMenu::OnGlobalChange);
  lockedBox->changeEvent.AddHandler(this, &YEnvelopeGraphMenu::OnLockChange);

  auto* row2 = new YSideLayout(this, YSideLayout::kTop);
  const char* snapText = "In snap to grid mode most operations are moved to the nearest grid.";
  snapXBox = AddRichCheckBox(this, row2, "SnaptogridX", "Snap to grid X", snapText, envelope->SnapToGridX);
  snapXBox->SetHelp(YString(
      "<name>Snap to grid X</name> activates the snap to grid feature. Alternatively you can press "
      "<control>Alt</control> while dragging a point or selection."));
  snapYBox = AddRichCheckBox(this, row2, "SnaptogridY", "Snap to grid Y", snapText, envelope->SnapToGridY);
  snapYBox->SetHelp(YString(
      "<name>Snap to grid Y</name> activates the snap to grid feature. Alternatively you can press "
      "<control>Alt</control> while dragging a point or selection."));
  snapXBox->changeEvent.AddHandler(this, &YEnvelopeGraphMenu::OnGlobalChange);
  snapYBox->changeEvent.AddHandler(this, &YEnvelopeGraphMenu::OnGlobalChange);
  const char* snapIcons[2] = {"snaphorizontal", "snapvertical"};
  YCheckBox* snapBoxes[2] = {snapXBox, snapYBox};
  for (int32_t axis = 0; axis < 2; ++axis) {
    YCaptionHandle icon;
    MakeIconCaption(icon, FindIconName(YString::ConstructFromAscii(snapIcons[axis])), 5);
    auto* snap = new YButton(snapBoxes[axis], YString(axis == 0 ? "SnapX" : "SnapY"), icon,
                             Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnSnapUnits));
    // The handler tells the axis from the button.
    snap->counter = axis;
    if (axis == 1) {
      snap->SetHelp(YString(
          "<name>Snap</name> button activates the snap to grid feature. Alternatively you can press "
          "<control>Alt</control> while dragging a point or selection."));
    }
    (new YSideLayout(snapBoxes[axis], YSideLayout::kRight))->AddControl(snap);
  }

  auto* row3 = new YSideLayout(this, YSideLayout::kTop);
  if (insertAllowed) {
    YButton* insert = AddButton(this, row3, "Insert", "Insert points",
                                "<name>Insert point</name> button creates a point at mouse position.", {});
    insert->SetFont(kButtonFont);
    // The button has no handler. Its modal value becomes the result of the menu, and RunResult
    // does the work after the menu has closed.
    insert->modalValue = kInsertResult;
    // Insertion is greyed out once the graph holds its maximum number of points.
    insert->SetEnabled(total < graph->MaxPointCount);
  }
  AddButton(this, row3, "StepSequencer", "Step sequencer",
            "<name>Step sequencer</name> button generates the envelope from step sequencer.",
            Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnStepSequencer))
      ->SetFont(kButtonFont);
  // Commands that work on chosen points are left out when there are none, while the sequencer,
  // CSV, expression and audio commands stay.
  if (n > 0) {
    YButton* clear = AddButton(this, row3, "", "Clear points", "<name>Clear points</name> button deletes all points.", {});
    clear->SetFont(kButtonFont);
    clear->modalValue = kClearResult;
    // Works like the insert button, through the modal result, and needs more points than the
    // graph's minimum.
    clear->SetEnabled(total > graph->MinPointCount);
  }

  auto* row4 = new YSideLayout(this, YSideLayout::kTop);
  if (n >= 3) {
    AddButton(this, row4, "", "Distribute points", "<name>Distribute points</name> button makes all points equally spaced.",
              Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnDistribute));
  }
  if (n > 0) {
    AddButton(this, row4, "", "Randomize", "<name>Randomize</name> button slightly modifies the Y coordinates.",
              Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnRandomize));
    AddButton(this, row4, "", "Mirror X", "<name>Mirror X</name> button inverts the X coordinates of all points.",
              Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnInvertX));
    AddButton(this, row4, "", "Mirror Y", "<name>Mirror Y</name> button inverts the Y coordinates of all points.",
              Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnInvertY));
  }
  AddButton(this, row4, "", "Export CSV",
            "<name>Export CSV</name> feature lets you export the graph to a CSV file. CSV file is a simple text "
            "format, which has multiple lines with X and Y coordinates delimited by ';'. For example: "
            "<p>0.275;0.2<p>0.438;0.5<p>0.775;0.67",
            Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnExportCSV));
  AddButton(this, row4, "", "Import CSV",
            "<name>Import CSV</name> feature lets you select a CSV file and imports the graph points from it. CSV "
            "file is a simple text format, which has multiple lines with X and Y coordinates delimited by ';'. For "
            "example: <p>0.275;0.2<p>0.438;0.5<p>0.775;0.67",
            Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnImportCSV));
  YString expressionHelp(
      "<name>Expression evaluator</name> lets you generate points based on a mathematic formula. The only input "
      "variable is 'x', so as an example you may write 'ln(x^3 + 1) - sin(x*x)'.<p><p>");
  // The list of functions comes from the global texts and is appended to the fixed introduction,
  // which is why this help is set after the button exists.
  expressionHelp.Append(GetGlobals().GetText(YString("F_Expressions")));
  YButton* expression = AddButton(this, row4, "", "Expression evaluator", "",
                                  Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnExpressionEvaluator));
  expression->SetHelp(expressionHelp);
  AddButton(this, row4, "", "Analyse audio",
            "<name>Analyse audio</name> lets you analyse a portion of an audio file at specified intervals, extract "
            "its level envelope and use those levels to construct the graph's curve.",
            Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnAnalyseAudio));

  if (n == 0) return;
  // The panels below start with the values of the first target, even if the others differ. A
  // change is then applied to all targets.
  const YEnvelopePoint& first = *targets[0];
  // The icons are drawn before the selector's items, which get pointers to these cells. They have
  // to stay in place while the items exist, so they belong to the menu and not to this method.
  for (int32_t type = 0; type < kCurveTypeCount; ++type) DrawCurveTypeIcon(icons[type], type);

  auto* curvature = new YPanel(this, YString("Curvature"), true);
  curvature->SetCaption(YString("Curvature"), 2);
  (new YSideLayout(this, YSideLayout::kTop))->AddControl(curvature);
  curvatureSelector = new YSelector(curvature, YString("Value"), nullptr, false);
  for (int32_t type = 0; type < kCurveTypeCount; ++type) {
    YCaptionHandle item(YString::ConstructFromAscii(kCurveTypeNames[type]), YCaptionHandle::kValueFlags);
    YCaption& c = item.Edit();
    c.SetIconCell(&icons[type], 1);
    c.iconPosition = YCaption::kIconAbove;
    c.alignment = 9;
    curvatureSelector->AddItem(item);
  }
  // Selecting before the handler is attached keeps the opening of the menu from writing the first
  // point's curve type to all targets.
  curvatureSelector->SetSelection(YBoundInt::Value(first.Type), false);
  curvatureSelector->changeEvent.AddHandler(this, &YEnvelopeGraphMenu::OnCurvatureChange);
  (new YSideLayout(curvature, YSideLayout::kTop))->AddControl(curvatureSelector);
  AddRichButton(curvature, new YSideLayout(curvature, YSideLayout::kTop), "Clear", "Clear curvature",
                "Sets the curvature to the default value, a straight line.",
                Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnClearCurvature));
  integralButton = AddToggle(
      curvature, "IntegralCurvature", "Integral curvature",
      "<name>Integral curvature</name> makes the multi-curvature modes such as rectangles always have an integral "
      "number of items, e.g. 1, 2, 3, ... rectangles. If you disable this, it will be also possible to have for "
      "example 2.3 rectangles, which will however cause a discontinuity.",
      first.Has(YEnvelopePoint::IntegralCurvature));
  integralButton->ClickEvent.AddHandler(this, &YEnvelopeGraphMenu::OnIntegralCurvature);

  auto* smoothing = new YPanel(this, YString("Smoothing"), true);
  smoothing->SetCaption(YString("Smoothing"), 2);
  (new YSideLayout(this, YSideLayout::kTop))->AddControl(smoothing);
  lockSidesButton = AddToggle(smoothing, "LockSides", "Lock sides",
                              "<name>Lock sides</name> makes the smoothing factor equal on both sides.",
                              first.Has(YEnvelopePoint::LockSides));
  proportionalButton = AddToggle(smoothing, "Proportional", "Proportional",
                                 "<name>Proportional</name> makes the smoothing area size defined by the smaller side.",
                                 first.Has(YEnvelopePoint::Proportional));
  fasterSmoothingButton = AddToggle(
      smoothing, "FasterSmoothness", "Faster smoothing",
      "<name>Faster smoothing</name> enables slightly faster algorithm, which can however often cause unnecessary "
      "curving.",
      (first.SmoothingType & 0xFF) != 0);
  lockSidesButton->ClickEvent.AddHandler(this, &YEnvelopeGraphMenu::OnLockSidesChange);
  proportionalButton->ClickEvent.AddHandler(this, &YEnvelopeGraphMenu::OnProportionalChange);
  fasterSmoothingButton->ClickEvent.AddHandler(this, &YEnvelopeGraphMenu::OnSmoothnessCheckChange);
  AddRichButton(smoothing, new YSideLayout(smoothing, YSideLayout::kTop), "Clear", "Clear smoothing",
                "Sets the smoothing length to zero, thus smoothing is disabled.",
                Handler<YControlPositionArgs>(this, &YEnvelopeGraphMenu::OnClearSmoothing));
}

// The style has to be applied before the popup is shown. ShowAtMouse gives back the modal result,
// so RunResult runs after the user is done.
void YEnvelopeGraphMenu::ExecuteMenu() {
  Guarded("YEnvelopeGraphMenu::ExecuteMenu", [&]() {
    ApplyStyle();
    RunResult(ShowAtMouse());
  });
}

// Carries out the two commands that close the menu; any other result, such as from a plain
// dismissal, changes nothing.
void YEnvelopeGraphMenu::RunResult(int32_t result) {
  if (envelope == nullptr) return;
  if (result == kClearResult) {
    // The removed points leave stale pointers in the target list. Nothing after this may use it,
    // and Notify does not.
    ClearEnvelopePoints(*envelope, targets);
    Notify();
  } else if (result == kInsertResult && owner != nullptr) {
    // Inserts at the position the menu was opened for, not where the mouse is now, as it has moved
    // to the button since.
    graph->InsertPointAt(*owner, 0, mouse.x, mouse.y, 0, false);
    // Clears the mouse's record after the insertion, so nothing InsertPointAt left there is taken
    // for a press still going on.
    graph->Pointers[0].Reset(YPoint{});
  }
}

// Reports the change through the graph first and then asks the editor to repaint. To be called
// after the points have been changed.
void YEnvelopeGraphMenu::Notify() {
  graph->NotifyEnvelopeChanged();
  if (owner != nullptr) owner->Invalidate();
}

// The common path of the point handlers: one setting goes to all targets, followed by one
// notification. The caller must make sure that the envelope exists.
void YEnvelopeGraphMenu::SetPoints(YEnvelopePointSetting setting, int32_t value) {
  SetEnvelopePointSetting(*envelope, targets, setting, value);
  Notify();
}

// ---- handlers ----

void YEnvelopeGraphMenu::OnGlobalChange(YEventArgs*) {
  if (envelope == nullptr) return;
  // Writes all three flags whichever box was changed, which is how the boxes prevail after a
  // preset arrives. A box that was never made leaves its flag alone.
  if (drawingModeBox != nullptr) envelope->DrawingMode = drawingModeBox->GetState() != 0;
  if (snapXBox != nullptr) envelope->SnapToGridX = snapXBox->GetState() != 0;
  if (snapYBox != nullptr) envelope->SnapToGridY = snapYBox->GetState() != 0;
  if (owner != nullptr) owner->Invalidate();
  // A preset may have replaced the points, so the targets are collected again before another
  // command uses them. Unlike Notify, this handler asks for a repaint without reporting a change
  // of the envelope.
  graph->CollectMenuPoints(targets);
}

void YEnvelopeGraphMenu::OnLockChange(YEventArgs*) {
  Guarded("YEnvelopeGraphMenu::OnLockChange",
          [&]() { SetPoints(YEnvelopePointSetting::kLocked, lockedBox != nullptr && lockedBox->GetState() != 0); });
}

// Serves both snap buttons and offers a list of units with the current choice ticked. Without a
// sender it falls back to the X axis.
void YEnvelopeGraphMenu::OnSnapUnits(YControlPositionArgs* args) {
  auto* button = args != nullptr ? static_cast<YButton*>(args->GetSender()) : nullptr;
  const int32_t axis = button != nullptr && button->counter != 0 ? 1 : 0;
  const int32_t units = axis == 0 ? envelope->OverrideUnitsX : envelope->OverrideUnitsY;
  YPopupMenu popup(dynamic_cast<YWindowControl*>(this), YString("SnapUnits"));
  const int32_t checkOn = FindIconName(YString("checkboxon"));
  const int32_t checkOff = FindIconName(YString("checkboxoff"));
  // The value 0 stands for no override, so this item is ticked when none is set.
  popup.AddItem(new YMenuItem(YString("Disable"), units == 0 ? checkOn : checkOff, 0, false));
  for (int32_t v = 3; v <= 16; ++v) {
    popup.AddItem(new YMenuItem(YString::FromInteger(v), units == v ? checkOn : checkOff, v, false));
  }
  popup.PlaceAtMouse(this);
  // Closing the list without a choice changes nothing. The value 0 must pass this test, as it is
  // the one that disables the override.
  if (popup.ShowMenuModal() != YPopupMenu::kChosen || popup.chosenValue < 0) return;
  SetSnapUnits(axis, static_cast<int32_t>(popup.chosenValue));
}

// Values below 3 are stored as 0, so 2 switches the override off while 3 is kept. This matches the
// list, which starts at 3.
void YEnvelopeGraphMenu::SetSnapUnits(int32_t axis, int32_t units) {
  if (envelope == nullptr) return;
  (axis == 0 ? envelope->OverrideUnitsX : envelope->OverrideUnitsY) = units < 3 ? 0 : units;
  if (owner == nullptr) return;
  // The scales are updated before the repaint is requested, so the next picture already uses the
  // new units.
  graph->UpdateUnitScales(*owner);
  owner->Invalidate();
}

// Like the handlers that follow, it runs guarded and notifies inside the guarded body, so a
// command that throws reports no change.
void YEnvelopeGraphMenu::OnDistribute(YControlPositionArgs*) {
  Guarded("YEnvelopeGraphMenu::OnDistribute", [&]() {
    DistributeEnvelopePoints(*envelope, targets);
    Notify();
  });
}

void YEnvelopeGraphMenu::OnRandomize(YControlPositionArgs*) {
  Guarded("YEnvelopeGraphMenu::OnRandomize", [&]() {
    RandomizeEnvelopePoints(*envelope);
    Notify();
  });
}

void YEnvelopeGraphMenu::OnInvertX(YControlPositionArgs*) {
  Guarded("YEnvelopeGraphMenu::OnInvertX", [&]() {
    MirrorEnvelopePointsX(*envelope, targets);
    // Mirroring along X can alter the order of the points, so this call is made for its last step,
    // which collects the targets again. It ignores its argument, so null is fine. The Y mirror
    // does without it.
    OnGlobalChange(nullptr);
    Notify();
  });
}

void YEnvelopeGraphMenu::OnInvertY(YControlPositionArgs*) {
  Guarded("YEnvelopeGraphMenu::OnInvertY", [&]() {
    MirrorEnvelopePointsY(*envelope, targets);
    Notify();
  });
}

void YEnvelopeGraphMenu::OnCurvatureChange(YEventArgs*) {
  Guarded("YEnvelopeGraphMenu::OnCurvatureChange", [&]() {
    // Curve type 1 is the fallback if the selector was never made.
    SetPoints(YEnvelopePointSetting::kCurveType, curvatureSelector != nullptr ? curvatureSelector->GetSelection() : 1);
  });
}

void YEnvelopeGraphMenu::OnClearCurvature(YControlPositionArgs*) {
  // The value is a filler here, as the setting itself says what to clear.
  Guarded("YEnvelopeGraphMenu::OnClearCurvature", [&]() { SetPoints(YEnvelopePointSetting::kClearCurvature, 0); });
}

void YEnvelopeGraphMenu::OnIntegralCurvature(YEventArgs*) {
  Guarded("YEnvelopeGraphMenu::OnIntegralCurvature", [&]() {
    // Reads the state the button shows after the click and gives that to all targets, so points
    // that differed before end up equal.
    SetPoints(YEnvelopePointSetting::kIntegralCurvature, integralButton != nullptr && integralButton->switchState.Get());
  });
}

void YEnvelopeGraphMenu::OnLockSidesChange(YEventArgs*) {
  Guarded("YEnvelopeGraphMenu::OnLockSidesChange", [&]() {
    SetPoints(YEnvelopePointSetting::kLockSides, lockSidesButton != nullptr && lockSidesButton->switchState.Get());
  });
}

void YEnvelopeGraphMenu::OnProportionalChange(YEventArgs*) {
  Guarded("YEnvelopeGraphMenu::OnProportionalChange", [&]() {
    // A missing button counts as switched off, as in the other toggle handlers.
    SetPoints(YEnvelopePointSetting::kProportional,
              proportionalButton != nullptr && proportionalButton->switchState.Get());
  });
}

void YEnvelopeGraphMenu::OnSmoothnessCheckChange(YEventArgs*) {
  Guarded("YEnvelopeGraphMenu::OnSmoothnessCheckChange", [&]() {
    SetPoints(YEnvelopePointSetting::kFasterSmoothing,
              fasterSmoothingButton != nullptr && fasterSmoothingButton->switchState.Get());
  });
}

void YEnvelopeGraphMenu::OnClearSmoothing(YControlPositionArgs*) {
  Guarded("YEnvelopeGraphMenu::OnClearSmoothing", [&]() { SetPoints(YEnvelopePointSetting::kClearSmoothing, 0); });
}

// ---- CSV ----

namespace {

// Returns true just when there is a path to use. A missing chooser is reported to the user,
// whereas an empty path counts as a cancelled dialog and stays silent.
bool ChooseCsvFile(YEnvelopeGraphMenu& menu, YEnvelopeCsvFileRequest& request, YString& path) {
  YEnvelopeGraphMenu::CsvFileChooser choose = YEnvelopeGraphMenu::InstalledCsvFileChooser();
  if (choose == nullptr) {
    ErrorBox(&menu, TextCaption(YString("No file dialog is available.")));
    return false;
  }
  // The chooser gets the request by reference, so it can also pass answers back through it.
  path = choose(menu, request);
  return !path.IsEmpty();
}

}  // namespace

void YEnvelopeGraphMenu::OnExportCSV(YControlPositionArgs*) {
  YEnvelopeCsvFileRequest request;
  request.save = true;
  request.title = YString("Export a CSV file");
  request.extensions = YString("csv");
  YString path;
  if (ChooseCsvFile(*this, request, path)) ExportCsvTo(path);
}

// Leaves save at its default, unlike the export, and accepts text files as well.
void YEnvelopeGraphMenu::OnImportCSV(YControlPositionArgs*) {
  YEnvelopeCsvFileRequest request;
  request.title = YString("Import a CSV file");
  request.extensions = YString("csv;txt");
  YString path;
  // The replace choice is read after the dialog has returned, since the chooser may have set it in
  // the request.
  if (ChooseCsvFile(*this, request, path)) ImportCsvFrom(path, request.replace);
}

// Does the export for a known path, without a dialog. A YException is shown to the user and turned
// into false; other exceptions go on to the caller.
bool YEnvelopeGraphMenu::ExportCsvTo(const YString& path) {
  if (envelope == nullptr) return false;
  try {
    ExportEnvelopeCsv(*envelope, path);
    return true;
  } catch (const YException& e) {
    ErrorBox(this, TextCaption(e.message));
    return false;
  }
}

bool YEnvelopeGraphMenu::ImportCsvFrom(const YString& path, bool replace) {
  if (envelope == nullptr) return false;
  std::vector<YEnvelopeCsvPoint> points;
  try {
    // The file is read completely before the envelope is touched, so a failure here leaves the
    // existing points as they were. The envelope's ranges are passed along with the path.
    points = ReadEnvelopeCsv(path, envelope->MinX, envelope->MaxX, envelope->MinY, envelope->MaxY);
  } catch (const YException& e) {
    ErrorBox(this, TextCaption(e.message));
    return false;
  }
  // Either replaces the present points or adds to them, depending on the flag.
  ApplyEnvelopeCsv(*envelope, points, replace);
  // The replaced points are gone: the point items must not reach them.
  graph->CollectMenuPoints(targets);
  // The graph is notified before the message box opens, so it does not wait for the user to close
  // the box.
  Notify();
  InformationBox(this, TextCaption(YFormatter(YString("{0} points have been imported."))
                                       .ArgInt(static_cast<int64_t>(points.size()))
                                       .GetText()));
  return true;
}
