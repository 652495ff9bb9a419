/*
 * Runs modal file selection windows and turns their result into a path or a loaded sample.
 * ShowSystemFileDialog calls the installed platform function or, when there is none,
 * DefaultDialog; LoadAudioFileDialog uses the framework's window in either case. Cancelling gives
 * an empty path or false.
 */
#include "gui/filesel/yfiledialogs.h"

#include <atomic>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "generator/audio/ysamples.h"
#include "gui/filesel/yfileselectionwindow.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"
#include "io/yfileicons.h"

namespace {

// The options every caller of the file selection window gives its selector.
constexpr uint16_t kSelectorOptions = 62;

YString DefaultDialog(YControl* owner, bool save, const YString& title, const YFileFilters* filters) {
  YFileSelectionWindow window(owner, YString::ConstructFromAscii(save ? "SystemSave" : "SystemOpen"), save, title,
                              filters, YString(), kSelectorOptions);
  if (ycontrolwindow::ShowModal(&window) != kModalAccepted) return YString();
  return window.GetFullPath();
}

std::atomic<YSystemFileDialog> g_dialog{nullptr};

}  // namespace

YSystemFileDialog SetSystemFileDialog(YSystemFileDialog dialog) {
  return g_dialog.exchange(dialog, std::memory_order_acq_rel);
}

YString ShowSystemFileDialog(YControl* owner, bool save, const YString& title, const YFileFilters* filters) {
  // Loaded once into a local, so a dialog swapped by another thread between the null test and the
  // call cannot turn the call into one through null.
  const YSystemFileDialog dialog = g_dialog.load(std::memory_order_acquire);
  return dialog != nullptr ? dialog(owner, save, title, filters) : DefaultDialog(owner, save, title, filters);
}

bool LoadAudioFileDialog(YControl* parent, YSamples& target, const YString& title, const YString& dialogId,
                         YString* outPath, const YString& rootPath) {
  const YString shownTitle = title.IsEmpty() ? YString::ConstructFromAscii("Load audio file") : title;
  const YString id = dialogId.IsEmpty() ? YString::ConstructFromAscii("LoadAudio") : dialogId;
  YFileSelectionWindow window(parent, id, false, shownTitle, &GetAudioFileFilters(), rootPath, kSelectorOptions);
  if (ycontrolwindow::ShowModal(&window) != kModalAccepted) return false;
  const YString path = window.GetFullPath();
  // Handed out before loading, so the caller also learns the path of a file that fails to load.
  if (outPath != nullptr) *outPath = path;
  try {
    target.LoadFile(path);
    // Reached only when LoadFile did not throw; after a failure this function leaves the name as
    // it was.
    target.FileName = path;
  } catch (const YException&) {
    YFormatter text(YString::ConstructFromAscii("Error loading file \"{0}\"."));
    text.Arg(path);
    ErrorBox(parent, MessageText(text.GetText()));
    return false;
  }
  return true;
}
