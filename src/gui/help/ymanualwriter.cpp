/*
 * Writes a window as an HTML manual page with its pictures in a folder beside it. ExportManualPage
 * opens the page and switches ManualMode on, WriteManualSubWindow prepares and captures a window,
 * and WriteManualControl walks the control tree, writing sections and cutting their pictures out
 * of the capture. One YManualWriter goes through all these calls and carries the shared state: the
 * stream, the heading and walk depth, the current capture, the windows already written and the
 * control types collected for the end of the page. Windows nest through the same calls, so a level
 * puts back what it changed.
 */
#include "gui/help/ymanualwriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/yswitcher.h"
#include "gui/controls/ytabset.h"
#include "gui/controls/ytracker.h"
#include "gui/controls/ytreecontrol.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/controls/yxypad.h"
#include "gui/controls/yzoomer.h"
#include "gui/description/ymanualexport.h"
#include "gui/generator/ysignalgeneratoreditor.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/help/yhelphtml.h"
#include "gui/image/ybitmap.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/style/ycaptionpanel.h"
#include "gui/window/ycaptionhandlers.h"
#include "gui/window/ycontexthelp.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "io/yfile.h"
#include "io/yfilestream.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"

namespace {

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

YString Number(int64_t value) { return YString::FromInteger(value); }

bool SameNoCase(const YString& a, const YString& b) { return a.CompareNoCase(0, b, 0, INT_MAX) == 0; }

// The section types: windows, panels, controls and menus.
bool IsSectionType(int32_t type) {
  return type == kControlWindow || type == kControlPanel || type == kControlControl || type == kControlMenu;
}

// The text between the first "<name>" and the first "</name>", or empty.
YString NameTitle(const YString& help) {
  const int32_t open = FindAsciiNoCase(help, "<name>", 0);
  const int32_t close = FindAsciiNoCase(help, "</name>", 0);
  // The 6 is the length of the opening tag. The test also catches a missing closing tag (-1) and
  // one that stands before the opening tag. In a help text that starts with the name Volume, open
  // is 0 and close is 12, which leaves the 6 characters from index 6.
  if (open < 0 || close < open + 6) return YString();
  return help.Mid(open + 6, close - open - 6);
}

// Every icon tag of the title replaced by an img element with the attributes of a picture
// saved for it; true when there was one. A tag that is never closed runs to the end of the
// title.
template <typename SavePicture>
bool ReplaceTitleIcons(YString& title, SavePicture save) {
  bool had = false;
  int32_t at = FindAsciiNoCase(title, "<img icon", 0);
  while (at >= 0) {
    had = true;
    // Runs once for each tag, so a title with two icons saves two pictures. An empty result leaves
    // an img element without a source.
    const YString img = save();
    int32_t end = at;
    while (end < title.GetLength() && title.GetAt(end) != u'>') ++end;
    const int32_t after = end < title.GetLength() ? end + 1 : end;
    YString element = Ascii("<img");
    element.Append(img);
    element.Append(Ascii("/>"));
    YString next = title.Mid(0, at);
    next.Append(element);
    next.Append(title.Mid(after, title.GetLength() - after));
    title = next;
    at = FindAsciiNoCase(title, "<img icon", at + element.GetLength());
  }
  return had;
}

// The root of a plug-in's editor takes its section's title from the product.
bool IsEditorRoot(const YControl& control) { return dynamic_cast<const YAudioPluginEditor*>(&control) != nullptr; }

// The product's title as the GUI module carries it (the quick screenshot reads the same).
YString ProductTitle(const YControl& control) {
  return control.guiModule != nullptr ? control.guiModule->name : YString();
}

// Window decorations, such as the style's caption panel, are never described.
bool IsDecoration(const YControl& control) { return dynamic_cast<const YCaptionPanel*>(&control) != nullptr; }

// The control's window as the window system knows it.
YWindowControl* WindowOf(YControl* control) {
  // A control without a window is tried itself. The result is null when neither is a window
  // control, so callers test it.
  return dynamic_cast<YWindowControl*>(control->window != nullptr ? control->window : control);
}

void Capture(YControl* control, YBitmap& picture) {
  // After a failed capture the picture has no size, which makes SaveManualPicture return no
  // attributes instead of cutting from an older capture.
  if (!TakeWindowScreenshot(control, picture)) picture.ResetSize();
}

YRect RectInWindow(const YControl& control) {
  // Right and bottom are the last pixels inside: position 10 with size 20 gives 10..29. The sizes
  // taken from these rectangles therefore add 1.
  return {control.windowPosition.x, control.windowPosition.y, control.windowPosition.x + control.size.x - 1,
          control.windowPosition.y + control.size.y - 1};
}

YRect Union(const YRect& a, const YRect& b) {
  // An empty rectangle adds nothing, so a default one can start a running union.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

YRect Intersection(const YRect& a, const YRect& b) {
  // Rectangles that do not meet give a right below the left or a bottom above the top;
  // SaveManualPicture holds the resulting size to 0.
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// A picture's name comes from control names, which may hold anything: "/" goes, and the
// characters that would need escaping in a URL or an HTML attribute become "_", so the page
// refers to the file by its plain name.
YString CleanFileName(const YString& name) {
  YString clean;
  for (int32_t i = 0; i < name.GetLength(); ++i) {
    const char16_t unit = name.GetAt(i);
    // "Main/Gain 1" becomes "MainGain_1".
    if (unit == u'/') continue;
    const bool unsafe = unit <= 32 || unit == u'"' || unit == u'\'' || unit == u'<' || unit == u'>' ||
                        unit == u'&' || unit == u'%' || unit == u'#' || unit == u'?' || unit == u'\\';
    const char16_t kept = unsafe ? u'_' : unit;
    clean.Append(YString(&kept, 1));
  }
  return clean;
}

YString PictureName(const YString& prefix, const YControl& control) {
  YString name = prefix;
  name.Append(control.GetNamePath(56));
  return CleanFileName(name);
}

// The first free file name of name + ".png", then name + 0, 1, 2 ... + ".png". Counting
// goes on past 999, so two sections never share one picture.
YString FreeFileName(const YString& folder, const YString& name) {
  YString file = name;
  file.Append(Ascii(".png"));
  // A name stays free until its file exists, so a picture has to be saved before the next name is
  // asked for. Pictures of an earlier export count as taken too: a second export into the same
  // folder adds files and leaves the old ones.
  for (int64_t n = 0; YFile::Exists(YFile::CombinePath(folder, file)); ++n) {
    file = name;
    file.Append(Number(n));
    file.Append(Ascii(".png"));
  }
  return file;
}

YString PictureAttributes(const YString& file, int32_t width, bool withWidth) {
  // Starts with a blank because some callers append the result directly to the tag name. The path
  // must match the images folder that ExportManualPage creates.
  YString text = Ascii(" src=\"images/");
  text.Append(file);
  text.Append(Ascii("\" "));
  if (withWidth) {
    // Pictures are shown at three quarters of their size and at most 800 wide: 400 pixels give
    // 300, while 1200 would give 900 and are held to 800.
    const int64_t shown = std::min<int64_t>(800, std::llround(width * 0.75));
    text.Append(Ascii("width=\""));
    text.Append(Number(shown));
    text.Append(Ascii("\" "));
  }
  return text;
}

// The help text converted for the page, its icon tags taken out.
YString ConvertedHelp(const YString& help) {
  // Conversion comes first, so the icon step judges the text as the page will have it: a closing p
  // tag between an icon and the next word is already gone.
  YString html = ConvertHelpMarkupToHtml(help);
  ReplaceHelpIcons(html);
  return html;
}

void AppendParagraph(YString& section, const YString& text) {
  // Text of blanks and control characters alone writes no paragraph. AppendHelpParagraph relies on
  // this for the gaps before, between and after blocks.
  bool blank = true;
  for (int32_t i = 0; i < text.GetLength() && blank; ++i) blank = text.GetAt(i) <= u' ';
  if (blank) return;
  section.Append(Ascii("\n<p>\n"));
  section.Append(text);
  section.Append(Ascii("\n</p>"));
}

// The earliest of the block tags the help converts to (headings and list items), from
// start; -1 when none. tag is the found tag's index in kBlockTags.
constexpr const char* kBlockTags[][2] = {{"<h2>", "</h2>"}, {"<h3>", "</h3>"}, {"<li>", "</li>"}};

int32_t FindBlock(const YString& text, int32_t start, int32_t& tag) {
  int32_t found = -1;
  for (int32_t n = 0; n < 3; ++n) {
    const int32_t at = text.Find(Ascii(kBlockTags[n][0]), start);
    if (at >= 0 && (found < 0 || at < found)) {
      found = at;
      tag = n;
    }
  }
  return found;
}

void AppendHelpParagraph(YString& section, const YString& html) {
  // Headings and list items in the help (a graph editor lists its graphs under their titles,
  // with their gestures as items) may not sit inside a paragraph: the text around them goes
  // into paragraphs of its own, and a run of items into a list.
  int32_t start = 0;
  int32_t tag = 0;
  for (int32_t at = FindBlock(html, start, tag); at >= 0; at = FindBlock(html, start, tag)) {
    const YString open = Ascii(kBlockTags[tag][0]);
    const YString close = Ascii(kBlockTags[tag][1]);
    int32_t end = html.Find(close, at);
    // A block that is never closed ends the search, and the rest of the text from start on goes
    // into one last paragraph.
    if (end < 0) break;
    end += close.GetLength();
    // Items that follow each other make one list.
    while (tag == 2 && html.Find(open, end) == end) {
      // Takes in the next item only when it opens exactly where the last one closed; a line break
      // between two items starts a new list. Text "a", two adjoining items and text "d" give a
      // paragraph, a list of two and a paragraph.
      const int32_t next = html.Find(close, end);
      if (next < 0) break;
      end = next + close.GetLength();
    }
    AppendParagraph(section, html.Mid(start, at - start));
    section.Append(Ascii(tag == 2 ? "\n<ul>" : "\n"));
    section.Append(html.Mid(at, end - at));
    if (tag == 2) section.Append(Ascii("</ul>"));
    start = end;
  }
  AppendParagraph(section, html.Mid(start, html.GetLength() - start));
}

// What WriteManualControl shares with WriteManualScreenshotSection. containerOpened reports back
// that a div was opened, which the walk has to close after the children.
struct WalkRecord {
  YControl* control;
  YManualWriter* writer;
  bool containerOpened;
  YString title;
};

void WriteManualScreenshotSection(WalkRecord& record) {
  YControl* control = record.control;
  // A control whose longer side is 7 pixels or less gets no screenshot section.
  if (std::max(control->size.x, control->size.y) <= 7) return;
  YManualWriter& writer = *record.writer;
  // Held to 5, because the page style defines container1 to container5 and h6 is used for the
  // titles of single controls.
  const YString d = Number(std::min(writer.headingDepth, 5));
  YString text = Ascii("<p></p>");
  // A sub-window already stands in a div of its own, so no container is opened and containerOpened
  // stays false.
  if (!writer.subwindow) {
    text.Append(Ascii("\n\n\n<div class=\"container"));
    text.Append(d);
    text.Append(Ascii("\">"));
    record.containerOpened = true;
  }
  if (!record.title.IsEmpty()) {
    text.Append(Ascii("\n<h"));
    text.Append(d);
    text.Append(Ascii(">"));
    text.Append(record.title);
    text.Append(Ascii("</h"));
    text.Append(d);
    text.Append(Ascii(">\n"));
  }
  text.Append(Ascii("<div align=\"center\"><img class=\"mainscreenshot\" "));
  text.Append(SaveManualPicture(control, writer, YString()));
  text.Append(Ascii("/></div>\n"));
  writer.Write(text);
}

void WriteCaptionButtons(YControl* control, YManualWriter& writer) {
  for (YCaptionButton* button : control->parts) {
    if (button == nullptr || button->helpText.IsEmpty()) continue;
    YString title = NameTitle(button->helpText);
    // A button is described only when its help names it; help without a name is passed over.
    if (title.IsEmpty()) continue;
    const YString help = ConvertedHelp(button->helpText);
    const bool hadIcon =
        ReplaceTitleIcons(title, [&] { return SaveCaptionButtonPicture(control, *button, writer, YString()); });
    YString text;
    // A title with icon tags already holds the button's picture, so it is saved and placed in
    // front only when there was none.
    if (!hadIcon) {
      text.Append(Ascii("\n\n<h6><img"));
      text.Append(SaveCaptionButtonPicture(control, *button, writer, YString()));
      text.Append(Ascii("/>\n"));
      text.Append(title);
      text.Append(Ascii("</h6>"));
    } else {
      text.Append(Ascii("\n<h6>"));
      text.Append(title);
      text.Append(Ascii("</h6>\n"));
    }
    AppendHelpParagraph(text, help);
    // The text goes out before the click, so a window that the button exports follows the button's
    // own description in the page.
    writer.Write(text);
    if (ManualMode != 0) {
      // The writer rides along, so a button that opens a window can export it.
      YEventArgs args;
      args.sender = control;
      args.data = &writer;
      button->ClickEvent.ExecuteImmediately(&args);
    }
  }
}

void DescribeControlType(YControl* control, YManualWriter& writer, const YXmlItem& item) {
  const YString typeName = item.GetAttributeText(YHashedName("controlname"), YString());
  // The item was filled by StoreManualHelpInfo; controls that give no type name end here. So do
  // controls in a window that has an owner window.
  if (typeName.IsEmpty() || control->window == nullptr || control->window->ownerWindow != nullptr) return;
  // Each type is described once. The first control of the type that the walk meets supplies the
  // picture and the usage lines.
  if (writer.FindControlType(typeName) != nullptr) return;
  YString text = Ascii("<h3>");
  text.Append(typeName);
  text.Append(Ascii("</h3>\n\n<div align=\"center\"><img"));
  text.Append(SaveManualPicture(control, writer, Ascii("CONTROLS_")));
  text.Append(Ascii("/></div>\n\n<div class=\"controltypeinfo\">"));
  text.Append(item.GetAttributeText(YHashedName("control"), YString()));
  text.Append(Ascii("</div>\n\n<ul>"));
  for (const YXmlItem* line = item.subItems.first; line != nullptr; line = line->next) {
    // Sub-items of other names may be mixed in and are passed over.
    if (!(line->name == Ascii("controlitem"))) continue;
    text.Append(Ascii("<li>"));
    // The value controls keep a usage line in its "text" attribute.
    const YString value = line->value.ToString();
    text.Append(value.IsEmpty() ? line->GetAttributeText(YHashedName("text"), YString()) : value);
    text.Append(Ascii("</li>\n"));
  }
  text.Append(Ascii("</ul>"));
  // Usage lines name buttons by their icons too; a page has no such pictures to show.
  YString html = ConvertHelpMarkupToHtml(text);
  ReplaceHelpIcons(html);
  // Collected, not written: ExportManualPage puts these texts behind the whole walk, under one
  // heading.
  writer.controlTypes.emplace_back(typeName, html);
}

}  // namespace

// Returns true when the window was already recorded, otherwise records it and returns false. The
// list is kept sorted without regard to case, which lets the scan stop at the first larger name;
// names must therefore enter it only through this method.
bool YManualWriter::MarkWindowWritten(const YString& windowName) {
  int32_t at = 0;
  while (at < writtenWindows.GetCount()) {
    const int32_t order = writtenWindows[at].CompareNoCase(0, windowName, 0, INT_MAX);
    if (order == 0) return true;
    if (order > 0) break;
    ++at;
  }
  writtenWindows.Add(windowName);
  // The new name was added at the end and is swapped down to its place: adding B to A, C gives A,
  // C, B and then A, B, C.
  for (int32_t i = writtenWindows.GetCount() - 1; i > at; --i) std::swap(writtenWindows[i], writtenWindows[i - 1]);
  return false;
}

// DescribeControlType tests the result only for null; the order of the entries is the order in
// which the walk met the types.
const YString* YManualWriter::FindControlType(const YString& typeName) const {
  for (const auto& entry : controlTypes) {
    if (SameNoCase(entry.first, typeName)) return &entry.second;
  }
  return nullptr;
}

void YManualWriter::Write(const YString& text) {
  // Without a stream the walk still runs and saves its pictures; only the text is dropped.
  if (output == nullptr) return;
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  output->Write(bytes.data, static_cast<int64_t>(bytes.size));
  bytes.Free();
}

void YManualWriter::WriteLine(const YString& text) {
  Write(text);
  if (output != nullptr) output->Write("\r\n", 2);
}

void StoreManualHelpInfo(const YControl& control, YXmlItem& item) {
  // The general entries come first, then those of the control's own class. WriteManualControl
  // reads "info" from the item, and DescribeControlType reads "controlname", "control" and the
  // usage lines. In the chain below the first cast that fits wins, so a class derived from one
  // listed there has to be tested before its base.
  StoreHelpInfo(control, item);
  // The controls that describe their type do it through their own help entries.
  if (const auto* drag = dynamic_cast<const YDragValueControl*>(&control)) {
    drag->StoreHelpInfo(item);
  } else if (const auto* tracker = dynamic_cast<const YTracker*>(&control)) {
    tracker->StoreHelpInfo(item);
  } else if (const auto* switcher = dynamic_cast<const YSwitcher*>(&control)) {
    switcher->StoreHelpInfo(item);
  } else if (const auto* list = dynamic_cast<const YListBox*>(&control)) {
    list->StoreHelpInfo(item);
  } else if (const auto* tree = dynamic_cast<const YTreeControl*>(&control)) {
    tree->StoreHelpInfo(item);
  } else if (const auto* edit = dynamic_cast<const YEdit*>(&control)) {
    edit->StoreHelpInfo(item);
  } else if (const auto* tabs = dynamic_cast<const YTabSet*>(&control)) {
    tabs->StoreHelpInfo(item);
  } else if (const auto* pad = dynamic_cast<const YXYPad*>(&control)) {
    pad->StoreHelpInfo(item);
  } else if (const auto* zoomer = dynamic_cast<const YZoomer*>(&control)) {
    zoomer->StoreHelpInfo(item);
  } else if (const auto* graphs = dynamic_cast<const YGraphEditor*>(&control)) {
    graphs->StoreHelpInfo(item);
  } else if (const auto* generator = dynamic_cast<const YSignalGeneratorEditor*>(&control)) {
    generator->StoreHelpInfo(item);
  }
}

// Looks at all descendants but not at the control itself, whose own help the caller tests
// separately. It lets a window or panel without help still get a section when something inside it
// is described.
bool HasHelpInSubtree(const YControl& control) {
  for (int32_t i = 0; i < control.GetChildCount(); ++i) {
    const YControl& child = *control.GetChild(i);
    if (!child.help.IsEmpty() || HasHelpInSubtree(child)) return true;
  }
  return false;
}

bool IsShownOnScreen(const YControl& control) {
  if (control.size.x <= 0 || control.size.y <= 0) return false;
  // The walk up stops at the GUI root before testing it, so the root's own visible flag does not
  // count. One hidden parent is enough to make a control not shown.
  for (const YControl* c = &control; c != nullptr && !c->flags.guiRoot; c = c->parent) {
    if (!c->flags.visible) return false;
  }
  return true;
}

void WriteManualSubWindow(YControl* control, YManualWriter& writer, const YString& windowName, int32_t placement,
                          bool pageFlag) {
  // The name "#" is not recorded, so such a window can be described more than once.
  if (!SameNoCase(windowName, Ascii("#"))) {
    const YString shown = windowName.IsEmpty() ? control->name : windowName;
    // The name is recorded before the export starts. A window that is reached again from inside
    // its own description, for example through one of its buttons, returns here and the recursion
    // ends.
    if (writer.MarkWindowWritten(shown)) return;
  }
  YControl* top = control->window != nullptr ? control->window : control;
  YWindowControl* const native = WindowOf(top);
  // Both come back also when the export throws.
  struct Restore {
    YManualWriter& writer;
    YBitmap* picture;
    YWindowControl* exclusive;
    ~Restore() {
      // The outer window's capture has to be back before its walk goes on, otherwise its later
      // controls would be cut from the wrong picture.
      writer.windowPicture = picture;
      ManualExclusiveWindow = exclusive;
    }
  } restore{writer, writer.windowPicture, ManualExclusiveWindow};
  ManualExclusiveWindow = native;
  if (ManualMode != 0) {
    control->PrepareForManual();
    top->RelayoutWindow();
    if (YWindows* manager = YWindows::Get()) {
      YEventArgs args;
      args.sender = control;
      manager->manualPreparationEvent.ExecuteImmediately(&args);
    }
    // This second call meets the control as the relayout and the event handlers have left it.
    control->PrepareForManual();
    if (native != nullptr && IsShownOnScreen(*top)) {
      // The capture below should show the prepared state, so the window is repainted now and not
      // at its next regular paint.
      native->Invalidate();
      if (native->flags.hasNativeWindow) {
        top->FlushPendingPaint();
        native->GetSystem()->Update(native);
      }
    }
  }
  YBitmap picture;
  // The writer borrows this local bitmap for the walk; restore takes the pointer away again when
  // the function ends.
  writer.windowPicture = &picture;
  if (!IsShownOnScreen(*control)) {
    // The preparation runs event handlers, which may hide or close the window. The exception ends
    // the whole export, not just this window, unless a caller in between catches it.
    throw YException(YString(), Ascii("Window has been unexpectedly closed."), 0);
  }
  Capture(control, picture);
  // Placement 0 gives a section at the current level. A negative placement decides by position: a
  // section of its own outside any walk, a nested block inside one. Other values always nest.
  if (placement == 0 || (placement < 0 && writer.walkDepth <= 0)) {
    WriteManualControl(control, writer, windowName, pageFlag);
  } else if (control == top) {
    // A control that is not of the window type gets its headings one level deeper by hand here.
    const bool raise = control->controlType != kControlWindow;
    if (raise) ++writer.headingDepth;
    writer.WriteLine(Ascii("<div class=\"subwindow\">"));
    // Tells the first section that the surrounding div is already there. WriteManualControl clears
    // the flag after that section, so the controls inside open containers as usual.
    writer.subwindow = true;
    WriteManualControl(control, writer, YString(), pageFlag);
    writer.subwindow = false;
    writer.WriteLine(Ascii("</div>"));
    if (raise) --writer.headingDepth;
  } else {
    // A part of a window gets no sub-window block, just headings one level deeper.
    ++writer.headingDepth;
    WriteManualControl(control, writer, YString(), pageFlag);
    --writer.headingDepth;
  }
}

// Writes the control's own section, then its caption buttons, then its children, and last whatever
// the control adds through WriteManualSection. pageFlag asks for a title and screenshot even when
// the help has nothing to say, and is not passed on to children.
void WriteManualControl(YControl* control, YManualWriter& writer, const YString& givenTitle, bool pageFlag) {
  ++writer.walkDepth;
  const int32_t savedHeading = writer.headingDepth;
  YXmlItem item;
  StoreManualHelpInfo(*control, item);
  const YString help = item.GetAttributeText(YHashedName("info"), YString());
  const bool sectionType = IsSectionType(control->controlType);
  // Having help is enough for any control; windows, panels, controls and menus also qualify
  // through help further down.
  const bool hasSection = !help.IsEmpty() || (sectionType && HasHelpInSubtree(*control));
  WalkRecord record{control, &writer, false, YString()};
  bool written = false;
  if (hasSection) {
    YString title = givenTitle;
    // A given title counts only when it starts with a capital A to Z, so "#" or a lower-case name
    // is passed over. The product title (for an editor root), the name in the help, the caption
    // and the control's name are then tried in this order.
    if (title.IsEmpty() || title.GetAt(0) < u'A' || title.GetAt(0) > u'Z') {
      title = IsEditorRoot(*control) ? ProductTitle(*control) : YString();
      if (title.IsEmpty()) title = NameTitle(help);
      if (title.IsEmpty()) title = control->GetCaption();
      if (title.IsEmpty()) title = control->name;
    }
    // Kept for WriteManualScreenshotSection before the icon tags in title are replaced. Without a
    // section it stays empty and that function writes no heading.
    record.title = title;
    YString onlyName = Ascii("<name>");
    onlyName.Append(title);
    onlyName.Append(Ascii("</name>"));
    // Help that holds nothing but the title would only repeat it, so no section is written. Empty
    // help differs from this text, so a panel described only through its children still gets its
    // heading and picture.
    if (!SameNoCase(help, onlyName)) {
      const YString html = ConvertedHelp(help);
      // Icons in the title become pictures of this control, while ConvertedHelp has taken them out
      // of the body.
      const bool hadIcon = ReplaceTitleIcons(title, [&] { return SaveManualPicture(control, writer, YString()); });
      const YString d = Number(std::min(writer.headingDepth, 5));
      YString text;
      if ((sectionType || control->flags.helpRoot) && std::max(control->size.x, control->size.y) > 7) {
        if (!writer.subwindow) {
          text.Append(Ascii("\n\n<div class=\"container"));
          text.Append(d);
          text.Append(Ascii("\">"));
          record.containerOpened = true;
        }
        text.Append(Ascii("\n<h"));
        text.Append(d);
        text.Append(Ascii(">"));
        text.Append(title);
        text.Append(Ascii("</h"));
        text.Append(d);
        text.Append(Ascii(">\n<div align=\"center\"><img class=\"mainscreenshot\" "));
        text.Append(SaveManualPicture(control, writer, YString()));
        text.Append(Ascii("/></div>\n"));
        // Sections inside this one get the next heading level; savedHeading undoes it at the end.
        // A window at depth 1 is an h1, and a panel in it an h2.
        ++writer.headingDepth;
      } else if (hadIcon) {
        text.Append(Ascii("\n\n<h6>"));
        text.Append(title);
        text.Append(Ascii("</h6>"));
      } else {
        // A small entry: the control's picture stands in front of its title, and the heading depth
        // does not change.
        text.Append(Ascii("\n\n<h6><img"));
        text.Append(SaveManualPicture(control, writer, YString()));
        text.Append(Ascii("/>\n"));
        text.Append(title);
        text.Append(Ascii("</h6>"));
      }
      if (!help.IsEmpty()) AppendHelpParagraph(text, html);
      // Written before the children are visited, because the page is a stream and the sections
      // appear in the order of the calls.
      writer.Write(text);
      written = true;
    }
  }
  if (!written && pageFlag) WriteManualScreenshotSection(record);
  writer.subwindow = false;
  // Without this flag neither the caption buttons nor the children are described, however much
  // help they have.
  const bool subControls = control->flags.showSubControlHelp != 0;
  if (control->captionType != 0 && subControls) WriteCaptionButtons(control, writer);
  // Only collects for the end of the page. It does so also for a control that got no section.
  DescribeControlType(control, writer, item);
  if (auto* graphs = dynamic_cast<YGraphEditor*>(control)) graphs->WriteGraphSections(writer);
  for (int32_t i = 0; subControls && i < control->GetChildCount(); ++i) {
    YControl* child = control->GetChild(i);
    // A control left out of the documentation keeps its place in the pictures only.
    if (IsDecoration(*child) || !IsShownOnScreen(*child) || !child->flags.manualEntry) continue;
    // A child that belongs to its parent's help is described by this same walk; any other child is
    // left to its own WriteManualSection, and only in manual mode.
    if (child->flags.inParentHelp != 0) {
      WriteManualControl(child, writer, YString(), false);
    } else if (ManualMode != 0) {
      child->WriteManualSection(writer);
    }
    // Sub-windows and click handlers may have changed what the window shows.
    if (writer.windowPicture != nullptr && ManualMode != 0 &&
        (child->size.x != writer.windowPicture->GetWidth() || child->size.y != writer.windowPicture->GetHeight())) {
      // Captures into the bitmap the writer already points to, so the children that follow are cut
      // from the present state.
      Capture(control, *writer.windowPicture);
    }
  }
  // Closed only now, so the sections of the children lie inside the container.
  if (record.containerOpened) writer.Write(Ascii("</div>"));
  writer.headingDepth = savedHeading;
  --writer.walkDepth;
  // Runs after walkDepth has been put back. A window that the page's outermost control exports
  // from here with a negative placement finds depth 0 and becomes a section of its own, not a
  // nested block.
  if (ManualMode != 0) control->WriteManualSection(writer);
}

// Cuts the control out of the current capture, saves it as a file and returns the attributes for
// an img element. WriteManualSubWindow has to have set the capture; without one nothing is saved
// and the result is empty.
YString SaveManualPicture(YControl* control, YManualWriter& writer, const YString& prefix) {
  const YBitmap* picture = writer.windowPicture;
  if (picture == nullptr || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return YString();
  YRect rect = RectInWindow(*control);
  if (control->linkedControl != nullptr) {
    // A control and the one linked to it appear together in one picture.
    rect = Union(rect, RectInWindow(*control->linkedControl));
  } else if (control->controlType == kControlEmpty && control->GetChildCount() > 0) {
    // An empty control has nothing to show of its own, so the picture shrinks to the area its
    // children cover, as far as that lies inside the control.
    YRect children;
    for (int32_t i = 0; i < control->GetChildCount(); ++i) children = Union(children, RectInWindow(*control->GetChild(i)));
    if (!children.IsEmpty()) rect = Intersection(rect, children);
  }
  YBitmap cut(YSize{std::max(0, rect.right - rect.left + 1), std::max(0, rect.bottom - rect.top + 1)});
  YRect target{0, 0, cut.GetWidth() - 1, cut.GetHeight() - 1};
  cut.CopyRect(target, *picture, YPoint{rect.left, rect.top});
  YString name = PictureName(prefix, *control);
  // Keeps the folder path and the name together within 250 characters: a path of 100 leaves 150.
  // The cut comes before FreeFileName, so two long names with the same beginning still get
  // different numbers.
  const int32_t room = std::max(0, 250 - writer.imagesFolder.GetLength());
  if (name.GetLength() > room) name = name.Mid(0, room);
  const YString file = FreeFileName(writer.imagesFolder, name);
  cut.SavePng(YFile::CombinePath(writer.imagesFolder, file));
  return PictureAttributes(file, cut.GetWidth(), true);
}

// Paints the button's caption afresh instead of cutting it out of the window. The capture is only
// tested: where there is none, this button gets no picture either.
YString SaveCaptionButtonPicture(YControl* control, const YCaptionButton& button, YManualWriter& writer,
                                 const YString& prefix) {
  const YBitmap* picture = writer.windowPicture;
  if (picture == nullptr || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return YString();
  // The caption painted alone with the window's style.
  const YCaptionHandle& caption = button.caption;
  YCaption* shown = caption.Get();
  if (shown == nullptr) return YString();
  // The size is known only after measuring, and measuring needs a drawer with a target, so a
  // bitmap of one pixel serves until then.
  YBitmap painted(YSize{1, 1});
  YDrawerToYBitmap drawer;
  drawer.SetTarget(&painted);
  int32_t width = 0;
  int32_t height = 0;
  shown->GetPreferredSize(caption, drawer, width, height);
  // A caption that reports no width or height still gives a bitmap of at least one pixel.
  painted.SetSize(YSize{std::max(1, width), std::max(1, height)});
  painted.Fill(0);
  // Set again because the bitmap has changed its size since the first call.
  drawer.SetTarget(&painted);
  shown->Paint(caption, drawer, YRect{0, 0, painted.GetWidth() - 1, painted.GetHeight() - 1}, nullptr, 255);
  YString name = prefix;
  name.Append(control->GetNamePath(56));
  name.Append(Ascii("_"));
  name.Append(button.name);
  const YString safe = CleanFileName(name);
  const YString file = FreeFileName(writer.imagesFolder, safe);
  painted.SavePng(YFile::CombinePath(writer.imagesFolder, file));
  // No width is given, so a browser shows the button at its natural size.
  return PictureAttributes(file, painted.GetWidth(), false);
}

namespace {

// Ends inside the title element; the caption or name of the window follows, and kPageStyle begins
// by closing the element.
const char* const kPageHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
// Styles the classes that the help tag table and the section writers put into the page. A new
// class there needs a rule here to look different from plain text.
const char* const kPageStyle =
    "</title>\n<style>\n"
    "body { font-family: sans-serif; }\n"
    ".container1, .container2, .container3, .container4, .container5 { margin: 1em 0; padding: 0.5em; "
    "border-left: 3px solid #3060a0; }\n"
    ".mainscreenshot { border: 1px solid #888; }\n"
    ".subwindow { margin: 1em 2em; border: 1px dashed #888; }\n"
    ".controltypeinfo { font-style: italic; }\n"
    ".name { font-weight: bold; }\n"
    ".shortcut, .shortcutnop { font-family: monospace; }\n"
    ".control { color: #207020; }\n"
    ".value, .range, .symbol, .example, .reference, .module { font-style: italic; }\n"
    ".cred { color: #c02020; } .cblue { color: #2040c0; } .cgreen { color: #20a020; }\n"
    "</style>\n</head>\n<body>\n";

}  // namespace

// Writes the whole page and returns its path. An exception from the walk passes through to the
// caller and leaves the page as far as it was written.
YString ExportManualPage(YControl* window, const YString& folder, const YString& file) {
  const YString images = YFile::CombinePath(folder, Ascii("images"));
  YFile::CreatePath(images);
  YString page = file;
  page.Append(Ascii(".html"));
  const YString path = YFile::CombinePath(folder, page);
  YFileStream stream(path, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  YManualWriter writer;
  writer.output = &stream;
  writer.imagesFolder = images;
  writer.headingDepth = 1;
  YString head = Ascii(kPageHead);
  head.Append(window->GetCaption().IsEmpty() ? window->name : window->GetCaption());
  head.Append(Ascii(kPageStyle));
  writer.Write(head);
  const int32_t savedMode = ManualMode;
  ManualMode = 1;
  // Puts the former mode back also when the export throws; otherwise the program would stay in
  // manual mode.
  struct ModeBack {
    int32_t mode;
    ~ModeBack() { ManualMode = mode; }
  } back{savedMode};
  // The empty name makes the window's own name the recorded one, and pageFlag asks for at least a
  // screenshot.
  WriteManualSubWindow(window, writer, YString(), 0, true);
  if (!writer.controlTypes.empty()) {
    writer.Write(Ascii("\n\n<h2>Controls</h2>\n"));
    // These texts are already converted to HTML, so they go out as they are.
    for (const auto& entry : writer.controlTypes) {
      writer.Write(entry.second);
      writer.Write(Ascii("\n"));
    }
  }
  writer.Write(Ascii("\n</body>\n</html>\n"));
  // Closed before the path is returned, so the caller can open the finished page.
  stream.Close();
  return path;
}

namespace {

// The function handed out as the export callback. A YException becomes a message box here instead
// of reaching the code that started the export.
void ExportToUserFolder(YControl* window) {
  try {
    // A window without a name still needs a file name; such windows all share "Window.html".
    YString file = window->name.IsEmpty() ? Ascii("Window") : window->name;
    ExportManualPage(window, YDataFolders::GetDataPath_User(Ascii("Manual")), file);
  } catch (const YException& e) {
    ErrorBox(window, MessageText(e.message));
  }
}

}  // namespace

void InstallManualPageExport() {
  // Must be undone with RemoveManualPageExport once the export should no longer be reachable.
  SetManualPageExport(&ExportToUserFolder);
}

void RemoveManualPageExport() {
  SetManualPageExport(nullptr);
}
