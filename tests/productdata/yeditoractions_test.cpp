// The product editor's commands that ask the user for a file: the settings menu's "Save
// screenshot" through the system save dialog, and the "copyab" switch, which copies the
// preset slot, or with Ctrl saves and with Alt loads a settings file through the file
// selection window. Files are read back by the framework and, independently, by Pillow and
// Python's base64 and zlib.
#include "product/yeditoractions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "control/ymultiparameter.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yfileselector.h"
#include "gui/controls/ystatic.h"
#include "gui/description/yeditorsettings.h"
#include "gui/description/yeditorsettingsmenu.h"
#include "gui/filesel/yfiledialogs.h"
#include "gui/filesel/yfileselectionwindow.h"
#include "gui/image/ybitmap.h"
#include "gui/window/dialog_test_util.h"
#include "gui/window/ymessagebox.h"
#include "io/yfilefilters.h"
#include "io/ystream.h"
#include "io/yxmlbinary.h"
#include "io/yxmlitem.h"
#include "plugin/yguidescription.h"
#include "product_editor_fixture.h"
#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using dialogtest::BoxText;
using producteditortest::Description;
using producteditortest::Drain;
using producteditortest::ProductEditor;
using testutil::S;

using testutil::T;

// ---- the system save dialog, as the platform would run it ----

struct DialogCall {
  bool save = false;
  std::string title;
  std::vector<std::string> filters;  // "name:ext;ext"
};
std::vector<DialogCall> gDialogCalls;
std::string gDialogAnswer;

YString AnsweringDialog(YControl*, bool save, const YString& title, const YFileFilters* filters) {
  DialogCall call{save, S(title), {}};
  if (filters != nullptr) {
    for (int32_t i = 0; i < filters->filters.GetCount(); ++i) {
      const YFileFilter& filter = *filters->filters[i];
      std::string text = S(filter.name) + ":";
      for (int32_t e = 0; e < filter.extensions.GetCount(); ++e) {
        text += (e > 0 ? ";" : "") + S(filter.extensions[e]);
      }
      call.filters.push_back(text);
    }
  }
  gDialogCalls.push_back(call);
  return T(gDialogAnswer);
}

// The pixels as Pillow reads them, in the bitmap's own word order; empty when not a PNG.
std::string PillowPixels(const std::string& path, int32_t& width, int32_t& height) {
  const testutil::TempFile out;
  const std::vector<double> size =
      testutil::ParseNumbers(testutil::RunReference("png_pixels.py", {path, out.path}));
  if (size.size() != 2) return std::string();
  width = static_cast<int32_t>(size[0]);
  height = static_cast<int32_t>(size[1]);
  return testutil::ReadFile(out.path);
}

std::string Words(const YBitmap& bitmap) {
  const auto* bytes = reinterpret_cast<const char*>(bitmap.GetPixels());
  return std::string(bytes, static_cast<size_t>(bitmap.GetWidth()) * bitmap.GetHeight() * 4);
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string PlainBinary(const YXmlItem& item) {
  YMemoryStream stream;
  YXmlItem::WriteBinary(item, stream, false);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::string PlainText(const YXmlItem& item) {
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, false);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// zlib's own compressor, not the framework's.
std::string Zlib(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           static_cast<uLong>(bytes.size()));
  out.resize(size);
  return out;
}

class EditorFileCommands : public ProductEditor {
 protected:
  void SetUp() override {
    descriptor = Description("", "<control target=\"copyab\" pos=\"782,362\" height=\"38\" image=\"Invert\"/>");
    Make(&descriptor);
    windows->dialogResponder = [this](YWindowControl* window) {
      if (window == nullptr || answers.empty()) return;
      std::function<void(YWindowControl*)> answer = std::move(answers.front());
      answers.erase(answers.begin());
      answer(window);
    };
    previousDialog = SetSystemFileDialog(&AnsweringDialog);
    gDialogCalls.clear();
  }
  void TearDown() override {
    SetSystemFileDialog(previousDialog);
    ProductEditor::TearDown();
  }

  // The next modal window that waits gets answer; a window left without one is cancelled.
  void Answer(std::function<void(YWindowControl*)> answer) { answers.push_back(std::move(answer)); }
  // Error boxes are recorded and closed.
  void AnswerWithBox() {
    Answer([this](YWindowControl* box) {
      boxes.push_back(BoxText(box));
      if (auto* shownBox = dynamic_cast<YMessageBoxWindow*>(box)) shownBox->buttons[0]->Click({});
    });
  }

  // A right click on the background, where no control lies, with command chosen in the menu.
  void ChooseFromMenu(CustomPluginEditor& editor, int32_t command) {
    windows->chosenCommand = command;
    windows->mouseKeys = 0;
    Send(editor, YControlEvent::kRightDown, 4, 4, YControlEvent::kRightButton);
    Send(editor, YControlEvent::kRightUp, 4, 4, 0);
    Drain();
  }

  // A click on the "copyab" switch with the modifier keys held.
  void ClickCopy(CustomPluginEditor& editor, uint8_t modifiers) {
    YControl* button = Child(editor, "copyab");
    ASSERT_NE(button, nullptr);
    const int32_t x = button->windowPosition.x + button->size.x / 2;
    const int32_t y = button->windowPosition.y + button->size.y / 2;
    windows->mouseKeys = modifiers;
    Send(editor, YControlEvent::kLeftDown, x, y, YControlEvent::kLeftButton | modifiers);
    Send(editor, YControlEvent::kLeftUp, x, y, modifiers);
    Drain();
    windows->mouseKeys = 0;
  }

  // Answers the settings window: checks what it shows, then picks name in folder and
  // confirms (or, with an empty name, cancels).
  void AnswerSettingsWindow(bool save, const std::string& folder, const std::string& name) {
    Answer([=, this](YWindowControl* w) {
      auto* window = dynamic_cast<YFileSelectionWindow*>(w);
      ASSERT_NE(window, nullptr);
      shown.push_back(S(window->name) + " " + S(window->caption) + " " + std::to_string(window->selector->options) +
                      " " + S(window->GetFilterLabel(0)) + (window->fileNameEdit != nullptr ? " save" : " open"));
      if (name.empty()) {
        window->Finish(kModalCancelled);
        return;
      }
      if (save) {
        window->selector->tree->SelectPath(T(folder), true);
        window->fileNameEdit->SetText(T(name));
      } else {
        window->selector->SelectFile(T(folder + "/" + name));
      }
      window->OnOk(nullptr);
    });
  }

  // The plug-in's complete settings as the settings commands store them.
  void StoreSettings(YXmlItem& settings) {
    settings.name = YString(yeditorsettings::kItemName);
    plugin->StorePreset(settings, YString());
  }
  // The settings with the A/B mix at value, and their "$" line.
  std::string SettingsAt(double mix, YXmlItem& settings) {
    SetMix(mix);
    StoreSettings(settings);
    return S(yeditorsettings::ToLine(settings));
  }

  YMultiParameterValue& Mix() { return plugin->MultiParameters[0]->GetValueParameter(); }
  void SetMix(double value) {
    Mix().SetNormalized(value);
    Mix().SetValueAndNotify(true, false, true);
    Drain();
  }

  std::string descriptor;
  std::vector<std::function<void(YWindowControl*)>> answers;
  std::vector<std::string> boxes;
  std::vector<std::string> shown;
  YSystemFileDialog previousDialog = nullptr;
};

// "Save screenshot" asks the system save dialog for a PNG file and writes the editor's
// pixels there at the window's size: a name without an extension gets ".png", any other
// extension stays as typed, and a dismissed dialog writes nothing.
TEST_F(EditorFileCommands, SaveScreenshotWritesTheEditorsPixelsWhereTheDialogSays) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  testutil::TempFolder folder;
  const struct {
    const char* typed;  // empty: the dialog is dismissed
    const char* written;
    int32_t zoom;       // the zoom entry chosen first, or -1
  } cases[] = {
      {"shot", "shot.png", -1},
      {"upper.PNG", "upper.PNG", -1},
      {"other.jpg", "other.jpg", -1},
      {"dotted.name.png", "dotted.name.png", -1},
      {"large", "large.png", 3},  // 150 %: 900 x 900
      {"", "", -1},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.zoom >= 0) ChooseFromMenu(*editor, c.zoom);
    gDialogCalls.clear();
    gDialogAnswer = *c.typed != 0 ? folder / c.typed : std::string();
    ChooseFromMenu(*editor, ysettingsmenu::kScreenshot);
    ASSERT_EQ(gDialogCalls.size(), 1u);
    EXPECT_TRUE(gDialogCalls[0].save);
    EXPECT_EQ(gDialogCalls[0].title, "Save screenshot");
    EXPECT_EQ(gDialogCalls[0].filters, (std::vector<std::string>{"PNG files:png"}));
    if (*c.written != 0) expected.push_back(c.written);
    EXPECT_EQ(folder.Names().size(), expected.size());
    if (*c.written == 0) continue;

    YBitmap window;
    ASSERT_TRUE(windows->GetScreenShot(editor, window));
    EXPECT_EQ(window.GetWidth(), editor->size.x);
    EXPECT_EQ(window.GetHeight(), editor->size.y);
    int32_t width = 0;
    int32_t height = 0;
    const std::string pixels = PillowPixels(folder / c.written, width, height);
    EXPECT_EQ(width, editor->size.x);
    EXPECT_EQ(height, editor->size.y);
    EXPECT_TRUE(pixels == Words(window)) << "the picture is not the editor's window";
  }
  EXPECT_EQ(editor->size, (YExtent{900, 900}));
  EXPECT_TRUE(boxes.empty());
}

// A file that cannot be written is reported in the error box; nothing is left behind.
TEST_F(EditorFileCommands, AScreenshotThatCannotBeWrittenShowsTheError) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  testutil::TempFolder folder;
  gDialogAnswer = folder / "missing/shot";
  AnswerWithBox();
  ChooseFromMenu(*editor, ysettingsmenu::kScreenshot);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].empty());
  EXPECT_TRUE(folder.Names().empty());
}

// A plain click copies the active slot's values, folder and name to the other slot.
TEST_F(EditorFileCommands, APlainClickCopiesTheActiveSlotToTheOther) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  YGuiDescription& d = *plugin->guiDescription;
  SetMix(0.25);
  plugin->SwitchPresetSlot();
  SetMix(0.75);
  plugin->SwitchPresetSlot();
  ASSERT_EQ(d.activeSlot, 0);
  plugin->CurrentPresetName(YString()) = YString("Warm");
  ClickCopy(*editor, 0);
  EXPECT_TRUE(answers.empty() && shown.empty());  // no window opens
  EXPECT_DOUBLE_EQ(d.slotValuesB[0], 0.25);
  EXPECT_EQ(S(d.presetNamesB[0]), "Warm");
  plugin->SwitchPresetSlot();
  EXPECT_EQ(d.activeSlot, 1);
  EXPECT_DOUBLE_EQ(Mix().GetNormalized(), 0.25);
}

// With Ctrl (also with Alt as well: Ctrl comes first) the settings are saved in the window
// "SaveSettings": one "$" line and CR LF, whose base64 and zlib decode, independently of the
// framework, to the binary form of the plug-in's complete settings.
TEST_F(EditorFileCommands, CtrlSavesTheCompleteSettingsAsOneLine) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  testutil::TempFolder folder;
  SetMix(0.4);
  const struct {
    uint8_t modifiers;
    const char* typed;
    const char* written;
  } cases[] = {
      {YControlEvent::kControl, "mine", "mine.settings"},
      {YControlEvent::kControl | YControlEvent::kAlt, "both", "both.settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    shown.clear();
    AnswerSettingsWindow(true, folder.Path(), c.typed);
    ClickCopy(*editor, c.modifiers);
    EXPECT_EQ(shown, (std::vector<std::string>{"File_SaveSettings Save settings 62 Settings files (settings) save"}));
    const std::string bytes = testutil::ReadFile(folder / c.written);
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], '$');
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(bytes.find_first_of("\r\n"), bytes.size() - 2);

    YXmlItem settings;
    StoreSettings(settings);
    std::string decoded;
    ASSERT_NO_THROW(decoded = testutil::RunReference("settings_line.py", {folder / c.written}));
    EXPECT_EQ(decoded, Hex(PlainBinary(settings)) + "\n");
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"both.settings", "mine.settings"}));
  EXPECT_TRUE(boxes.empty());
}

// What Ctrl saves, Alt loads back, also while the XML writers write text: the line then
// carries the compressed XML text.
TEST_F(EditorFileCommands, WhatCtrlSavesAltLoadsBackAlsoAsText) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  testutil::TempFolder folder;
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text);
    const std::string name = text ? "text" : "binary";
    DisableYBX = text;
    SetMix(0.3);
    AnswerSettingsWindow(true, folder.Path(), name);
    ClickCopy(*editor, YControlEvent::kControl);
    DisableYBX = false;
    std::string decoded;
    ASSERT_NO_THROW(decoded = testutil::RunReference("settings_line.py", {folder / (name + ".settings")}));
    EXPECT_EQ(decoded.rfind(Hex("<"), 0) == 0, text) << decoded.substr(0, 16);
    SetMix(0.9);
    AnswerSettingsWindow(false, folder.Path(), name + ".settings");
    ClickCopy(*editor, YControlEvent::kAlt);
    EXPECT_NEAR(Mix().GetNormalized(), 0.3, 1e-9);
  }
  EXPECT_TRUE(boxes.empty());
}

// With Alt a settings file in any stored form loads the settings it holds as one undo step.
TEST_F(EditorFileCommands, AltLoadsASettingsFileOfEveryFormAsOneUndoStep) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  testutil::TempFolder folder;
  YXmlItem settings;
  const std::string line = SettingsAt(0.25, settings);
  const struct {
    const char* form;
    std::string bytes;
  } cases[] = {
      {"dollar line", line + "\r\n"},
      {"dollar line without its line end", line},
      {"binary", PlainBinary(settings)},
      {"zlib text", Zlib(PlainText(settings))},
      {"text", PlainText(settings)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    testutil::WriteFile(folder / "in.settings", c.bytes);
    SetMix(0.75);
    plugin->ClearUndoHistory();
    shown.clear();
    AnswerSettingsWindow(false, folder.Path(), "in.settings");
    ClickCopy(*editor, YControlEvent::kAlt);
    EXPECT_EQ(shown, (std::vector<std::string>{"File_SaveSettings Load settings 62 Settings files (settings) open"}));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_NEAR(Mix().GetNormalized(), 0.25, 1e-9);
    ASSERT_TRUE(plugin->CanUndo());
    plugin->Undo();
    Drain();
    EXPECT_NEAR(Mix().GetNormalized(), 0.75, 1e-9);
    EXPECT_FALSE(plugin->CanUndo());
    boxes.clear();
  }
}

// A file that holds no settings shows the reader's error and changes nothing; a dismissed
// window neither loads nor saves.
TEST_F(EditorFileCommands, ACorruptFileOrADismissedWindowChangesNothing) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  testutil::TempFolder folder;
  YXmlItem settings;
  const std::string line = SettingsAt(0.25, settings);
  const std::string binary = PlainBinary(settings);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"words", "no settings in here\r\n"},
      {"half a line", line.substr(0, line.size() / 2) + "\r\n"},
      {"a line with a foreign character", line.substr(0, 40) + "*" + line.substr(41) + "\r\n"},
      {"cut binary", binary.substr(0, binary.size() / 2)},
      {"foreign XML", "<preset Vendor=\"Brisvane\"/>"},
  };
  SetMix(0.75);
  plugin->ClearUndoHistory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::WriteFile(folder / "bad.settings", c.bytes);
    host->calls.clear();
    AnswerSettingsWindow(false, folder.Path(), "bad.settings");
    AnswerWithBox();
    ClickCopy(*editor, YControlEvent::kAlt);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].empty());
    boxes.clear();
    EXPECT_NEAR(Mix().GetNormalized(), 0.75, 1e-9);
    EXPECT_FALSE(plugin->CanUndo());
    EXPECT_TRUE(host->calls.empty());
  }
  // Dismissed: loading changes nothing, saving writes nothing.
  for (const uint8_t modifiers : {YControlEvent::kAlt, YControlEvent::kControl}) {
    shown.clear();
    AnswerSettingsWindow(modifiers == YControlEvent::kControl, folder.Path(), "");
    ClickCopy(*editor, modifiers);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_NEAR(Mix().GetNormalized(), 0.75, 1e-9);
    EXPECT_FALSE(plugin->CanUndo());
    EXPECT_TRUE(boxes.empty());
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"bad.settings"}));
}

}  // namespace
