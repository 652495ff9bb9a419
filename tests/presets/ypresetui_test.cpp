// The actions that talk to the user, through a scripted stand-in for the interface.
#include "presets/ypresetui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "preset_fixture.h"
#include "presets/ypresetbackup.h"
#include "presets/ypresetmanager.h"

using testutil::S;
using testutil::U;

namespace {

// Stands in for the user interface that the preset code reaches through PresetUI(), and registers
// itself there for as long as it lives. Questions are answered from the fields a test sets
// beforehand, and most calls add a line to log, so tests can compare both what was asked for and
// in which order. Most tests create their manager and presets first, so that setup logs nothing,
// and the manager then outlives the interface. The test of the window toggle does the reverse to
// see what the manager's end destroys.
struct ScriptedUI : YPresetUI {
  ScriptedUI() { PresetUI() = this; }
  ~ScriptedUI() override { PresetUI() = nullptr; }
  int32_t RunMenu(YControl*, const YPresetMenuItem* items, int32_t count) override {
    // Starting afresh leaves menu with the entries of the latest call, written as text and
    // command, such as "Two=1".
    menu.clear();
    for (int32_t i = 0; i < count; ++i) menu.push_back(S(items[i].text) + "=" + std::to_string(items[i].command));
    return menuAnswer;
  }
  void ErrorBox(YControl*, const YString& message) override { log.push_back("error: " + S(message)); }
  bool QuestionBox(YControl*, const YString& text) override {
    log.push_back("question: " + S(text));
    return yes;
  }
  int32_t ChoiceBox(YControl*, const YString&, const YString&, const YStringArray&) override { return choice; }
  void InformationBox(YControl*, const YString& text) override { log.push_back("info: " + S(text)); }
  void ViewTextDialog(YControl*, const YString& title, const YString& text) override {
    log.push_back(S(title) + ": " + S(text));
  }
  bool ChooseFile(YControl*, const YPresetFileRequest& request, YString& chosen, YString& info) override {
    log.push_back("file " + S(request.windowName) + " " + S(request.extension));
    // Both outputs are written even when the answer is a cancel, which an empty file stands for.
    chosen = U(file);
    info = U(infoText);
    return !file.empty();
  }
  bool ChooseDirectory(YControl*, const YString&, const YString&, YString& chosen) override {
    chosen = U(file);
    return !file.empty();
  }
  // Buttons, controls and windows are handles the script names; it never looks inside them.
  void SetButtonCaption(YCaptionButton* button, const YString& text, int32_t icon) override {
    log.push_back("caption " + Name(button) + " " + S(text) + " " + std::to_string(icon));
  }
  void EnableButton(YCaptionButton* button, bool enabled) override {
    log.push_back((enabled ? "enable " : "disable ") + Name(button));
  }
  void RestyleControl(YControl* control) override { log.push_back("restyle " + Name(control)); }
  YCaptionButton* AddCaptionButton(YControl* host, const YPresetButtonRequest& r) override {
    log.push_back("button on " + Name(host) + ": " + S(r.name) + " '" + S(r.text) + "' " +
                  std::to_string(r.icon) + " " + std::to_string(r.order) + " " + S(r.helpText));
    // Returning null plays an interface that can't make the button.
    return makesButtons ? Handle<YCaptionButton>(9) : nullptr;
  }
  // Whatever button is asked about, the same event comes back, so firing click runs the handlers
  // connected for all of them.
  YEvent<YEventArgs>* GetClickEvent(YCaptionButton*) override { return &click; }
  YPresetsWindow* CreatePresetsWindow(YPresetManager&, YControl* parent) override {
    // Windows are numbered from 1 in the order they are made, so "#3" in the log is the third. A
    // button may carry the same number; the wording of the log line tells them apart.
    YPresetsWindow* made = Handle<YPresetsWindow>(++windowsMade);
    log.push_back("create " + Name(made) + " over " + Name(parent));
    return made;
  }
  void ShowPresetsWindow(YPresetsWindow* window, YControl*, bool popup) override {
    log.push_back("show " + Name(window) + (popup ? " popup" : ""));
  }
  bool IsPresetsWindowShown(YPresetsWindow*) override { return windowShown; }
  void DestroyPresetsWindow(YPresetsWindow* window) override { log.push_back("destroy " + Name(window)); }

  template <typename T>
  static T* Handle(int n) {
    // The pointer is an address inside handles and not a real object, so it may be compared and
    // named but never dereferenced. The index must stay below 64.
    return reinterpret_cast<T*>(&handles[n]);
  }
  template <typename T>
  static std::string Name(T* handle) {
    if (handle == nullptr) return "none";
    // The distance from the start of the array gives back the number passed to Handle: Handle(5)
    // is named "#5".
    return "#" + std::to_string(reinterpret_cast<const char*>(handle) - handles);
  }
  static char handles[64];

  // No menu entry carries this command, so by default the menu is dismissed.
  int32_t menuAnswer = -1;
  bool yes = false;
  int32_t choice = 0;
  std::string file;
  std::string infoText;
  std::vector<std::string> menu;
  std::vector<std::string> log;
  bool makesButtons = true;
  bool windowShown = true;
  int windowsMade = 0;
  YEvent<YEventArgs> click;
};

char ScriptedUI::handles[64];

// The name decides the presets file, Ui.presets, which the backup test finds in its report.
struct Bound : presettest::BoundManager {
  Bound() : BoundManager("Ui") {}
};

}  // namespace

TEST(YPresetUI, TheQuickMenuListsTheRootPresets) {
  Bound b;
  b.Create("One", 1);
  b.Create("Two", 2);
  b.Create("Deep/Three", 3);
  ScriptedUI ui;
  // Command 1 is the second root preset, so the target receives the value 2. Three lies in a
  // folder and isn't offered.
  ui.menuAnswer = 1;
  EXPECT_EQ(b.manager.ShowPresetMenu(nullptr), 0);
  EXPECT_EQ(ui.menu, (std::vector<std::string>{"One=0", "Two=1", "Add=100000", "Presets=100001"}));
  EXPECT_EQ(b.target.value, 2);
  EXPECT_TRUE(b.manager.current.id.IsEmpty()) << "the menu leaves the current preset alone";
  ui.menuAnswer = 100001;
  // The result is 1 when the Presets entry was chosen, and 0 for a picked preset or a dismissed
  // menu.
  EXPECT_EQ(b.manager.ShowPresetMenu(nullptr), 1);
  ui.menuAnswer = -1;
  EXPECT_EQ(b.manager.ShowPresetMenu(nullptr), 0);
}

TEST(YPresetUI, BackupAndRestoreReportAndAskFirst) {
  presettest::DataRoot root;
  Bound b;
  b.Create("One", 1);
  ScriptedUI ui;
  ui.file = root.root + "/all.presetbackup";
  OnBackupPresets(nullptr);
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.back(), "Backup: Backup has been successful, processed 1 preset files:\n\nUi.presets");

  // No to the question changes nothing and reloads nothing.
  b.manager.tree.SetAttribute(YHashedName("Marker"), YVariant());
  ui.yes = false;
  OnRestorePresets(nullptr, b.manager);
  EXPECT_TRUE(b.manager.tree.HasAttribute(YHashedName("Marker")));
  ui.yes = true;
  OnRestorePresets(nullptr, b.manager);
  EXPECT_EQ(ui.log.back(), "Restore from backup: Restore has been successful, processed 1 preset files:\n\nUi.presets");
  EXPECT_FALSE(b.manager.tree.HasAttribute(YHashedName("Marker"))) << "the manager reads its file again";

  // A hostile backup is refused with its reason in the error box.
  testutil::WriteFile(ui.file, "not a backup at all");
  // The question is still answered with yes, so the refusal comes from the file's content.
  OnRestorePresets(nullptr, b.manager);
  EXPECT_EQ(ui.log.back().rfind("error: ", 0), 0u) << ui.log.back();
}

TEST(YPresetUI, ImportAddsNextToTheFolderAndSaves) {
  Bound b;
  b.Create("One", 1);
  YXmlItem archive;
  archive.name = YString("Directory");
  presettest::Preset(archive, "Imported");
  ScriptedUI ui;
  ui.file = b.root.root + "/in.ypresets";
  ExportPresetArchive(archive, U(ui.file));
  // Choice 3 is Cancel and choice 1 adds the presets to the folder. The cancelled run comes first,
  // so the count of 1 proves that it left no trace.
  ui.choice = 3;
  OnImportPresets(nullptr, b.manager, b.manager.tree);
  EXPECT_EQ(b.manager.tree.CountSubItemsRecursive(YString("preset")), 1) << "Cancel imports nothing";
  ui.choice = 1;
  ui.infoText = "From a pack";
  OnImportPresets(nullptr, b.manager, b.manager.tree);
  EXPECT_EQ(ui.log.back(), "info: 1 new presets have been added.");
  // A second manager bound to the same name reads the file on its own, which shows that the import
  // was saved and not just added in memory.
  YPresetManager other;
  presettest::NumberTarget t;
  other.SetTarget(&t, YString("Ui"), nullptr, YString());
  other.LoadPresets();
  ASSERT_EQ(other.tree.CountSubItemsRecursive(YString("preset")), 2);
  // The imported preset comes after the existing one and carries the text typed in the file
  // dialog.
  EXPECT_EQ(presettest::Attr(*other.tree.subItems.last, "info"), "From a pack");
}

// The Presets button shows the current preset's name, "Presets" without one; the bar's buttons
// follow whether the manager is bound; a bar that is gone is no longer touched.
TEST(YPresetUI, TheBarFollowsTheCurrentPreset) {
  Bound b;
  b.Create("One", 1);
  b.Create("Two", 2);
  ScriptedUI ui;
  YCaptionButton* presets = ScriptedUI::Handle<YCaptionButton>(1);
  b.manager.presetsButton = presets;
  // The Presets button is in the list too, so it gets its caption first and is then enabled along
  // with the others.
  b.manager.buttons.Add(presets);
  b.manager.buttons.Add(ScriptedUI::Handle<YCaptionButton>(2));
  YControl* window = ScriptedUI::Handle<YControl>(5);
  YEventArgs click{nullptr, window, nullptr};
  // With no current preset, next starts at the first one.
  b.manager.OnNextClick(&click);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"caption #1 One 111", "enable #1", "enable #2"}));
  EXPECT_EQ(b.target.value, 1);
  ui.log.clear();
  // Going back from the first preset wraps round to the last.
  b.manager.OnPreviousClick(&click);
  EXPECT_EQ(ui.log.front(), "caption #1 Two 111");
  ui.log.clear();
  // Random settings belong to no preset, so the button falls back to its general caption.
  b.manager.Randomize();
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.front(), "caption #1 Presets 111");

  // A manager that was never bound shows its bar disabled.
  YPresetManager unbound;
  unbound.presetsButton = presets;
  unbound.buttons.Add(presets);
  ui.log.clear();
  unbound.UpdateButtons();
  EXPECT_EQ(ui.log, (std::vector<std::string>{"caption #1 Presets 111", "disable #1"}));
  // Without the name on the button, or once the bar is gone, nothing is touched.
  b.manager.showsName = false;
  ui.log.clear();
  b.manager.UpdateButtons();
  b.manager.showsName = true;
  b.manager.ForgetButtons();
  b.manager.OnNextClick(&click);
  // One check covers two steps: updating with showsName off, and stepping after the buttons were
  // forgotten. Neither may reach the interface.
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(b.manager.buttons.count, 0);
}

// A preset that was applied re-styles the owner; one the target declined does not.
TEST(YPresetUI, AnAppliedPresetRestylesTheOwner) {
  Bound b;
  b.Create("One", 1);
  ScriptedUI ui;
  YControl* owner = ScriptedUI::Handle<YControl>(7);
  b.manager.SetTarget(&b.target, YString("Ui"), owner, YString());
  YXmlItem& preset = *b.manager.tree.subItems.first;
  EXPECT_TRUE(b.manager.ApplyPreset(preset, nullptr));
  // No presets button was set on this manager, so restyling the owner is the sole entry.
  EXPECT_EQ(ui.log, (std::vector<std::string>{"restyle #7"}));
  ui.log.clear();
  // A preset without a stored value is one the target declines; the call reports false and the
  // owner is left alone.
  YXmlItem empty;
  empty.name = YString("preset");
  EXPECT_FALSE(b.manager.ApplyPreset(empty, nullptr));
  EXPECT_TRUE(ui.log.empty());
}

// The Presets entry of the menu opens the window, a second press closes it, a window hidden
// by other means is replaced, and stepping, rebinding and the manager's end destroy it.
TEST(YPresetUI, ThePresetsWindowTogglesAndIsReplaced) {
  using V = std::vector<std::string>;
  // The interface is created outside the block, so it is still registered when the manager inside
  // ends and can log the last destruction.
  ScriptedUI ui;
  YControl* bar = ScriptedUI::Handle<YControl>(5);
  YEventArgs click{nullptr, bar, nullptr};
  {
    Bound b;
    b.Create("One", 1);
    ui.menuAnswer = 100001;
    b.manager.OnPresetsClick(&click);
    EXPECT_EQ(ui.log, (V{"create #1 over #5", "show #1"}));
    ui.log.clear();
    // A window is already shown, so this call closes it and opens none, whatever the popup flag
    // says.
    b.manager.ShowPresetsWindow(bar, true);
    EXPECT_EQ(ui.log, (V{"destroy #1"}));
    EXPECT_EQ(b.manager.presetsWindow, nullptr);
    ui.log.clear();
    b.manager.ShowPresetsWindow(bar, true);
    // From here on the interface reports the window as hidden. The next press then makes #3 before
    // it destroys #2, and shows the new one last.
    ui.windowShown = false;
    b.manager.ShowPresetsWindow(bar, true);
    EXPECT_EQ(ui.log, (V{"create #2 over #5", "show #2 popup", "create #3 over #5", "destroy #2",
                         "show #3 popup"}));
    ui.log.clear();
    b.manager.StepPreset(nullptr, 1);
    EXPECT_EQ(ui.log, (V{"destroy #3"}));
    ui.log.clear();
    b.manager.ShowPresetsWindow(bar, false);
    // "UI" differs from the bound "Ui" in case alone and counts as the same name; "Other" is a
    // real change and destroys the window.
    b.manager.SetTarget(&b.target, YString("UI"), nullptr, YString());
    EXPECT_EQ(ui.log, (V{"create #4 over #5", "show #4"})) << "the same name keeps the window";
    b.manager.SetTarget(&b.target, YString("Other"), nullptr, YString());
    EXPECT_EQ(ui.log.back(), "destroy #4");
    ui.log.clear();
    b.manager.ShowPresetsWindow(bar, false);
    ui.log.clear();
  }
  EXPECT_EQ(ui.log, (V{"destroy #5"})) << "the manager's end";
  // A window that destroyed itself is not destroyed again.
  ui.log.clear();
  {
    YPresetManager m;
    m.ShowPresetsWindow(bar, false);
    // Forgetting clears the manager's pointer without destroying anything, so the log ends with
    // the show line even after m is gone.
    m.ForgetPresetsWindow(m.presetsWindow);
  }
  EXPECT_EQ(ui.log, (V{"create #6 over #5", "show #6"}));
}

TEST(YPresetUI, TheRandomButtonMixesPresets) {
  Bound b;
  b.Create("One", 1);
  b.Create("Two", 2);
  // Stepping first gives the manager a current preset, so the empty name checked later is a change
  // made by the mix.
  b.manager.StepPreset(nullptr, 1);
  ScriptedUI ui;
  YControl* host = ScriptedUI::Handle<YControl>(3);
  YCaptionButton* button = b.manager.AddRandomButton(host, true, true);
  EXPECT_EQ(button, ScriptedUI::Handle<YCaptionButton>(9));
  ASSERT_EQ(b.manager.buttons.count, 1);
  EXPECT_EQ(b.manager.buttons[0], button);
  EXPECT_EQ(ui.log.back(),
            "button on #3: Random 'Random' -1 166 <name><img icon=randomize> Random</name> button "
            "generates random settings using the existing presets.");
  // A mix may reach the target as a randomization or as a load, so the two counters are added and
  // must grow together by at least one.
  const int before = b.target.randomized + b.target.loads;
  YEventArgs args{nullptr, host, nullptr};
  ui.click.ExecuteImmediately(&args);
  EXPECT_GT(b.target.randomized + b.target.loads, before);
  EXPECT_TRUE(b.manager.current.name.IsEmpty()) << "a mix is no preset";

  b.manager.AddRandomButton(host, false, false);
  // The first 28 characters end just after the icon number, so the order and the help text aren't
  // compared here.
  EXPECT_EQ(ui.log.back().substr(0, 28), "button on #3: Random '' 112 ");
  ui.makesButtons = false;
  EXPECT_EQ(b.manager.AddRandomButton(host, true, true), nullptr);
  // Two buttons were made before, and the failed third must not enter the list as a null.
  EXPECT_EQ(b.manager.buttons.count, 2);
}

// Create names the preset from the word lists; without them the reason shows in the error box.
TEST(YPresetUI, CreateNamesAPresetFromTheWordListsOrReportsWhy) {
  Bound b;
  ScriptedUI ui;
  YEventArgs click{nullptr, ScriptedUI::Handle<YControl>(5), nullptr};
  // There are no word lists yet, so no name can be formed and no unnamed preset may be left
  // behind.
  b.manager.OnCreateClick(&click);
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.back().rfind("error: ", 0), 0u) << ui.log.back();
  EXPECT_EQ(b.manager.tree.CountSubItemsRecursive(YString("preset")), 0);
  std::filesystem::create_directories(b.root.Data());
  // With one word in each list the result is certain. WARM and glass become "Warm glass": the
  // first word loses its capitals except the first, and the line ends aren't part of the name.
  testutil::WriteFile(b.root.Data() + "/WORDLIST1.txt", "WARM\n");
  testutil::WriteFile(b.root.Data() + "/WORDLIST2.txt", "glass\n");
  b.manager.OnCreateClick(&click);
  YPresetManager other;
  presettest::NumberTarget t;
  other.SetTarget(&t, YString("Ui"), nullptr, YString());
  other.LoadPresets();
  ASSERT_EQ(other.tree.CountSubItemsRecursive(YString("preset")), 1) << "saved at once";
  EXPECT_EQ(presettest::Attr(*other.tree.subItems.first, "name"), "Warm glass");
}
