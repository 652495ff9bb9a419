/*
 * Measures and paints controls whose content is a caption, and sets up the statics, labels, colour
 * fields and panels. Measuring and painting a caption follow one path: take captionLock, let
 * RenderText turn a waiting text into a mask caption, then work on the caption handle. That order
 * matters because RenderText may replace captionHandle. SetRenderedText only stores the text under
 * the same lock; the mask is drawn later, when a font is at hand. Outside painting,
 * CreateMeasuringDrawer supplies the drawer a caption needs to work out its size.
 */
#include "gui/controls/ystatic.h"

#include <algorithm>
#include <memory>

#include "core/yvariant.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/yforwardingdrawer.h"
#include "gui/image/yfont.h"
#include "gui/style/ystyle.h"
#include "io/yxmlitem.h"

namespace {

// The style's metric "LabelSpace".
constexpr int32_t kMetricLabelSpace = 7;

// Holds a caption lock for one scope, so that early returns such as those in GetMinimalSize
// release it too. Copying is ruled out because a second object would unlock the section twice.
class CaptionLock {
 public:
  explicit CaptionLock(YCriticalSection& section) : section_(section) {
    section_.Lock(true, true, false);
  }
  ~CaptionLock() { section_.Unlock(true); }
  CaptionLock(const CaptionLock&) = delete;
  CaptionLock& operator=(const CaptionLock&) = delete;

 private:
  YCriticalSection& section_;
};

struct DrawerDeleter {
  void operator()(YDrawer* drawer) const { delete drawer; }
};

}  // namespace

// Scales the channels so that the largest reaches 255 and the hue is roughly kept. 0xFF402010 has
// a maximum of 64, so its channels become 255, 127 and 63 and the result is 0xFFFF7F3F. From a
// maximum of 128 up, only the alpha is returned, which means black.
YColor StaticBackgroundColor(YColor styleColor) {
  const uint32_t a = styleColor & 0xFF000000u;
  const uint32_t r = (styleColor >> 16) & 0xFF;
  const uint32_t g = (styleColor >> 8) & 0xFF;
  const uint32_t b = styleColor & 0xFF;
  const uint32_t m = std::max({r, g, b});
  if (m >= 128) return a;
  // Black has no hue to scale, and the divisions below would divide by zero.
  if (m == 0) return a;
  return a | ((r * 255 / m) << 16) | ((g * 255 / m) << 8) | (b * 255 / m);
}

// A control without a window, or whose window has no painter, can still be measured: it gets a
// forwarding drawer built from its own style and visual state.
YDrawer* CreateMeasuringDrawer(YControl* control) {
  if (YControlPainter* painter = control->window != nullptr ? control->window->GetPainter() : nullptr) {
    return painter->CreateDrawer(control);
  }
  YStyle* style = control->GetStyle();
  if (style != nullptr) style = style->GetStyleFor(control->window);
  uint8_t state = 0;
  control->GetVisualState(state);
  return new YForwardingDrawer(nullptr, 0, 0, 0, 0, control, state, style);
}

// ---- caption control ----

YStaticControl::YStaticControl(YControl* parentControl, const YString& controlName,
                               const YCaptionHandle& newCaption)
    : YControl(parentControl, controlName), captionHandle(newCaption) {}

YStaticControl::~YStaticControl() {
  CaptionLock lock(captionLock);
  renderedText.mask.Free();
  renderedText.text = YString();
  captionHandle.Release();
}

// Freeing the mask marks the text as not yet rendered, since RenderText goes by the mask's size.
// Unlike SetCaption, this requests no repaint.
void YStaticControl::SetRenderedText(const YString& text, uint8_t option) {
  CaptionLock lock(captionLock);
  renderedText.text = text;
  renderedText.mask.Free();
  renderOption = option;
}

// Must run under captionLock, as it writes both the mask and captionHandle. A mask with width and
// height counts as done, so repeated measuring and painting do not render again. A new rendering
// takes the place of whatever captionHandle held.
void YStaticControl::RenderText() {
  YAlphaMask& mask = renderedText.mask;
  if (renderedText.text.IsEmpty() || (mask.GetWidth() > 0 && mask.GetHeight() > 0)) return;
  // Without a font yet the text waits for the next size computation or paint.
  YFont* textFont = GetStyleFont();
  if (textFont == nullptr) return;
  textFont->RenderTextMask(renderedText.text, mask, (renderOption & 1) != 0);
  MakeBitmapCaption(captionHandle, &mask, 1, 5);
  // Drawn in the font's own pixels: painting must not scale it once more.
  mask.flags &= static_cast<uint8_t>(~YBitmapBase::kScaledWithDisplay);
}

void YStaticControl::ReleaseStyleResources() {
  YControl::ReleaseStyleResources();
  CaptionLock lock(captionLock);
  renderedText.mask.Free();
}

// The inner block ends the lock before Invalidate is called. OnCaptionChanged still runs inside
// it, so an override can adjust the new handle before GetCaption or Paint gets to it.
void YStaticControl::SetCaption(const YCaptionHandle& newCaption) {
  {
    CaptionLock lock(captionLock);
    captionHandle = newCaption;
    OnCaptionChanged(captionHandle);
  }
  Invalidate();
}

YCaptionHandle YStaticControl::GetCaption() {
  CaptionLock lock(captionLock);
  return captionHandle;
}

YString YStaticControl::GetCaptionText() {
  CaptionLock lock(captionLock);
  YString text;
  YSharedCaption::GetText(captionHandle, text);
  return text;
}

void YStaticControl::SetCentredSingleLine() {
  layoutRatio.x = 100;
  layoutPlacement = 0;
  CaptionLock lock(captionLock);
  // The handle is copy-on-write, so the change goes through Edit; other holders of the same
  // caption keep their flags.
  captionHandle.Edit().textFlags = 25;
}

void YStaticControl::LoadDescription(const YXmlItem& element) {
  // The common control attributes first: the element's own override what the class set.
  YControl::LoadDescription(element);
  CaptionLock lock(captionLock);
  captionHandle.Edit().ReadXml(element);
}

// GetMinimalSize and Paint call this with captionLock held. Measuring passes -1 for both sizes
// because no rectangle is known yet, so an override has to cope with that as well as with pixel
// sizes.
YCaptionHandle YStaticControl::GetCaptionToPaint(YDrawer* drawer, int32_t width, int32_t height) {
  static_cast<void>(drawer);
  static_cast<void>(width);
  static_cast<void>(height);
  return captionHandle;
}

// Starts from minimalClientSize and replaces just the axes whose option bit is set, even by a
// smaller value. With kSizeFromCaptionX alone, a minimum of 50 by 20 and a caption of 80 by 14
// give 80 by 20. Without a caption the starting value stands.
YExtent YStaticControl::GetMinimalSize() {
  YExtent result = minimalClientSize;
  if ((sizeOptions & (kSizeFromCaptionX | kSizeFromCaptionY)) == 0) return result;
  std::unique_ptr<YDrawer, DrawerDeleter> drawer(CreateMeasuringDrawer(this));
  CaptionLock lock(captionLock);
  RenderText();
  YCaptionHandle shown = GetCaptionToPaint(drawer.get(), -1, -1);
  YCaption* shownCaption = shown.Get();
  if (shownCaption == nullptr) return result;
  int32_t width = 0;
  int32_t height = 0;
  if (multiLine) {
    width = shownCaption->GetWidth(shown, *drawer);
    height = shownCaption->GetHeight(shown, *drawer);
  } else {
    shownCaption->GetPreferredSize(shown, *drawer, width, height);
  }
  if ((sizeOptions & kSizeFromCaptionX) != 0) result.x = width;
  if ((sizeOptions & kSizeFromCaptionY) != 0) result.y = height;
  return result;
}

// A positive x wins: {120, 0} asks for the height at a width of 120, {0, 20} for the width at a
// height of 20. The given side comes back unchanged.
YExtent YStaticControl::ComputePlasticSize(YExtent available) {
  std::unique_ptr<YDrawer, DrawerDeleter> drawer(CreateMeasuringDrawer(this));
  CaptionLock lock(captionLock);
  RenderText();
  YCaption* shownCaption = captionHandle.Get();
  if (shownCaption == nullptr) return {};
  // x > 0 asks for the width at a height, else the height at a width.
  if (available.x <= 0) return {shownCaption->GetWidthForHeight(captionHandle, *drawer, available.y), available.y};
  return {available.x, shownCaption->GetHeightForWidth(captionHandle, *drawer, available.x, nullptr)};
}

// The comparison relies on the numeric order of the control types. The result is true even when
// nothing was filled.
bool YStaticControl::PaintBackground(YDrawer& drawer) {
  if (controlType > kControlNoBackground) return YControl::PaintBackground(drawer);
  if (opaque) {
    // The content may reach past the control, and its edges are inclusive: with size.x 100 and
    // contentRect.right 149, the width is 150 and pixels 0 to 149 are filled.
    const int32_t width = std::max(size.x, contentRect.right + 1);
    const int32_t height = std::max(size.y, contentRect.bottom + 1);
    drawer.FillRectangle({0, 0, width - 1, height - 1}, StaticBackgroundColor(drawer.GetColor(1)),
                         YBlendMode::Copy);
  }
  return true;
}

void YStaticControl::Paint(YDrawer& drawer) {
  if (clientRect.IsEmpty()) return;
  YClipGuard clip(drawer, clientRect, true);
  if (clip.IsEmpty()) return;
  CaptionLock lock(captionLock);
  // Has to come before GetCaptionToPaint, or a waiting text would be missing from this paint. The
  // + 1 below is due to inclusive edges: left 2 and right 101 are 100 pixels.
  RenderText();
  YCaptionHandle shown = GetCaptionToPaint(&drawer, clientRect.right - clientRect.left + 1,
                                           clientRect.bottom - clientRect.top + 1);
  if (YCaption* shownCaption = shown.Get())
    shownCaption->Paint(shown, drawer, clientRect, nullptr, alpha);
}

// ---- statics, labels, panels ----

YStatic::YStatic(YControl* parentControl, const YString& controlName,
                 const YCaptionHandle& newCaption, bool stretch)
    : YStaticControl(parentControl, controlName, newCaption) {
  controlType = kControlStatic;
  alpha = 180;
  flags.tabStop = 0;
  MakePassive(*this);
  // A caption keeps its letter case whatever the style says.
  flags.upperCase = 0;
  if (!stretch) layoutRatio.x = 0;
}

YHandCursorStatic::YHandCursorStatic(YControl* parentControl, const YString& controlName,
                                     const YCaptionHandle& newCaption, bool stretch, bool hand)
    : YStatic(parentControl, controlName, newCaption, stretch) {
  SetHandCursor(hand);
}

// Overrides what MakePassive set in the YStatic constructor. Both members change together, because
// handCursor has an effect only while the control is asked for its cursor.
void YHandCursorStatic::SetHandCursor(bool on) {
  handCursor = on;
  // A passive static never gets asked for its cursor.
  flags.parentDrawn = on ? 0 : 1;
}

int32_t YHandCursorStatic::GetCursorAt(YPoint point, const YCursorImage*& description) {
  return handCursor ? kCursorHand : YStatic::GetCursorAt(point, description);
}

YLabel::YLabel(YControl* parentControl, const YString& controlName,
               const YCaptionHandle& newCaption)
    : YStaticControl(parentControl, controlName, newCaption) {
  controlType = kControlStatic;
  alpha = 180;
  flags.tabStop = 0;
  MakePassive(*this);
  flags.upperCase = 0;
  layoutPlacement = 1;
  layoutRatio = {0, 0};
}

// The space is added only when the width comes from the caption; a width taken from
// minimalClientSize stays as it is.
YExtent YLabel::GetMinimalSize() {
  YExtent result = YStaticControl::GetMinimalSize();
  if ((sizeOptions & kSizeFromCaptionX) != 0) {
    if (YStyle* current = GetStyle()) result.x += current->GetMetric(kMetricLabelSpace);
  }
  return result;
}

YColorPreview::YColorPreview(YControl* parentControl, const YString& controlName)
    : YStaticControl(parentControl, controlName, YCaptionHandle(YString(), 24)) {
  controlType = kControlNoBackground;
  flags.tabStop = 0;
  MakePassive(*this);
}

// Multiplies three alphas: the chosen colour's, colorAlpha and that of style colour 1. The + 1
// terms offset the division by 256, so full values stay full: (256 * 255 / 256 + 1) * 255 / 256 =
// 255. With colorAlpha 128 the result is 129 * 255 / 256 = 128.
YColor YColorPreview::GetFillColor(YDrawer& drawer) const {
  YColor color = (fixedColor >> 24) != 0 ? fixedColor : drawer.GetColor(colorId);
  const uint32_t a = color >> 24;
  const uint32_t base = drawer.GetColor(1) >> 24;
  const uint32_t scaled = (((a + 1) * colorAlpha / 256 + 1) * base / 256) & 0xFF;
  return (color & 0x00FFFFFFu) | (scaled << 24);
}

// Replaces the base fill, so controlType and opaque play no part here. A positive inset leaves a
// rim of that width unpainted.
bool YColorPreview::PaintBackground(YDrawer& drawer) {
  const YRect area{clientRect.left + inset, clientRect.top + inset, clientRect.right - inset,
                   clientRect.bottom - inset};
  const YColor color = GetFillColor(drawer);
  const YBlendMode mode = YBlendMode::AlphaBlend;
  if (cornerRadius != 0) {
    drawer.FillRoundRectangle(area, cornerRadius, color, mode);
  } else {
    drawer.FillRectangle(area, color, mode);
  }
  return true;
}

// Without text, icon, rich text or custom content the minimum is one pixel each way, whatever
// minimalClientSize says.
YExtent YColorPreview::GetMinimalSize() {
  YCaption* shownCaption = captionHandle.Get();
  const bool content = shownCaption != nullptr &&
                       ((shownCaption->options & (YCaption::kIcon | YCaption::kRichText | YCaption::kCustom)) != 0 ||
                        !shownCaption->text.IsEmpty());
  return content ? YStaticControl::GetMinimalSize() : YExtent{1, 1};
}

YPanel::YPanel(YControl* parentControl, const YString& controlName, bool framed)
    : YControl(parentControl, controlName) {
  controlType = framed ? kControlPanel : kControlEmpty;
  flags.tabStop = 0;
  MakePassive(*this);
  if (!framed) flags.useParentHelp = 1;
}

// Listeners get the panel as sender; the details of the request are not passed on.
void YPanel::OnCollapsedChanged(const YCollapseRequest& request) {
  static_cast<void>(request);
  YEventArgs args;
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
}
