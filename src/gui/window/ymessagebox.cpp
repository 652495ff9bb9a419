#include "gui/window/ymessagebox.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "core/ymodule.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ystatic.h"
#include "gui/draw/ydrawer.h"
#include "gui/layout/ysidelayout.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ywindows.h"

namespace {

constexpr uint8_t kValueFont = 24;
constexpr uint8_t kPlainFont = 8;
constexpr int32_t kCloseIcon = 26;

struct ButtonSpec {
  YCaptionHandle caption;
  int32_t result = kModalAccepted;
};

YCaptionHandle TextCaption(const char* text) {
  return YCaptionHandle(YString::ConstructFromAscii(text), kValueFont);
}

int32_t RunBox(YControl* owner, YCaptionHandle message, const YString& title,
               const char* defaultTitle, int32_t bitmap, const ButtonSpec* specs, int32_t count,
               int32_t defaultButton, bool keepOnEscape) {
  YCaptionHandle icon;
  MakeStyleBitmapCaption(icon, bitmap, 0);
  const YString shownTitle = title.IsEmpty() ? YString::ConstructFromAscii(defaultTitle) : title;
  YMessageBoxWindow box(owner, shownTitle, std::move(message), std::move(icon), count,
                        defaultButton);
  ForcedCursorGuard cursor;
  for (int32_t i = 0; i < count; ++i) {
    box.buttons[i]->SetCaption(specs[i].caption);
    box.buttons[i]->modalValue = specs[i].result;
  }
  if (keepOnEscape) box.flags.closeOnEscape = 0;
  return ycontrolwindow::ShowModal(&box);
}

// The warning box's shower: only the thread that started the window system may open a
// framework window, and only one warning box at a time.
std::atomic<bool> g_frameworkWarnings{false};
std::thread::id g_warningThread;
std::atomic<bool> g_warningShowing{false};
thread_local int32_t t_systemWarnings = 0;

bool ShowFrameworkWarning(const YString& text) {
  if (!g_frameworkWarnings.load(std::memory_order_acquire)) return false;
  if (std::this_thread::get_id() != g_warningThread || t_systemWarnings > 0) return false;
  if (GetWindowSystem() == nullptr || g_warningShowing.exchange(true)) return false;
  struct Done {
    ~Done() { g_warningShowing.store(false); }
  } done;
  try {
    YCaptionHandle icon;
    MakeStyleBitmapCaption(icon, kStyleBitmapExclamation, 0);
    YCaptionHandle close;
    MakeStyledTextCaption(close, "Close", kCloseIcon, YCaption::kIconLeft);
    YMessageBoxWindow box(nullptr, YString("Error"), MessageText(text), std::move(icon), 1, 0);
    // A box that could not get a window of its own would vanish unseen.
    if (!box.flags.hasNativeWindow) return false;
    ForcedCursorGuard cursor;
    box.buttons[0]->SetCaption(close);
    ycontrolwindow::ShowModal(&box);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

ForcedCursorGuard::ForcedCursorGuard() {
  YWindows* manager = YWindows::Get();
  if (manager == nullptr) return;
  saved = manager->GetMode();
  manager->SetMode(-1);
  manager->UpdateActiveCursor();
}

ForcedCursorGuard::~ForcedCursorGuard() {
  YWindows* manager = YWindows::Get();
  if (manager == nullptr) return;
  manager->SetMode(saved);
  manager->UpdateActiveCursor();
}

YWindowControl* DialogOwnerWindow(YControl* owner) {
  if (owner == nullptr) return nullptr;
  auto* window = dynamic_cast<YWindowControl*>(owner->window != nullptr ? owner->window : owner);
  if (window == nullptr || window->flags.guiRoot) return nullptr;
  return window;
}

void GiveDialogAStyle(YWindowControl* dialog) {
  if (dialog == nullptr || dialog->style != nullptr) return;
  YWindowSystem* system = GetWindowSystem();
  YWindowControl* root = system != nullptr ? system->GetModuleParent() : nullptr;
  if (root != nullptr && root->style != nullptr) {
    dialog->SetStyleFrom(root);
    return;
  }
  YWindows* manager = YWindows::Get();
  if (manager == nullptr || manager->GetStyles().empty()) return;
  dialog->style = manager->GetStyles().front();
  dialog->style->PrepareInstance(dialog);
  dialog->Restyle();
}

void SizeDialogFromContent(YControl* dialog) {
  if (dialog == nullptr) return;
  if (!dialog->flags.minimalSizeFixed) {
    dialog->flags.autoMinimalWidth = 1;
    dialog->flags.autoMinimalHeight = 1;
  }
  dialog->flags.minimalSizeValid = 0;
  for (int32_t i = 0; i < dialog->GetChildCount(); ++i) SizeDialogFromContent(dialog->GetChild(i));
}

void MakeStyleBitmapCaption(YCaptionHandle& handle, int32_t bitmapId, uint8_t iconAlignment) {
  handle.Release();
  YCaption& caption = handle.Edit();
  caption.SetStandardBitmap(bitmapId);
  caption.iconAlignment = iconAlignment;
}

YCaptionHandle MessageText(const YString& text) { return YCaptionHandle(text, kPlainFont); }

YMessageBoxWindow::YMessageBoxWindow(YControl* owner, const YString& title,
                                     YCaptionHandle message, YCaptionHandle iconCaption,
                                     int32_t count, int32_t defaultButton)
    : YWindowControl(nullptr, YString()) {
  controlType = kControlWindow;
  ycontrolwindow::CreateWindow(this, DialogOwnerWindow(owner), title, 1, YPoint{}, YExtent{1, 1},
                               false);
  GiveDialogAStyle(this);
  int32_t textWidth = 0;
  if (YCaption* shownCaption = message.Get()) {
    std::unique_ptr<YDrawer> drawer(CreateMeasuringDrawer(this));
    int32_t width = 0;
    int32_t height = 0;
    shownCaption->GetPreferredSize(message, *drawer, width, height);
    size.x = std::min(width, ScaleX(800));
    textWidth = size.x;
  }
  flags.resizableX = 0;
  flags.resizableY = 0;
  flags.resizableFromPlastic = 0;
  flags.closeWhenDeactivated = 0;
  flags.autoSaveState = 0;

  // The caller's caption may be shown elsewhere: the box changes its own copy.
  YCaption& own = message.Edit();
  own.alignment = 0;
  if (own.textFlags == kValueFont) own.textFlags = kPlainFont;

  messageControl = new YStatic(this, YString("Info"), message, true);
  messageControl->flags.plasticAdaptSize = 1;
  messageControl->layoutRatio = {100, 100};
  messageControl->layoutBorder = {10, 10};
  // The text's own width, up to the cap, inside the control's borders: a box as wide as the
  // text alone left it a little too narrow for its line, which the caption then wrapped into
  // a narrow centred column. Nor does the text keep the aspect of its minimal size (which
  // controls do by default): it takes the box's width.
  const int32_t unit = std::max(ScaleX(100), 1);
  messageControl->minimalClientSize.x =
      std::max(150, static_cast<int32_t>((static_cast<int64_t>(textWidth) * 100 + unit - 1) / unit));
  messageControl->flags.layoutSaveRatioX = 0;
  messageControl->flags.layoutSaveRatioY = 0;
  SetClientControl(messageControl);

  buttonCount = std::clamp(count, 0, kMaxButtons);
  auto* row = new YSideLayout(this, YSideLayout::kBottom);
  for (int32_t i = 0; i < buttonCount; ++i) {
    YString buttonName("Button");
    buttonName.Append(YString::FromInteger(i));
    auto* button = new YButton(this, buttonName, YCaptionHandle(YString(), kValueFont));
    button->modalValue = kModalAccepted;
    button->minimalClientSize.y = 24;
    buttons[i] = button;
    row->AddControlDefault(button);
  }
  if (defaultButton >= 0 && defaultButton < buttonCount) {
    buttons[defaultButton]->SetDefaultButton();
    buttons[defaultButton]->SetFocus();
  }
  spareLayout = new YSideLayout(this, YSideLayout::kBottom);
  flags.helpKeys = 0;
  captionButtons &= static_cast<uint8_t>(~8);
  iconCaption.Release();
  SizeDialogFromContent(this);
}

void ErrorBox(YControl* owner, YCaptionHandle message, const YString& title) {
  ButtonSpec close;
  MakeStyledTextCaption(close.caption, "Close", kCloseIcon, YCaption::kIconLeft);
  RunBox(owner, std::move(message), title, "Error", kStyleBitmapExclamation, &close, 1, 0, false);
}

void InformationBox(YControl* owner, YCaptionHandle message, const YString& title) {
  const ButtonSpec close{TextCaption("Close"), kModalAccepted};
  RunBox(owner, std::move(message), title, "Information", kStyleBitmapNotice, &close, 1, 0, false);
}

bool QuestionBox(YControl* owner, YCaptionHandle message, bool yesIsDefault,
                 const YString& title) {
  const ButtonSpec answers[] = {{TextCaption("Yes"), kModalYes}, {TextCaption("No"), kModalNo}};
  return RunBox(owner, std::move(message), title, "Question", kStyleBitmapQuestion, answers, 2,
                yesIsDefault ? 0 : 1, true) == kModalYes;
}

int32_t ChoiceBox(YControl* owner, YCaptionHandle message, const YCaptionHandle& first,
                  const YCaptionHandle& second, const YCaptionHandle& third,
                  int32_t defaultButton, const YString& title) {
  // The window's cancelled result (Escape, the close command, a cancelled owner) would be the
  // second answer's 2: the buttons end the box with results of their own instead.
  constexpr int32_t kFirstAnswer = 101;
  const ButtonSpec answers[] = {
      {first, kFirstAnswer}, {second, kFirstAnswer + 1}, {third, kFirstAnswer + 2}};
  const int32_t result = RunBox(owner, std::move(message), title, "Question",
                                kStyleBitmapQuestion, answers, 3, defaultButton, false);
  const int32_t answer = result - kFirstAnswer + 1;
  return answer >= 1 && answer <= 3 ? answer : kChoiceBoxCancelled;
}

void InstallFrameworkWarningBox() {
  g_warningThread = std::this_thread::get_id();
  g_frameworkWarnings.store(true, std::memory_order_release);
  SetWarningBoxShower(&ShowFrameworkWarning);
}

YSystemWarningScope::YSystemWarningScope() { ++t_systemWarnings; }
YSystemWarningScope::~YSystemWarningScope() { --t_systemWarnings; }

void RemoveFrameworkWarningBox() {
  g_frameworkWarnings.store(false, std::memory_order_release);
  SetWarningBoxShower(nullptr);
}
