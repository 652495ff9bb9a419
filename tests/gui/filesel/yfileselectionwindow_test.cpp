// The file selection window, the system file dialog's default and the audio file dialog,
// run modally on the headless screen over folders made in a temporary directory.
#include "gui/filesel/yfileselectionwindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../window/dialog_test_util.h"
#include "core/ymodule.h"
#include "generator/audio/ysamples.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yfilelistbox.h"
#include "gui/controls/yfileselector.h"
#include "gui/controls/ystatic.h"
#include "gui/filesel/yfiledialogs.h"
#include "gui/window/ymessagebox.h"
#include "temp_files.h"
#include "text_util.h"

namespace fs = std::filesystem;
using dialogtest::BoxText;
using testutil::S;
using testutil::U;

namespace {

// "a.xml", "b.xml" and "notes.txt" in "take 1", "Take 10" beside it.
struct Folders : testutil::TempFolder {
  Folders() {
    fs::create_directories(*this / "take 1");
    fs::create_directories(*this / "Take 10");
    // The content is a placeholder; what the tests use is which names exist. An "x" is enough for
    // listing, filtering and the rewrite question.
    for (const char* file : {"take 1/a.xml", "take 1/b.xml", "take 1/notes.txt"}) testutil::WriteFile(*this / file, "x");
  }
};

// Gives null when the modal loop shows another kind of window, such as a message box.
YFileSelectionWindow* AsWindow(YWindowControl* window) { return dynamic_cast<YFileSelectionWindow*>(window); }

// Selects the file of the list as a click does.
void ClickFile(YFileSelectionWindow* window, const std::string& name) {
  // Matches the exact name, case included. Selecting the item is followed by a direct call of the
  // click handler, which brings the name into the window. A name the filter hides is reported as a
  // failure and the handler is not called, but the test goes on.
  YFileListBox* list = window->selector->list;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if (S(static_cast<YFileListBoxItem*>(list->GetItem(i))->name) == name) {
      list->SelectItem(i, true);
      window->OnFileClicked(nullptr);
      return;
    }
  }
  ADD_FAILURE() << name << " is not listed";
}

// Joins the names in list order with "|", so one string comparison checks the filter, the order
// and the absence of further entries.
std::string Listed(YFileSelectionWindow* window) {
  std::string out;
  YFileListBox* list = window->selector->list;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    out += (i > 0 ? "|" : "") + S(static_cast<YFileListBoxItem*>(list->GetItem(i))->name);
  }
  return out;
}

// Holds what a run needs: the folders, one filter for "xml" and a module with a data folder name.
// The destructor resets the shared module pointer before the member it points to is destroyed.
struct Fixture : dialogtest::Screen {
  Fixture() {
    xml.Add(U("XML files"), U("xml"));
    module.dataFolderName = U("Product");
    YControl::SetStateModule(&module);
  }
  ~Fixture() { YControl::SetStateModule(nullptr); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  // Runs a window over the folders and gives each modal loop that waits the next answer.
  int32_t Run(bool save, const YFileFilters* filters, const char* name = "Test") {
    // The window lives only for this call, so its state file path and its full path are copied
    // into the fixture for checks afterwards. The full path is read after a cancel too. Runs with
    // the same name within a test meet the same state file.
    YFileSelectionWindow window(&owner, U(name), save, U("Choose"), filters, U(folders.Path()), 62);
    statePath = S(window.GetStateFilePath());
    const int32_t result = ycontrolwindow::ShowModal(&window);
    chosen = S(window.GetFullPath());
    return result;
  }
  YModule module;
  Folders folders;
  YFileFilters xml;
  std::string statePath;
  std::string chosen;
};

TEST(FileSelectionWindow, SavingTakesTheClickedNameWithoutItsExtensionAndAsksBeforeARewrite) {
  Fixture f;
  std::vector<std::string> seen;
  // Two answers are queued before the run. The first drives the selection window; the second is
  // taken by the message box that opens inside the first OnOk call, so this lambda is still
  // running while the box is answered.
  f.Answer([&](YWindowControl* w) {
    YFileSelectionWindow* window = AsWindow(w);
    ASSERT_NE(window, nullptr);
    window->NavigateTo(U("take 1"), true);
    EXPECT_EQ(S(window->pathEdit->GetText()), "take 1");
    EXPECT_EQ(Listed(window), "a.xml|b.xml");
    ClickFile(window, "b.xml");
    // The edit shows the name without the filter's extension and GetFileName puts it back: "b.xml"
    // is shown as "b" and read as "b.xml".
    EXPECT_EQ(S(window->fileNameEdit->GetText()), "b");
    EXPECT_EQ(S(window->GetFileName()), "b.xml");
    // When saving, the extension is added even to a name that already ends in it, so "c.xml" gives
    // "c.xml.xml".
    window->fileNameEdit->SetText(U("c.xml"));
    EXPECT_EQ(S(window->GetFileName()), "c.xml.xml");
    window->fileNameEdit->SetText(U("b"));
    window->OnOk(nullptr);  // asks; "No" keeps the window open
    // Zero means that no result is set yet, so the modal loop goes on and the same window can take
    // another name.
    EXPECT_EQ(window->modalResult, 0);
    window->fileNameEdit->SetText(U("new"));
    window->OnOk(nullptr);  // a new name closes at once
  });
  f.Answer([&](YWindowControl* box) {
    seen.push_back(BoxText(box));
    dynamic_cast<YMessageBoxWindow*>(box)->buttons[1]->Click({});
  });
  EXPECT_EQ(f.Run(true, &f.xml), kModalAccepted);
  // One question for two OnOk calls: "b" names an existing file and asks, "new" does not.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Are you sure you want to rewrite the file?\n\n" + (f.folders / "take 1/b.xml"));
  EXPECT_EQ(f.chosen, f.folders / "take 1/new.xml");
  // The window only picks a path. Creating the file is left to the caller.
  EXPECT_FALSE(fs::exists(f.folders / "take 1/new.xml"));
}

TEST(FileSelectionWindow, OpeningNeedsAFileAndADoubleClickChoosesIt) {
  Fixture f;
  std::vector<std::string> seen;
  // Counts the choice events. It is declared outside the answer because the handler is attached
  // inside it and the count has to be reachable there.
  struct Counter : YEventReceiver {
    void On(YEventArgs*) { ++count; }
    int32_t count = 0;
  } choices;
  f.Answer([&](YWindowControl* w) {
    YFileSelectionWindow* window = AsWindow(w);
    // No file is selected yet, so this opens the message box that the second answer closes, and
    // the window stays open with result 0.
    window->OnOk(nullptr);
    EXPECT_EQ(window->modalResult, 0);
    window->ChoiceEvent.AddHandler(&choices, &Counter::On);
    window->NavigateTo(U("take 1"), true);
    ClickFile(window, "notes.txt");
    // Stands for the double click. The event queue has to be run before the count is read, since
    // the choice event may still be waiting in it. The same call also accepts the window, as the
    // result of Run shows.
    window->OnFileChosen(nullptr);
    GlobalEventQueue.ExecutePendingEvents();
    EXPECT_EQ(choices.count, 1);
  });
  f.Answer([&](YWindowControl* box) {
    seen.push_back(BoxText(box));
    dynamic_cast<YMessageBoxWindow*>(box)->buttons[0]->Click({});
  });
  EXPECT_EQ(f.Run(false, nullptr), kModalAccepted);
  EXPECT_EQ(seen, std::vector<std::string>{"You have to select a file."});
  EXPECT_EQ(f.chosen, f.folders / "take 1/notes.txt");
}

TEST(FileSelectionWindow, TheFilterButtonSwitchesFiltersAndTheNextOpeningRestoresTheChoice) {
  Fixture f;
  YFileFilters two;
  two.Add(U("Audio files"), U("wav;rf64;yaf;aif;aiff;mp3;flac"));
  two.Add(U("Texts"), U("txt;xml"));
  // Gives the first filter one file to show, so switching filters swaps the list completely:
  // "a.wav" before, the three other files after.
  testutil::WriteFile(f.folders / "take 1/a.wav", "x");
  f.Answer([&](YWindowControl* w) {
    YFileSelectionWindow* window = AsWindow(w);
    ASSERT_NE(window->filterButton, nullptr);
    // The label lists the extensions in alphabetical order, not in the order they were added:
    // "wav" was given first and stands next to last.
    EXPECT_EQ(S(window->GetFilterLabel(0)), "Audio files (aif;aiff;flac;mp3;rf64;wav;yaf)");
    YString caption;
    YSharedCaption::GetText(window->filterButton->GetCaptionHandle(), caption);
    EXPECT_EQ(S(caption), "Audio files (aif;aiff;flac;mp3;rf64;wav;yaf)");
    window->NavigateTo(U("take 1"), false);
    EXPECT_EQ(Listed(window), "a.wav");
    // Calls the menu handler with the index of the second filter. The list is refilled in the
    // folder already open, without navigating again.
    window->OnFilterMenu(1);
    EXPECT_EQ(Listed(window), "a.xml|b.xml|notes.txt");
    ClickFile(window, "b.xml");
    window->OnOk(nullptr);
  });
  EXPECT_EQ(f.Run(false, &two), kModalAccepted);
  ASSERT_TRUE(fs::exists(f.statePath));
  // The second run has the same window name, so it starts from the state that the accepted run
  // saved: filter 1, folder "take 1" and file "b.xml".
  f.Answer([&](YWindowControl* w) {
    YFileSelectionWindow* window = AsWindow(w);
    EXPECT_EQ(window->filterIndex, 1);
    EXPECT_EQ(S(window->pathEdit->GetText()), "take 1");
    EXPECT_EQ(S(window->GetFileName()), "b.xml");
    window->CancelWindow();
  });
  EXPECT_EQ(f.Run(false, &two), kModalCancelled);
  // A stored index past the list keeps the first filter.
  YXmlItem state;
  YXmlItem::LoadFromFile(state, U(f.statePath));
  EXPECT_EQ(state.GetAttributeText(YHashedName("filterindex"), YString()), U("1"));
  // Two filters make 0 and 1 the usable indexes. The saved file is rewritten with 7, and the next
  // opening has to come up with filter 0.
  YVariant past;
  past.SetText(U("7"));
  state.SetAttribute(YHashedName("filterindex"), past);
  YXmlItem::SaveToFile(state, U(f.statePath), true);
  f.Answer([&](YWindowControl* w) {
    EXPECT_EQ(AsWindow(w)->filterIndex, 0);
    w->CancelWindow();
  });
  f.Run(false, &two);
}

TEST(FileSelectionWindow, CancelSavesNoStateAndAStoredFileNameIsAppliedOnce) {
  Fixture f;
  f.Answer([&](YWindowControl* w) {
    AsWindow(w)->NavigateTo(U("take 1"), false);
    w->CancelWindow();
  });
  EXPECT_EQ(f.Run(true, &f.xml), kModalCancelled);
  EXPECT_FALSE(fs::exists(f.statePath));

  // This window is never shown. Saving and loading its state are called directly, so one window
  // can load the same state twice.
  YFileSelectionWindow window(&f.owner, U("Twice"), true, U("Save"), &f.xml, U(f.folders.Path()), 62);
  YXmlItem state;
  window.NavigateTo(U("take 1"), false);
  window.SetFileName(U("a.xml"), false);
  // The state now holds the folder "take 1" and the file "a.xml". Folder and text are changed
  // afterwards, so a load that did nothing would show.
  window.SaveWindowState(state);
  window.NavigateTo(U("Take 10"), false);
  window.fileNameEdit->SetText(U("typed"));
  // The first load restores both folder and file; the edit shows "a" because the extension is
  // dropped when saving.
  window.LoadWindowState(state);
  EXPECT_EQ(S(window.pathEdit->GetText()), "take 1");
  EXPECT_EQ(S(window.fileNameEdit->GetText()), "a");
  window.NavigateTo(U("Take 10"), false);
  window.fileNameEdit->SetText(U("typed"));
  // The second load of the same state brings the folder back to "take 1" but leaves "typed" alone,
  // so a stored file name cannot overwrite later input.
  window.LoadWindowState(state);
  EXPECT_EQ(S(window.pathEdit->GetText()), "take 1");
  EXPECT_EQ(S(window.fileNameEdit->GetText()), "typed");
}

// A 16-bit mono WAV file of four frames.
void WriteWav(const std::string& path) {
  const unsigned char header[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16,  0,   0,   0,   1,  0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0,
                                  2,   0,   16,  0,   'd', 'a', 't', 'a', 8, 0, 0, 0, 0, 0x40, 0, 0xC0,
                                  0,   0,   0,   0};
  // The array contains zero bytes, so its size is passed along; a string built from the pointer
  // alone would end at the first zero.
  testutil::WriteFile(path, std::string(reinterpret_cast<const char*>(header), sizeof(header)));
}

TEST(LoadAudioFileDialog, LoadsTheChosenFileAndShowsWhyAnotherOneFailed) {
  Fixture f;
  WriteWav(f.folders / "take 1/tone.wav");
  testutil::WriteFile(f.folders / "take 1/broken.wav", "not audio");
  struct Case {
    const char* file;
    bool loads;
  };
  // Each case queues an answer for the window and one for a possible error box. The good file
  // opens no box, so its second answer stays unused.
  for (const Case& c : {Case{"tone.wav", true}, Case{"broken.wav", false}}) {
    SCOPED_TRACE(c.file);
    std::string title;
    std::vector<std::string> errors;
    f.Answer([&](YWindowControl* w) {
      YFileSelectionWindow* window = AsWindow(w);
      ASSERT_NE(window, nullptr);
      title = S(window->caption);
      EXPECT_EQ(S(window->name), "File_LoadAudio");
      window->NavigateTo(U("take 1"), true);
      ClickFile(window, c.file);
      window->OnOk(nullptr);
    });
    f.Answer([&](YWindowControl* box) {
      errors.push_back(BoxText(box));
      dynamic_cast<YMessageBoxWindow*>(box)->buttons[0]->Click({});
    });
    YSamples samples;
    YString path;
    // The path is filled in for both files. For "broken.wav" the call returns false, yet the path
    // still names the chosen file.
    EXPECT_EQ(LoadAudioFileDialog(&f.owner, samples, YString(), YString(), &path, U(f.folders.Path())), c.loads);
    EXPECT_EQ(title, "Load audio file");
    const std::string full = f.folders / (std::string("take 1/") + c.file);
    EXPECT_EQ(S(path), full);
    if (c.loads) {
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(samples.GetFrameCount(), 4);
      EXPECT_EQ(S(samples.FileName), full);
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{"Error loading file \"" + full + "\"."});
    }
    // Drops the error box answer left over from "tone.wav". Otherwise the next selection window
    // would receive it, and its cast to a message box would give null.
    f.answers.clear();
  }
  // Cancelled: nothing loads and the path stays.
  YSamples samples;
  YString path = U("kept");
  // The queue was emptied by the loop, so no answer accepts this window.
  EXPECT_FALSE(LoadAudioFileDialog(&f.owner, samples, U("Sample"), U("Other"), &path, U(f.folders.Path())));
  EXPECT_EQ(S(path), "kept");
}

// Stands in for a platform dialog without opening a window. It packs its arguments into the
// returned text, so one comparison shows that the save flag, the title and the filters arrived.
YString RecordingDialog(YControl*, bool save, const YString& title, const YFileFilters* filters) {
  return U(std::string(save ? "save " : "open ") + S(title) + (filters != nullptr ? " filtered" : ""));
}

TEST(SystemFileDialog, ThePlatformDialogAnswersAndTheDefaultIsTheSelectionWindow) {
  Fixture f;
  // Setting a dialog returns the one it replaces. It is put back before the second half, which
  // needs the default, and so that later tests do not meet the recording function.
  const YSystemFileDialog previous = SetSystemFileDialog(&RecordingDialog);
  EXPECT_EQ(S(ShowSystemFileDialog(&f.owner, true, U("Save screenshot"), &f.xml)), "save Save screenshot filtered");
  SetSystemFileDialog(previous);
  std::string title;
  f.Answer([&](YWindowControl* w) {
    YFileSelectionWindow* window = AsWindow(w);
    ASSERT_NE(window, nullptr);
    title = S(window->caption);
    ASSERT_NE(window->fileNameEdit, nullptr);
    // The folder is chosen through the tree with a full path instead of NavigateTo. The answer
    // joins that folder, the typed "settings" and the filter's extension into "Take
    // 10/settings.xml".
    window->selector->tree->SelectPath(U(f.folders / "Take 10"), true);
    window->fileNameEdit->SetText(U("settings"));
    window->OnOk(nullptr);
  });
  EXPECT_EQ(S(ShowSystemFileDialog(&f.owner, true, U("Save plugin settings"), &f.xml)),
            f.folders / "Take 10/settings.xml");
  EXPECT_EQ(title, "Save plugin settings");
  // Cancelled, the answer is empty.
  EXPECT_TRUE(ShowSystemFileDialog(&f.owner, false, U("Open"), nullptr).IsEmpty());
}

}  // namespace
