// The trees-and-colours scene: a tree control read from a "treecontrol" description, with
// lines, expanders, check boxes and a closed branch, beside the colour editor with its grey
// ramp, palette, HSV field, channel sliders, hexadecimal entry and swatches, all painted by
// the embedded default style. The tree's rows and the editor's colour go to stderr.
#include <cstdio>
#include <memory>
#include <string>

#include "core/ycolor.h"
#include "core/yglobals.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ystandinwindow.h"
#include "gui/controls/ycoloreditor.h"
#include "gui/controls/ytreecontrol.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "scenes.h"

namespace {

constexpr int32_t kWidth = 1110;
constexpr int32_t kHeight = 520;

// The items cover different cases: check values 1 and 2, a selected item, a disabled one, one
// without a check box, and a branch that starts closed.
const char kTree[] =
    "<treecontrol name=\"Instruments\" showroot=\"1\" itemchecks=\"1\" minvisiblerows=\"14\">"
    "<item text=\"Orchestra\">"
    "<item text=\"Strings\"><item text=\"Violin\" check=\"1\"/><item text=\"Viola\" selected=\"1\"/>"
    "<item text=\"Cello\" check=\"2\"/><item text=\"Double bass\" enabled=\"0\"/></item>"
    "<item text=\"Woodwinds\"><item text=\"Flute\"/><item text=\"Oboe\" hascheckbox=\"0\"/>"
    "<item text=\"Clarinet\" check=\"1\"/></item>"
    "<item text=\"Brass\" open=\"0\"><item text=\"Horn\"/><item text=\"Trumpet\"/></item>"
    "<item text=\"Percussion\"><item text=\"Timpani\"/></item>"
    "</item></treecontrol>";

void ReadDescription(YXmlItem& item, const char* text) {
  YMemoryStream stream;
  stream.Write(text, static_cast<int64_t>(std::char_traits<char>::length(text)));
  // Writing leaves the stream at its end, so it is wound back before the XML is read.
  stream.Seek(0, 0);
  YXmlItem::ReadXml(item, stream);
}

}  // namespace

void DrawTreesColours(YBitmap& bitmap) {
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  YTexturedStyle style;
  LoadDemoStyle(style, 1);

  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = MakeDemoWindow(root.get(), YString("Trees and colours"), &style);
  {
    YStandInWindow native(window, kWidth, kHeight);
    auto* left = new YSideLayout(window, YSideLayout::kLeft);
    YXmlItem description;
    ReadDescription(description, kTree);
    // Must precede the lookup, which needs the registry filled.
    GetGlobals().EnsureGuiTypes();
    auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
    types->FindControlCreator(YString("treecontrol"))->Create(window, description, false);
    // The creator puts the tree into the window and its result is not kept, so the tree is taken
    // as the last child; nothing else may be added to the window in between.
    auto* tree = static_cast<YTreeControl*>(window->GetChild(window->GetChildCount() - 1));
    tree->minimalClientSize = {240, 0};
    tree->flags.autoMinimalWidth = 1;
    tree->flags.autoMinimalHeight = 1;
    left->AddControl(tree);
    // The colour's top bit is set, so it does not fit a positive int32_t; the cast keeps the same
    // 32 bits.
    auto* editor = new YColorEditor(window, YString("ColorEditor"), YBoundInt::Value(static_cast<int32_t>(0xFF3A7BD5u)));
    editor->SetCaption(YString("Colour"), 1);
    (new YSideLayout(window, YSideLayout::kLeft))->AddControl(editor);
    editor->SetColorValue(0xFF3A7BD5u, true, true);
    // A second colour, with alpha C0 instead of FF and a different last argument, follows the
    // first; the report below prints the current colour next to the previous swatch's.
    editor->SetColorValue(0xC0E0702Au, true, false);
    // These are the steps of PaintStandIn written out, so that the report can run after the tick
    // and before Forget.
    native.Layout();
    native.Tick();
    for (int32_t i = 0; i < tree->GetRowCount(); ++i) {
      const YTreeViewItem* item = tree->GetRow(i);
      YMemoryBuffer text = YString::ToUtf8(item->GetKey(), true);
      // The empty string padded to twice the depth makes the indent: depth 2 gives four spaces.
      std::fprintf(stderr, "row %d: %*s%s%s check %d\n", i, 2 * item->depth, "",
                   reinterpret_cast<const char*>(text.data), item == tree->GetCurrent() ? " (current)" : "",
                   item->GetCheck());
      // The buffer is released by hand, and only after the print that reads from it.
      text.Clear();
    }
    YMemoryBuffer hex = YString::ToUtf8(ColorToHexText(editor->GetColor()), true);
    std::fprintf(stderr, "colour %s, previous %08X, tree %dx%d, editor %dx%d\n", reinterpret_cast<const char*>(hex.data),
                 editor->previousSwatch->GetColor(), tree->size.x, tree->size.y, editor->size.x, editor->size.y);
    hex.Clear();
    CopyPicture(native.bitmap, bitmap);
    native.Forget();
  }
  delete window;
}
