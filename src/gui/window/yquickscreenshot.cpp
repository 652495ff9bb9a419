// Quick window screenshots.
#include "gui/window/yquickscreenshot.h"

#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/image/ybitmap.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "gui/window/ywindowsystem.h"
#include "io/yfile.h"

namespace {

// Past two digits the numbers go on; this many pictures per product is the end.
constexpr int32_t kLastNumber = 99999;

// The special mode ends however the capture does, and before an error box shows.
struct SpecialMode {
  SpecialMode() {
    if (YWindows* manager = YWindows::Get()) manager->BeginSpecialMode();
  }
  ~SpecialMode() { End(); }
  void End() {
    if (ended) return;
    ended = true;
    if (YWindows* manager = YWindows::Get()) manager->EndSpecialMode();
  }
  bool ended = false;
};

}  // namespace

YString QuickScreenshotProduct(const YString& title) {
  static const YString kPrefix("Yorvane ");
  YString name = title;
  for (int32_t at = name.FindNoCase(kPrefix); at >= 0; at = name.FindNoCase(kPrefix, at)) {
    name.ReplaceRange(at, kPrefix.GetLength(), YString());
  }
  return name;
}

YString NextQuickScreenshotPath(const YString& folder, const YString& product) {
  for (int32_t number = 0; number <= kLastNumber; ++number) {
    YString file = product;
    file.Append(YString::FromInteger(number, 10, 2, u'0'));
    file.Append(YString(".png"));
    YString path = YFile::CombinePath(folder, file);
    if (!YFile::Exists(path)) return path;
  }
  ThrowYException(YString("There is no free file name for a screenshot."));
}

YString SaveQuickScreenshot(YControl* control) {
  if (control == nullptr) return YString();
  SpecialMode mode;
  try {
    const YString screenshots = YDataFolders::GetDataPath_File_User(YString("SCREENSHOTS"));
    YControl* top = control->window != nullptr ? control->window : control;
    auto* window = dynamic_cast<YWindowControl*>(top);
    YBitmap picture;
    if (window == nullptr || !window->GetSystem()->GetScreenShot(window, picture)) {
      ThrowYException(YString("Empty image cannot be saved to PNG."));
    }
    const YString product =
        QuickScreenshotProduct(control->guiModule != nullptr ? control->guiModule->name : YString());
    const YString folder = YFile::CombinePath(screenshots, product);
    YFile::CreatePath(folder);
    const YString path = NextQuickScreenshotPath(folder, product);
    picture.SavePng(path);
    return path;
  } catch (const YException& error) {
    mode.End();
    ErrorBox(control, MessageText(error.message));
  }
  return YString();
}
