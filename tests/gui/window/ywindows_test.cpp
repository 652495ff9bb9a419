/*
 * Runs the GUI manager on a headless window system and checks what its timer tick does: handlers
 * run, queued events are delivered and dirty windows are painted. Gui starts a module on a manual
 * clock, so time moves only when a test calls AdvanceClock, and without a settings file one tick
 * takes 1000 / 40 = 25 ms. The first module creates the manager that later ones share and the last
 * one deletes it, so the manager and its window system may be used only while a module lives.
 */
#include "gui/window/ywindows.h"

#include <gtest/gtest.h>

#include "gui/controlbase/yflatteststyle.h"
#include "gui/window/ymessagebox.h"
#include "io/yxmlitem.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;

struct TickCounter : YEventReceiver {
  void OnTick(YEventArgs*) { ++ticks; }
  void OnPosted(YEventArgs*) { ++posted; }
  int ticks = 0;
  int posted = 0;
};

// A GUI module on a headless system with the manual clock, which the manager owns.
struct Gui {
  // The clock is made manual before InitializeGui, so the timer never starts on real time.
  explicit Gui(uint64_t start = 1000) : windows(new YHeadlessWindowSystem()) {
    windows->UseManualClock(start);
    module = std::make_unique<YWindowsModule>();
    module->InitializeGui(YXmlItem(), windows);
  }
  YWindows& Manager() { return *YWindows::Get(); }
  YHeadlessWindowSystem* windows;
  std::unique_ptr<YWindowsModule> module;
};

TEST(YWindows, ModulesShareOneManagerThatTheLastOneDeletes) {
  Environment env;
  auto first = std::make_unique<YWindowsModule>();
  YWindows* manager = YWindows::Get();
  ASSERT_NE(manager, nullptr);
  auto second = std::make_unique<YWindowsModule>();
  EXPECT_EQ(YWindows::Get(), manager);
  EXPECT_EQ(manager->referenceCount, 2);
  first.reset();
  EXPECT_EQ(YWindows::Get(), manager);
  second.reset();
  EXPECT_EQ(YWindows::Get(), nullptr);
}

TEST(YWindows, InitializeGuiMakesOneHiddenRootAndAFailureIsReportedAndThrown) {
  Environment env;
  {
    Gui gui;
    YWindowControl* root = gui.module->GetRootControl();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->flags.guiRoot);
    // A repeated start-up keeps the root and the window system, so null is accepted this time.
    gui.module->InitializeGui(YXmlItem(), nullptr);
    EXPECT_EQ(gui.module->GetRootControl(), root);
    EXPECT_EQ(gui.Manager().GetWindowSystem(), gui.windows);
    EXPECT_FALSE(gui.windows->HasNativeWindow(root));
  }
  // The end of the scope above deleted the manager and its window system, so this module has none
  // and the same null fails. The error is first shown as a warning and then thrown, and no root is
  // left behind.
  YWindowsModule module;
  EXPECT_THROW(module.InitializeGui(YXmlItem(), nullptr), YException);
  EXPECT_EQ(module.GetRootControl(), nullptr);
  ASSERT_EQ(windowtest::Warnings().size(), 1u);
  EXPECT_EQ(windowtest::Warnings()[0],
            "Could not initialize the GUI subsystem.\n\nError: There is no window system.");
}

TEST(YWindows, TheTickRunsAtTheFpsOfTheSettingsFile) {
  Environment env;
  struct Case {
    const char* file;
    int ticksPerSecond;
  };
  // A rate of 0 still gives one tick a second. The row without a file must stay first, since all
  // rows share one Environment and a written file remains.
  const Case cases[] = {{nullptr, 40}, {"<GPU FPS=\"100\"/>", 100}, {"<GPU FPS=\"0\"/>", 1}};
  for (const Case& c : cases) {
    if (c.file != nullptr) env.WriteGpuFile(c.file);
    Gui gui;
    TickCounter counter;
    gui.Manager().GetTickEvent().AddHandler(&counter, &TickCounter::OnTick);
    gui.windows->AdvanceClock(3000);
    EXPECT_EQ(counter.ticks, 3 * c.ticksPerSecond) << (c.file != nullptr ? c.file : "no file");
  }
}

TEST(YWindows, ATickDeliversTheQueueAndFlushesEachWindowsPendingPaintOnce) {
  Environment env;
  ygpu::Settings().Enable = 0;
  Gui gui;
  QuestionWindow window("Window", 0xFF445566u);
  gui.windows->CreateWindow(&window, YString("Window"), 1, 0, 0, 30, 20, false);
  ASSERT_TRUE(gui.Manager().HasWindow(&window));
  TickCounter counter;
  YEvent<YEventArgs> posted;
  posted.AddHandler(&counter, &TickCounter::OnPosted);
  YEventArgs args;
  // Posting only puts the event in the queue. The handler and the paint both wait for the tick, as
  // the two zeros below show.
  ASSERT_TRUE(posted.Post(&GlobalEventQueue, &args));
  gui.windows->Show(&window);
  window.InvalidateRect(YRect{0, 0, 3, 3});
  EXPECT_EQ(counter.posted, 0);
  EXPECT_EQ(window.paints, 0);

  YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
  gui.windows->AdvanceClock(25);
  EXPECT_EQ(counter.posted, 1);
  EXPECT_EQ(window.paints, 1);
  // The first paint covers all 30 x 20 pixels although only a corner of 4 x 4 was marked dirty.
  // Row 19, column 29 is the last pixel.
  EXPECT_EQ(data->lastPaint, (YRect{0, 0, 29, 19}));
  EXPECT_EQ(data->backBuffer.GetRow(19)[29], 0xFF445566u);

  // Many dirty parts between two ticks: one paint.
  window.InvalidateRect(YRect{2, 2, 3, 3});
  window.InvalidateRect(YRect{10, 5, 12, 6});
  gui.windows->AdvanceClock(25);
  EXPECT_EQ(window.paints, 2);
  // Nothing dirty: no paint.
  gui.windows->AdvanceClock(100);
  EXPECT_EQ(window.paints, 2);

  // A deferred invalidation runs on the next tick; a destroyed control's is dropped.
  gui.Manager().AddDeferredInvalidate(&window);
  {
    QuestionWindow gone("Gone");
    gui.Manager().AddDeferredInvalidate(&gone);
  }
  gui.windows->AdvanceClock(25);
  EXPECT_EQ(window.paints, 3);
}

TEST(YWindows, AWindowUnderTheModuleRootPaintsWithTheModulesStyle) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YFlatTestStyle slot;
  // Puts the previous default style back on every way out of the test, a failed assertion
  // included. The slot style is declared earlier and so outlives its use as the default.
  struct SlotScope {
    explicit SlotScope(YStyle* style) : previous(YControl::GetDefaultStyle()) {
      YControl::SetDefaultStyle(style);
    }
    ~SlotScope() { YControl::SetDefaultStyle(previous); }
    YStyle* previous;
  } slotScope(&slot);
  {
    Gui gui;
    YWindowsModule& module = *gui.module;
    YHeadlessWindowSystem* windows = gui.windows;
    // A flat style in place of the one the start-up made shows what gets painted.
    auto* moduleStyle = new YFlatTestStyle();
    gui.Manager().AddStyle(moduleStyle);
    gui.Manager().ReleaseStyle(module.style);
    module.style = moduleStyle;

    // The knob gets its style through its window from the module's root. A window without a parent
    // falls back to the default style, and a style set on the control itself comes before both.
    YWindowControl editor(module.GetRootControl(), YString("Editor"));
    YControl knob(&editor, YString("Knob"));
    YWindowControl loose(nullptr, YString("Loose"));
    YFlatTestStyle own;
    YWindowControl styled(module.GetRootControl(), YString("Styled"));
    styled.style = &own;
    EXPECT_EQ(editor.GetStyle(), moduleStyle);
    EXPECT_EQ(knob.GetStyle(), moduleStyle);
    EXPECT_EQ(loose.GetStyle(), &slot);
    EXPECT_EQ(styled.GetStyle(), &own);

    windows->CreateWindow(&editor, YString("Editor"), 1, 0, 0, 40, 30, false);
    windows->Show(&editor);
    editor.InvalidateRect(YRect{0, 0, 39, 29});
    windows->AdvanceClock(25);
    EXPECT_FALSE(moduleStyle->painted.empty());
    EXPECT_TRUE(slot.painted.empty());
    styled.style = nullptr;
  }
}

// A lambda without captures cannot reach a test's local Gui, so it goes through this pointer.
YHeadlessWindowSystem* g_boxWindows = nullptr;

TEST(YWindows, NothingTicksWhileAWarningBoxIsOpen) {
  Environment env;
  Gui gui;
  TickCounter counter;
  gui.Manager().GetTickEvent().AddHandler(&counter, &TickCounter::OnTick);
  g_boxWindows = gui.windows;
  // These 100 ms would be four ticks. None runs, and none is made up afterwards: the next 25 ms
  // bring exactly one.
  windowtest::WhileBoxOpen() = [] { g_boxWindows->AdvanceClock(100); };
  // The system's box, which stands in where the framework's own box cannot show.
  RemoveFrameworkWarningBox();
  ShowWarningBox(YString("Careful."));
  EXPECT_EQ(counter.ticks, 0);
  // The first tick after the box closes runs normally.
  gui.windows->AdvanceClock(25);
  EXPECT_EQ(counter.ticks, 1);
}

// A tick handler that opens a modal box, as a queued handler showing a message does.
struct ModalOnTick : YEventReceiver {
  void OnTick(YEventArgs*) {
    // Counted before the modal loop starts, so a tick running inside it would show as 2. Only the
    // first tick opens the box, or later ones would open it again.
    ++ticks;
    if (ticks != 1) return;
    windows->CreateWindow(&box, YString("Box"), 1, 0, 0, 100, 50, false);
    windows->Show(&box);
    windows->RunModalLoop(&box);
  }
  YHeadlessWindowSystem* windows = nullptr;
  QuestionWindow box{"Box"};
  int ticks = 0;
};

TEST(YWindows, ATickDoesNotReEnterWhileAModalBoxRunsInsideIt) {
  Environment env;
  // Software drawing: where OpenGL cannot be had, the box's window would first show the
  // warning about it, whose own modal loop the responder below cannot close.
  ygpu::Settings().Enable = 0;
  Gui gui;
  ModalOnTick handler;
  handler.windows = gui.windows;
  gui.Manager().GetTickEvent().AddHandler(&handler, &ModalOnTick::OnTick);
  int paintsInsideTheBox = 0;
  // Runs inside RunModalLoop, while OnTick has not yet returned. Four timer periods pass without
  // another tick, then the click answers the box with yes, which ends the loop and lets the tick
  // finish.
  gui.windows->dialogResponder = [&](YWindowControl* window) {
    // Time passes while the box is open; the timer fires inside the box's loop. The tick
    // does not run again, but the box paints: a menu a queued right click opens shows.
    window->InvalidateRect(YRect{0, 0, 3, 3});
    gui.windows->AdvanceClock(100);
    paintsInsideTheBox = handler.box.paints;
    gui.windows->Click(window, 10, 10);
  };
  gui.windows->AdvanceClock(25);
  EXPECT_EQ(handler.box.modalResult, kModalYes);
  EXPECT_EQ(handler.ticks, 1);
  EXPECT_GE(paintsInsideTheBox, 1);
  gui.windows->AdvanceClock(25);
  EXPECT_EQ(handler.ticks, 2);
}

int g_started = 0;
int g_stopped = 0;

TEST(YWindows, TheEventDriveIsToldWhileAWindowSystemDrivesTheTimer) {
  Environment env;
  g_started = g_stopped = 0;
  SetGuiTimerReports([] { ++g_started; }, [] { ++g_stopped; });
  {
    YWindowsModule module;
    // Without a window system nothing drives the timer, so the drive keeps the queue.
    EXPECT_EQ(g_started, 0);
    module.InitializeGui(YXmlItem(), new YHeadlessWindowSystem());
    // The first report comes with the window system and not with the module's construction; the
    // second comes when the module goes.
    EXPECT_EQ(g_started, 1);
    EXPECT_EQ(g_stopped, 0);
  }
  EXPECT_EQ(g_stopped, 1);
  SetGuiTimerReports(nullptr, nullptr);
}

TEST(YWindows, AHiddenWindowSwallowsMouseButtonsForAWhile) {
  Environment env;
  ygpu::Settings().Enable = 0;
  Gui gui;
  QuestionWindow window("Window");
  gui.windows->CreateWindow(&window, YString("Window"), 1, 0, 0, 100, 50, false);
  gui.windows->Show(&window);
  gui.windows->Hide(&window);
  gui.windows->Click(&window, 10, 10);
  // Delivers what is queued, so an empty list means that the click was dropped and is not merely
  // waiting.
  gui.windows->PumpMessages();
  EXPECT_TRUE(window.events.empty());
  gui.windows->AdvanceClock(100);
  gui.windows->Click(&window, 10, 10);
  gui.windows->PumpMessages();
  EXPECT_EQ(window.events.size(), 2u);
}

TEST(YWindows, SavingTheGpuSettingsRestartsTheTimerAtTheNewRate) {
  Environment env;
  Gui gui;
  TickCounter counter;
  gui.Manager().GetTickEvent().AddHandler(&counter, &TickCounter::OnTick);
  // A rate of 10 gives a period of 1000 / 10 = 100 ms, so one second brings 10 ticks. Saving both
  // writes the file and restarts the timer.
  ygpu::Settings().FPS = 10;
  gui.Manager().SaveGpuSettings();
  EXPECT_EQ(gui.Manager().GetTimer().GetPeriod(), 100);
  gui.windows->AdvanceClock(1000);
  EXPECT_EQ(counter.ticks, 10);
  EXPECT_NE(testutil::ReadFile(env.GpuFile()).find("FPS=\"10\""), std::string::npos);
}

}  // namespace
