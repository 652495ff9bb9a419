// The preset bar's Copy and Paste through the X clipboard on a real display (ctest runs this
// under xvfb-run): what Copy puts there, xclip prints; what xclip holds, Paste loads, when
// it is a tree of this manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/yvariant.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/x11_loop_util.h"
#include "gui/window/yx11windowsystem.h"
#include "io/yxmlitem.h"
#include "preset_fixture.h"
#include "presets/ypresetmanager.h"

using testutil::S;
using testutil::U;

namespace {

bool HaveDisplayAndXclip() {
  return std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr &&
         std::system("command -v xclip >/dev/null 2>&1") == 0;
}

using x11test::PumpUntil;

TEST(PresetClipboardX11, CopyAndPasteGoThroughTheSystemClipboard) {
  if (!HaveDisplayAndXclip()) GTEST_SKIP() << "No test display or no xclip.";
  ygpu::Settings().Enable = 0;
  presettest::BoundManager bound("Synth");
  YX11WindowSystem windows;

  bound.target.value = 0.25;
  ASSERT_TRUE(bound.manager.ClipboardCopy(nullptr));
  const std::string copied = x11test::ReadClipboardWithXclip(windows);
  ASSERT_EQ(copied.substr(0, 1), "$");

  YXmlItem foreign;
  foreign.name = YString("Reverb");
  YVariant v;
  v.SetDouble(0.5);
  foreign.SetAttribute(YHashedName("Value"), v);
  struct Case {
    std::string text;
    bool pasted;
    double value;
  };
  // The texts are base64 with a leading '$', safe inside single quotes.
  const Case cases[] = {{"", false, 0.75}, {S(YXmlItem::SaveToText(foreign)), false, 0.75}, {copied, true, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(std::system(("printf '%s' '" + c.text + "' | xclip -selection clipboard").c_str()), 0);
    // xclip takes the clipboard once its request reaches the server.
    ASSERT_TRUE(PumpUntil(windows, [&] { return S(windows.GetClipboardText()) == c.text; }));
    bound.target.value = 0.75;
    EXPECT_EQ(bound.manager.ClipboardPaste(nullptr), c.pasted);
    EXPECT_DOUBLE_EQ(bound.target.value, c.value);
  }
}

}  // namespace
