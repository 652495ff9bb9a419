// The layouts scene: one window with every kind of layout, built in code, each member's sizes,
// ratios, borders and placement read from a description element as a GUI description would
// give them. Every cell shows its name and size, and stderr lists each cell's rectangle in
// window coordinates.
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/image/yfont.h"
#include "gui/layout/ycornerlayout.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysidelayout.h"
#include "io/yxmlitem.h"
#include "scenes.h"

namespace {

// Draws one window holding two rows of three titled panels, each panel filled by a Build function
// that shows one way to lay out members. Describe is the common path: it makes a control, has it
// load its attributes, and hands it to the last layout its parent holds, so a layout must be
// created before the members meant for it. DrawLayouts then lays out and paints the whole tree
// before it prints the rectangles and copies the picture out.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 400;

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

void SetAll(YXmlItem& element, Attributes attributes) {
  for (const auto& [key, text] : attributes) {
    YVariant value;
    value.SetText(YString::ConstructFromAscii(text));
    element.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), value);
  }
}

// A member that writes its name and its size into itself.
class Cell : public YControl {
 public:
  Cell(YControl* parentControl, const YString& text) : YControl(parentControl, text) {}
  void Paint(YDrawer& drawer) override {
    YFont* face = drawer.GetFont(-1);
    if (face == nullptr) return;
    char line[64];
    std::snprintf(line, sizeof line, "%dx%d", size.x, size.y);
    YString text = name;
    text.Append(YString(" "));
    text.Append(YString::ConstructFromAscii(line));
    // Right and bottom are inclusive: a cell 40 wide and 20 high gets {2, 0, 37, 19}, which leaves
    // two pixels free on either side.
    drawer.AlignedTextOut(face, {2, 0, drawer.GetWidth() - 3, drawer.GetHeight() - 1}, text, 0,
                          drawer.GetColor(0), YBlendMode::AlphaBlend);
  }
};

// A panel that keeps a band for its title above what its layouts place.
class Host : public Cell {
 public:
  using Cell::Cell;
  void Paint(YDrawer& drawer) override {
    YFont* face = drawer.GetFont(-1);
    if (face == nullptr) return;
    // The title ends at y 13, inside the 16 pixels or more that the Build functions keep free at
    // the top; a taller title needs larger borders there.
    drawer.AlignedTextOut(face, {4, 0, drawer.GetWidth() - 5, 13}, name, 0, drawer.GetColor(0),
                          YBlendMode::AlphaBlend);
  }
};

// A control built as a description builds it: its own attributes first, then its place in
// the parent's last layout, then that layout's attributes of it.
template <typename C>
C* Describe(YControl* parent, const char* name, int32_t type, Attributes attributes) {
  auto* c = new C(parent, YString::ConstructFromAscii(name));
  c->controlType = type;
  YXmlItem element;
  // Described controls measure themselves unless told otherwise.
  SetAll(element, {{"autodetectminimalsize", "1"}});
  SetAll(element, attributes);
  c->LoadDescription(element);
  // This test has to follow LoadDescription, which can make the control the parent's client
  // control; such a control joins no layout, nor does one whose parent has none. Otherwise the
  // newest layout takes the member first and then reads its attributes for it.
  if (parent->clientControl != c && parent->layouts.GetCount() > 0) {
    YLayout* layout = parent->layouts[parent->layouts.GetCount() - 1];
    layout->AddControlDefault(c);
    layout->LoadControlAttributes(c, element);
  }
  return c;
}

// A member that keeps its own size where it takes no share, rather than keeping its aspect.
constexpr std::pair<const char*, const char*> kOwnSize[] = {{"layoutsaveratiox", "0"},
                                                            {"layoutsaveratioy", "0"}};

YControl* HostIn(YControl* row, const char* name) {
  return Describe<Host>(row, name, kControlPanel,
                        {{"layoutratiox", "1"}, {"layoutratioy", "1"}, {"layoutsaveratiox", "0"},
                         {"layoutsaveratioy", "0"}, {"layoutborderx", "3"}, {"layoutbordery", "3"}});
}

void BuildSides(YControl* host) {
  // Made before the side layouts so that they work inside what it leaves: 16 pixels off the top
  // for the title, nothing off the other sides.
  new YOccupyBorderLayout(host, 0, 16, 0, 0);
  new YSideLayout(host, YSideLayout::kTop);
  Describe<Cell>(host, "top", kControlButton,
                 {{"minclientsizey", "18"}, {"layoutratiox", "100"}, {"layoutratioy", "0"}, kOwnSize[0], kOwnSize[1]});
  // Describe looks only at the last layout, so each side gets a new one just before its member;
  // without this line "left" would join the top layout.
  new YSideLayout(host, YSideLayout::kLeft);
  Describe<Cell>(host, "left", kControlKnob,
                 {{"minclientsizex", "40"}, {"layoutratiox", "0"}, {"layoutratioy", "100"}, kOwnSize[0], kOwnSize[1]});
  new YSideLayout(host, YSideLayout::kBottom);
  Describe<Cell>(host, "bottom", kControlSwitcher,
                 {{"minclientsizex", "60"}, {"minclientsizey", "18"}, {"layoutratiox", "0"}, {"layoutratioy", "0"},
                  {"layoutplacement", "right,center"}, kOwnSize[0], kOwnSize[1]});
  Describe<Cell>(host, "client", kControlDisplay, {{"clientlayout", "1"}, kOwnSize[0], kOwnSize[1]});
}

void BuildRow(YControl* host) {
  new YOccupyBorderLayout(host, 0, 16, 0, 0);
  new YLinearLayout(host, YLinearLayout::kRow);
  const std::pair<const char*, int32_t> cells[] = {{"a", kControlValue}, {"b", kControlButton}, {"c", kControlKnob}};
  for (const auto& [name, type] : cells) {
    Describe<Cell>(host, name, type,
                   {{"layoutratiox", "1"}, {"layoutratioy", "100"}, kOwnSize[0], kOwnSize[1]});
  }
}

// Shares count against their sum: 1 and 3 make 4, so 160 pixels of height would split into 40 and
// 120, borders aside.
void BuildColumn(YControl* host) {
  new YOccupyBorderLayout(host, 0, 16, 0, 0);
  new YLinearLayout(host, YLinearLayout::kColumn);
  Describe<Cell>(host, "1/4", kControlEdit,
                 {{"layoutratiox", "100"}, {"layoutratioy", "1"}, kOwnSize[0], kOwnSize[1]});
  Describe<Cell>(host, "3/4", kControlSelector,
                 {{"layoutratiox", "100"}, {"layoutratioy", "3"}, kOwnSize[0], kOwnSize[1]});
}

void BuildGrid(YControl* host) {
  new YOccupyBorderLayout(host, 0, 16, 0, 0);
  auto* grid = new YGridLayout(host, 3);
  YXmlItem table;
  SetAll(table, {{"verticalfill", "1"}});
  grid->LoadDescription(table);
  // Two columns here and one for each of the four cells below make 6, which fills two rows of
  // three.
  Describe<Cell>(host, "wide", kControlTracker,
                 {{"hspan", "2"}, {"layoutratiox", "1"}, {"layoutratioy", "1"}, kOwnSize[0], kOwnSize[1]});
  const std::pair<const char*, int32_t> cells[] = {
      {"g2", kControlCheckBox}, {"g3", kControlRotator}, {"g4", kControlSwitcher}, {"g5", kControlStatic}};
  for (const auto& [name, type] : cells) {
    Describe<Cell>(host, name, type,
                   {{"layoutratiox", "1"}, {"layoutratioy", "1"}, kOwnSize[0], kOwnSize[1]});
  }
}

void BuildCorner(YControl* host) {
  new YOccupyBorderLayout(host, 0, 16, 0, 0);
  new YCornerLayout(host);
  const char* corners[] = {"corner0", "corner1", "corner2", "corner3"};
  // The target attribute tells the corner layout which place a member takes, so one string can
  // serve as both name and target.
  for (const char* target : corners) {
    Describe<Cell>(host, target, kControlButton,
                   {{"target", target}, {"minclientsizex", "16"}, {"minclientsizey", "16"}, {"layoutratiox", "0"},
                    {"layoutratioy", "0"}, kOwnSize[0], kOwnSize[1]});
  }
  Describe<Cell>(host, "top", kControlHScrollBar,
                 {{"target", "top"}, {"minclientsizey", "16"}, {"layoutratiox", "1"}, {"layoutratioy", "0"},
                  kOwnSize[0], kOwnSize[1]});
  Describe<Cell>(host, "left", kControlVScrollBar,
                 {{"target", "left"}, {"minclientsizex", "16"}, {"layoutratiox", "0"}, {"layoutratioy", "1"},
                  kOwnSize[0], kOwnSize[1]});
  Describe<Cell>(host, "inside", kControlDisplay, {{"clientlayout", "1"}, kOwnSize[0], kOwnSize[1]});
}

void BuildPages(YControl* host) {
  // The top border is the 16 pixels of the title band plus the 10 used on the other sides.
  new YOccupyBorderLayout(host, 10, 26, 10, 10);
  new YOverlayLayout(host);
  // Both pages join the same overlay layout. This one is switched off, so only the second is seen,
  // but Report still lists it, marked as hidden.
  Describe<Cell>(host, "hidden page", kControlEdit, {{"visible", "0"}, kOwnSize[0], kOwnSize[1]});
  Describe<Cell>(host, "shown page", kControlProgressBar, {kOwnSize[0], kOwnSize[1]});
}

// Lists parents before their children. The window is depth 0 and is not printed, so rows start
// without indent, panels get 2 spaces and cells 4. Right and bottom are inclusive: x 10 with width
// 40 prints 10 and 49.
void Report(const YControl& c, int32_t depth) {
  if (depth > 0) {
    YMemoryBuffer name = YString::ToUtf8(c.name, true);
    std::fprintf(stderr, "%*s%s {%d,%d,%d,%d} %dx%d%s\n", 2 * (depth - 1), "",
                 reinterpret_cast<const char*>(name.data), c.windowPosition.x, c.windowPosition.y,
                 c.windowPosition.x + c.GetDisplayedWidth() - 1, c.windowPosition.y + c.GetDisplayedHeight() - 1,
                 c.GetDisplayedWidth(), c.GetDisplayedHeight(), c.flags.visible ? "" : " hidden");
    name.Clear();
  }
  for (const YControl* child : c.children) Report(*child, depth + 1);
}

}  // namespace

void DrawLayouts(YBitmap& bitmap) {
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  YFlatTestStyle style;
  YFont font;
  SetDemoFont(style, font);
  auto* window = MakeDemoWindow(root.get(), YString("Layouts"), &style);
  {
    YStandInWindow native(window, kWidth, kHeight);
    // The window needs this layout before its rows are described, and each row needs its own
    // before HostIn fills it, since Describe can only use a layout that already exists.
    new YLinearLayout(window, YLinearLayout::kColumn);
    YControl* rows[2];
    for (YControl*& row : rows) {
      row = Describe<YControl>(window, "row", kControlNoBackground,
                               {{"layoutratiox", "100"}, {"layoutratioy", "1"}, kOwnSize[0], kOwnSize[1]});
      new YLinearLayout(row, YLinearLayout::kRow);
    }
    BuildSides(HostIn(rows[0], "side: top, left, bottom"));
    BuildRow(HostIn(rows[0], "horizontal 1:1:1"));
    BuildColumn(HostIn(rows[0], "vertical 1:3"));
    BuildGrid(HostIn(rows[1], "grid of 3"));
    BuildCorner(HostIn(rows[1], "corner"));
    BuildPages(HostIn(rows[1], "occupyborder + overlay"));
    // Layout settles the rectangles and Tick paints, so both come before Report and CopyPicture.
    // The picture belongs to native and has to be copied before this block ends.
    native.Layout();
    native.Tick();
    Report(*window, 0);
    CopyPicture(native.bitmap, bitmap);
    native.Forget();
  }
  // The window was given the style's address, and root, declared before style, is destroyed after
  // it; deleting the window here ends it while the style still exists.
  delete window;
}
