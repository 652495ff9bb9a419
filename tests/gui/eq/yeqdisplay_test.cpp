// The EQ display inside a plug-in: a drag of a band's handle is a change of that band's
// "EQ n" parameters as the host reads and is told them.
#include <gtest/gtest.h>

#include "../../plugin/eq_test_plugin.h"
#include "eq_test_util.h"
#include "gui/eq/yeqdisplay.h"
#include "plugin/ycontrolevent.h"
#include "text_util.h"

namespace {

using E = YControlEvent;

using testutil::T;

// What a host reads of a row: the row's parameter, normalized (as the adapters answer).
double HostValue(YAudioPlugin& plugin, int32_t row) { return plugin.GetTable()[row].parameter->GetNormalized(); }

}  // namespace

TEST(YEqDisplay, DraggingABandChangesItsParametersAsTheHostSeesThem) {
  testhost::RecordingHost host;
  auto* plugin = new testhost::EqPlugin(6, "");
  host.AttachPlugin(plugin, T("Host"));
  YEqGraph& eq = plugin->eq;
  for (YEqBand* band : eq.Bands) band->Enabled = true;
  eq.SetSampleRate(1, 48000);

  graphtest::EditorScreen screen(700, 400);
  YEqDisplay display(eq);
  display.Registrar = &plugin->registrar;
  display.AddTo(*screen.editor);
  screen.editor->ApplyZoomers();
  screen.Paint();

  const int32_t frequency = plugin->FindRowByName(T("EQ 3 - Frequency 3"));
  const int32_t gain = plugin->FindRowByName(T("EQ 3 - Gain 3"));
  const int32_t otherGain = plugin->FindRowByName(T("EQ 4 - Gain 4"));
  ASSERT_GE(frequency, 0);
  ASSERT_GE(gain, 0);
  ASSERT_LT(gain, plugin->GetPublicParameterCount());
  const double f0 = HostValue(*plugin, frequency), g0 = HostValue(*plugin, gain);
  const double other0 = HostValue(*plugin, otherGain);
  EXPECT_DOUBLE_EQ(g0, 0.5);

  const YPoint a = display.BandGraph.PointPixel(*eq.Bands[2]);
  screen.Press(E::kLeftDown, a.x, a.y);
  screen.Move(a.x + 40, a.y - 60);
  screen.Press(E::kLeftUp, a.x + 40, a.y - 60);

  // Right and up: a higher frequency and more gain, read back as the band holds them.
  const double f1 = HostValue(*plugin, frequency), g1 = HostValue(*plugin, gain);
  EXPECT_GT(f1, f0 + 0.01);
  EXPECT_GT(g1, g0 + 0.05);
  EXPECT_EQ(HostValue(*plugin, otherGain), other0);
  const double expectedGain = (eq.Bands[2]->Y + 24) / 48;
  EXPECT_NEAR(g1, expectedGain, 1e-9);
  // The host was told the new values of exactly that band's rows.
  bool toldFrequency = false, toldGain = false;
  for (const testhost::Call& call : host.calls) {
    if (call.name != "AutomateParameter") continue;
    EXPECT_NE(call.row, otherGain);
    toldFrequency |= call.row == frequency && std::fabs(call.value - f1) < 1e-6;
    toldGain |= call.row == gain && std::fabs(call.value - g1) < 1e-6;
  }
  EXPECT_TRUE(toldFrequency);
  EXPECT_TRUE(toldGain);
  EXPECT_TRUE(eq.Dirty);
}

TEST(YEqDisplay, CurvesFollowBandsTheModelReplacedAndARedesignRepaints) {
  eqtest::EqScreen s(6);
  // Twelve bands: more than the palette has colours; then back to four, which deletes bands
  // the curves showed.
  for (const int32_t count : {12, 4}) {
    s.eq.BandCount = count;
    s.eq.ResetBands(true);
    s.eq.SetSampleRate(1, 48000);
    s.screen.Paint();
    ASSERT_EQ(s.display->BandCurves.GetCount(), count);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(s.display->BandCurves[i]->Response.Band, s.eq.Bands[i]);
  }
  // A redesign posts its event; delivered, it lets the model clear its flag through the view.
  EXPECT_EQ(s.eq.View, static_cast<YEqView*>(s.display.get()));
  s.eq.UpdateFilters();
  EXPECT_TRUE(s.eq.Redesigned);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_FALSE(s.eq.Redesigned);
}
