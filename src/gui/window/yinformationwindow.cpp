/*
 * Builds and shows a modal text window, and makes label rows and menu markup for other panels.
 * ShowInformationWindow keeps a YInformationWindow on the stack for the modal run; its constructor
 * creates the native window, then the style, the viewer and the buttons, and sizes the dialog
 * last. The viewer measures its caption in pixels against half the work area and stores the result
 * in style units. The helpers at the end share no state with the window.
 */
#include "gui/window/yinformationwindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/yformatter.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controls/ystatic.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"
#include "io/yxmlescaper.h"
#include "plugin/yiconnames.h"

namespace {

// Cleared through its complement, so the other text flags stay: 0x13 becomes 0x03.
constexpr uint8_t kLargeFontBit = 0x10;

}  // namespace

YInformationViewer::YInformationViewer(YControl* parentControl, const YString& viewerName,
                                       YCaptionHandle newCaption, bool fit)
    : YScroller(parentControl, viewerName, kVerticalBar, kControlPanel) {
  new YOccupyBorderLayout(this, 10, 10, 10, 10);
  // The caller's caption may be shown elsewhere: the viewer changes its own copy.
  if (newCaption.Get() != nullptr)
    newCaption.Edit().textFlags &= static_cast<uint8_t>(~kLargeFontBit);
  text = new YStatic(content, YString("static"), newCaption, true);
  text->layoutRatio = {100, 100};
  text->minimalClientSize.x = 200;
  text->flags.plastic = 1;
  content->SetClientControl(text);
  options |= kWheelWithoutModifier;
  // Has to come after text is set up, which it measures; when it returns early, the minimal width
  // of 200 stays.
  if (fit) FitToScreen();
}

void YInformationViewer::FitToScreen() {
  YWindowSystem* system = GetWindowSystem();
  if (system == nullptr) return;
  auto* own = dynamic_cast<YWindowControl*>(window);
  const YRect work = own != nullptr && own->flags.hasNativeWindow ? system->GetWorkArea(own)
                                                                   : system->GetWorkAreaAt(nullptr);
  const int32_t halfWidth = (work.right - work.left + 1) / 2;
  const int32_t halfHeight = (work.bottom - work.top + 1) / 2;
  // The edges are inclusive, so 0 to 1919 gives a half of 960. An empty area stops here, which
  // also keeps the division by halfHeight below from dividing by zero.
  if (halfWidth <= 0 || halfHeight <= 0) return;
  YCaptionHandle& handle = text->GetCaptionHandle();
  YCaption* shownCaption = handle.Get();
  if (shownCaption == nullptr) return;
  std::unique_ptr<YDrawer> drawer(CreateMeasuringDrawer(text));
  int32_t width = 0;
  int32_t height = 0;
  shownCaption->GetPreferredSize(handle, *drawer, width, height);
  int32_t fittedWidth = width;
  int32_t fittedHeight = height;
  if (width > halfWidth) {
    fittedWidth = halfWidth;
    fittedHeight = shownCaption->GetHeightForWidth(handle, *drawer, halfWidth, nullptr);
  }
  // Too tall even when wrapped at half the work area's width: the block takes the full half area
  // and the rest scrolls.
  if (width > halfWidth && fittedHeight > halfHeight) {
    fittedWidth = halfWidth;
    fittedHeight = halfHeight;
  } else {
    // The width that gives the text block the aspect ratio of half the work area.
    const double area = static_cast<double>(halfWidth) * fittedHeight * fittedWidth / halfHeight;
    // With halves of 960 by 540, a text 2000 wide that wraps to 300 high gives an area of 512000
    // and a width of 715. One 300 wide and 2000 high gives 1032, which is capped at 960.
    fittedWidth = std::min(halfWidth, static_cast<int32_t>(std::sqrt(area)));
    fittedHeight = shownCaption->GetHeightForWidth(handle, *drawer, fittedWidth, nullptr);
  }
  double scale = GetStyle() != nullptr ? GetStyle()->GetScale() : 1.0;
  // The negated comparison also catches NaN, so the division below gets a positive finite scale;
  // 715 pixels at 1.25 become 572 units.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
  const YExtent units{static_cast<int32_t>(std::lround(fittedWidth / scale)),
                      static_cast<int32_t>(std::lround(fittedHeight / scale))};
  text->minimalClientSize = units;
  minimalClientSize = units;
}

YInformationWindow::YInformationWindow(YControl* owner, const YString& windowName,
                                       YCaptionHandle newCaption, const YString& title,
                                       bool twoButtons, const YCaptionHandle& firstCaption,
                                       const YCaptionHandle& secondCaption)
    : YWindowControl(nullptr, windowName) {
  controlType = kControlWindow;
  const YString shown = title.IsEmpty() ? YString("Information") : title;
  // The window and its style come before the viewer, because FitToScreen asks for this window's
  // work area only once hasNativeWindow is set, and divides by the style's scale.
  ycontrolwindow::CreateWindow(this, DialogOwnerWindow(owner), shown, 1, YPoint{}, YExtent{1, 1},
                               false);
  GiveDialogAStyle(this);
  viewer = new YInformationViewer(this, YString("viewer"), std::move(newCaption), true);
  viewer->controlType = kControlNoBackground;
  SetClientControl(viewer);
  if (twoButtons) {
    // The first button comes back through the pointer, the second as the result. In the other
    // branch secondButton stays null and secondCaption is unused.
    secondButton = AddOkCancelButtons(this, kDefaultOk, &firstButton, {}, {}, firstCaption,
                                      secondCaption);
  } else {
    firstButton = AddCloseButton(this, {}, firstCaption);
  }
  SizeDialogFromContent(this);
}

bool ShowInformationWindow(YControl* owner, YCaptionHandle caption, const YString& title,
                           bool twoButtons, const YCaptionHandle& firstCaption,
                           const YCaptionHandle& secondCaption) {
  YInformationWindow window(owner, YString("help"), std::move(caption), title, twoButtons,
                            firstCaption, secondCaption);
  ForcedCursorGuard cursor;
  window.minimalClientSize = {500, 250};
  window.flags.autoSaveState = 0;
  // Every other modal result becomes false, so callers can't tell the second button from another
  // way of closing.
  return ycontrolwindow::ShowModal(&window) == kModalAccepted;
}

YLabel* AddControlWithLabel(YControl* panel, const YString& text, YControl* control) {
  YLayout* layout = panel->layouts.GetLast();
  if (layout == nullptr) layout = new YGridLayout(panel, 2);
  YString labelName(control->name);
  labelName.Append(YString("Label"));
  auto* label = new YLabel(panel, labelName, YCaptionHandle(text, YCaptionHandle::kValueFlags));
  label->layoutRatio = {0, 0};
  // The label goes in before its control, so it takes the earlier cell of the row.
  layout->AddControlDefault(label);
  control->layoutRatio.x = 100;
  control->linkedControl = label;
  layout->AddControlDefault(control);
  return label;
}

YString FormatMenuIconMarkup(int32_t icon) {
  // Guards the index into the name table: -1 and kIconNameCount both give an empty string.
  if (icon < 0 || icon >= kIconNameCount) return YString();
  return YFormatter(YString("<img icon={0} align=center valign=center>"))
      .Arg(YString::ConstructFromAscii(GetIconNames().names[icon]))
      .GetText();
}

YString FormatMenuItemMarkup(const YString& text, int32_t icon, bool bold) {
  // Escaped before the bold tag is added, so markup characters in the text show literally while
  // the tag still works.
  YString body = EscapeXmlText(text);
  if (bold) {
    YString tagged("<b>");
    tagged.Append(body);
    body = tagged;
  }
  const YString image = FormatMenuIconMarkup(icon);
  return YFormatter(YString("<tr padding=0 cellspaces=0 height=100%><td valign=center "
                            "width=MaxStdIconSizeX fillalpha=50 padding=3><center>{0}</center>"
                            "</td><td valign=center><left>{1}</td></tr>"))
      .Arg(image)
      .Arg(body)
      .GetText();
}
