// The value texts of a multiparameter in its display modes, typed texts back, and the
// value-mode templates.
#include <gtest/gtest.h>

#include <limits>

#include "control/link_host.h"
#include "control/ymultiparameter.h"
#include "core/yglobals.h"
#include "gui/window/ywindowsystem.h"

using namespace linkhost;

namespace {

// Checks how a multiparameter turns its value into text and typed text back into a value, and
// which step counts, names, help and entry panels follow from its settings. Each test builds its
// own Host and works mainly on slot 0 of the plugin, filling it from an XML element or by writing
// fields directly, then compares the results. The scope is declared ahead of the plugin, so it
// exists before the plugin is built and is destroyed after it.
struct Host {
  Host() : plugin(10) { plugin.Initialize(); }
  // The names become BankName0, BankName1 and so on. Each call reloads slot 0, so a reference from
  // an earlier call on the same Host sees the new banks.
  YMultiParameter& Banks(std::initializer_list<const char*> names, const char* valueMode, bool cyclic = false) {
    YXmlItem element;
    SetText(element, "Mode", "Banks");
    SetText(element, "ValueMode", valueMode);
    SetNumber(element, "BankCount", static_cast<double>(names.size()));
    SetNumber(element, "CyclicMode", cyclic);
    int i = 0;
    for (const char* name : names) SetText(element, ("BankName" + std::to_string(i++)).c_str(), name);
    YMultiParameter& multi = *plugin.Multi(0);
    LoadMulti(multi, element);
    return multi;
  }
  MultiParameterScope scope;
  LinkHostPlugin plugin;
};

}  // namespace

TEST(YMultiParameterText, BankTexts) {
  Host host;
  struct Case {
    // Brace initialization keeps the name arrays alive as long as the local cases array, so the
    // loop below may still read them.
    std::initializer_list<const char*> names;
    const char* valueMode;
    double x;
    const char* text;
  } cases[] = {
      {{"A", "B", "C"}, "By bank names with percents", 0.25, "50% A, 50% B"},
      {{"A", "B", "C"}, "By bank names with percents", 0.5, "B"},
      {{"A", "B", "C"}, "By bank names with percents", 0.9996, "C"},
      {{"100 Hz", "1000 Hz"}, "By bank name interpolated log", 0.5, "316.2 Hz"},
      {{"100 Hz", "1000 Hz"}, "By bank name interpolated", 0.5, "550.0 Hz"},
      {{"100 Hz", "3000 Hz"}, "By bank name interpolated", 0.5, "1550 Hz"},
      {{"+0 dB", "+12 dB"}, "By bank name interpolated", 0.5, "+6.00 dB"},
      {{"a", "b", "c", "d", "e"}, "By bank number", 0.5, "3.00"},
      {{"a", "b", "c", "d", "e"}, "By bank number and name", 0.5, "3.00 c"},
      {{"Low", "High"}, "By bank name", 0.4, "Low"},
      {{"Low", "High"}, "Percents (-100% to 100%)", 0.25, "-50.0%"},
  };
  // Banks are spread evenly over 0 to 1: with three of them 0.25 lies halfway between A and B,
  // while 0.9996 leaves B only 0.08 percent and shows C alone. Between 100 and 1000 Hz the middle
  // is 550 linearly and 316.2, the square root of 100 * 1000, logarithmically. Bank numbers count
  // from 1, so five banks at 0.5 give 1 + 0.5 * 4 = 3.00.
  for (const Case& c : cases) {
    YMultiParameter& multi = host.Banks(c.names, c.valueMode);
    EXPECT_EQ(multi.FormatValueText(c.x), T(c.text)) << c.valueMode << " " << c.x;
  }
}

TEST(YMultiParameterText, OffTextsAndTheFirstLinksUnits) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  // "Off" belongs to exactly 0; a value as small as 0.001 already shows its percentage.
  multi.MinIsOff = true;
  EXPECT_EQ(multi.FormatValueText(0), T("Off"));
  EXPECT_EQ(multi.FormatValueText(0.001), T("0.10%"));
  EXPECT_EQ(multi.FormatValueText(0.5), T("50.0%"));
  // By first parameter: the 7-item list T3 shows its item through the link's range.
  YXmlItem element;
  SetText(element, "ValueMode", "By first parameter");
  AddLink(element, "T3");
  LoadMulti(multi, element);
  EXPECT_EQ(multi.FormatValueText(1.0), T("g"));
  // MinIsOff was set before the load, yet 0 has to read as the list's first item here, not as
  // "Off".
  EXPECT_EQ(multi.FormatValueText(0.0), T("a"));
  EXPECT_NEAR(multi.ParseValueText(T("g")), 1.0, 1e-9);
}

TEST(YMultiParameterText, TypedTexts) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  // A control that edits the value object sees the same texts.
  EXPECT_TRUE(multi.Value.value.ParseText(T("25")));
  EXPECT_DOUBLE_EQ(multi.Value.value.Get(), 0.25);
  // The same text again reports false, since the value already is 0.25.
  EXPECT_FALSE(multi.Value.value.ParseText(T("25")));
  // The value object limits what it parses: 400 percent would be 4.0 and ends at 1.0.
  // ParseValueText below returns 1.5 for 150 instead.
  EXPECT_TRUE(multi.Value.value.ParseText(T("400")));
  EXPECT_DOUBLE_EQ(multi.Value.value.Get(), 1.0);
  EXPECT_EQ(multi.Value.value.GetValueText(), T("100.0%"));
  EXPECT_DOUBLE_EQ(multi.ParseValueText(T("50")), 0.5);
  EXPECT_DOUBLE_EQ(multi.ParseValueText(T("150")), 1.5) << "the caller clamps";
  // In this mode the text runs from -100 to 100, so a typed v becomes (v + 100) / 200.
  multi.ValueMode = 1;
  EXPECT_DOUBLE_EQ(multi.ParseValueText(T("-100")), 0.0);
  EXPECT_DOUBLE_EQ(multi.ParseValueText(T("0")), 0.5);
  YMultiParameter& banks = host.Banks({"Low Cut", "Bright", "Dark"}, "By bank name");
  // Names match without regard to case: "bri" finds the second of three banks, at 1 / 2. A text
  // that matches no name gives 0.
  EXPECT_DOUBLE_EQ(banks.ParseValueText(T("bri")), 0.5);
  EXPECT_DOUBLE_EQ(banks.ParseValueText(T("xyz")), 0.0);
  EXPECT_EQ(YMultiParameter::BankNameMatchScore(T("Bright"), T("bri")), 3000 - 3 - 6);
  YMultiParameter& numbers = host.Banks({"100 Hz", "1000 Hz", "1000 Hz", "5000 Hz"}, "By bank name interpolated");
  // Four banks sit at 0, 1/3, 2/3 and 1. 550 is halfway from the first to the second, 3000 halfway
  // from the third to the fourth. The two banks at 1000 have no slope between them to interpolate
  // on.
  EXPECT_NEAR(numbers.ParseValueText(T("550")), 0.5 / 3, 1e-12);
  EXPECT_NEAR(numbers.ParseValueText(T("3000")), 2.5 / 3, 1e-12) << "equal neighbours capture only their number";
}

TEST(YMultiParameterText, ValueModeTemplates) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  multi.ValueMode = YMultiParameter::kValueModeExpression;
  struct Case {
    const char* source;
    double x;
    const char* text;
  } cases[] = {
      {"{x*100;0} %", 0.5, "50 %"},     {"{x;1}/{1-x;1}", 0.5, "0.5/0.5"}, {"plain", 0.3, "plain"},
      {"", 0.3, ""},                     {"{x*2", 0.3, "Missing '}'"},       {"{x*100;percents}", 0.5, "5000.0%"},
      {"{x;3} and {x*2;0} end", 0.3, "0.300 and 1 end"},
  };
  // Braces hold an expression and, after the semicolon, its decimals or a unit format; text
  // outside them is copied. {x*2;0} at 0.3 is 0.6 and rounds to 1. "percents" takes 1 as 100%, so
  // x*100 at 0.5 reads 5000.0%.
  for (const Case& c : cases) {
    multi.VMExpression = T(c.source);
    EXPECT_EQ(multi.FormatValueText(c.x), T(c.text)) << c.source;
  }
  multi.VMExpressionToValue = T("x/100");
  EXPECT_DOUBLE_EQ(multi.ParseValueText(T("50")), 0.5);
  // With an expression the result is limited: 500 / 100 is 5 and comes back as 1.
  EXPECT_DOUBLE_EQ(multi.ParseValueText(T("500")), 1.0);
  // An expression that does not parse leaves the typed text to be read as a plain number, with a
  // comma accepted as the decimal sign.
  multi.VMExpressionToValue = T("x/(");
  EXPECT_DOUBLE_EQ(multi.ParseValueText(T("0,25")), 0.25);
}

TEST(YMultiParameterText, ValueParameterStepsAndNames) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  YMultiParameterValue& value = multi.Value;
  EXPECT_EQ(value.GetName(false), T("Param 1"));
  EXPECT_EQ(host.plugin.Multi(8)->Value.GetName(false), T("Param 9"));
  EXPECT_EQ(multi.StepCount.GetValueText(), T("Off"));
  multi.StepCount.value.Set(2);
  EXPECT_EQ(multi.StepCount.GetValueText(), T("2"));
  multi.StepCount.value.Set(4);
  value.value.Set(0.4);
  // Four steps sit at 0, 1/3, 2/3 and 1; 0.4 * 3 = 1.2 rounds to step 1.
  EXPECT_NEAR(value.GetNormalized(), 1.0 / 3, 1e-12);
  multi.Mode = YMultiParameter::kSwitch;
  value.value.Set(0.7);
  EXPECT_EQ(value.GetStepCount(), 2);
  // A switch reports two steps but its value is not snapped to them, even with StepCount still at
  // 4.
  EXPECT_EQ(value.GetNormalized(), 0.7);
  multi.Mode = YMultiParameter::kBanks;
  multi.BankCount = 5;
  multi.EditorKind = 14;
  EXPECT_EQ(value.GetStepCount(), 5);
  // Cyclic mode adds one position to the five banks.
  multi.CyclicMode = true;
  EXPECT_EQ(value.GetStepCount(), 6);
  multi.Name = T("Cutoff");
  multi.Group = T("Filter");
  EXPECT_EQ(multi.GetDisplayName(true), T("Filter -> Cutoff"));
  EXPECT_EQ(multi.GetDisplayName(false), T("Cutoff (Filter)"));
  // A leading asterisk empties the display name, even with a group set.
  multi.Name = T("*Hidden");
  EXPECT_EQ(multi.GetDisplayName(false), YString());
  // The part up to the first "#" is dropped; later ones stay.
  multi.Group = T("Main#Filters#A");
  EXPECT_EQ(multi.GetGroupDisplayName(), T("Filters#A"));
}

// The value parameter that hosts see carries the multiparameter's "Info" as its help, so its
// parameter menu offers "Help".
TEST(YMultiParameterText, TheValueParameterHelpIsTheInfoAndTheMenuOffersIt) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  EXPECT_EQ(multi.Value.GetHelpText(), YString());
  multi.Info = T("Blends the dry\nand the wet signal.");
  EXPECT_EQ(multi.Value.GetHelpText(), T("Blends the dry<p>and the wet signal."));
  host.plugin.BuildParameterTable(true);
  YParameterTable& table = host.plugin.GetTable();
  int32_t row = -1;
  // The row is searched by address because a table index is not a slot number. The table must have
  // been built first.
  for (int32_t i = 0; i < table.GetCount() && row < 0; ++i) {
    if (table[i].parameter == &multi.Value) row = i;
  }
  ASSERT_GE(row, 0);
  YArray<YMenuEntry> items;
  host.plugin.BuildParameterMenuItems(row, items);
  ASSERT_EQ(items.count, 2);
  EXPECT_EQ(items[1].command, YAudioPlugin::kMenuHelp);
}

// A text asked of any value, as a host may ask it, is the text of the range's nearest end,
// never arithmetic on a value beyond it (the sanitizer build traps such conversions).
TEST(YMultiParameterText, ValuesBeyondTheRangeFormatAsItsEnds) {
  Host host;
  YMultiParameter& banks = host.Banks({"Low", "Mid", "High"}, "By bank number and name");
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {inf, 1e300, 7.0}) EXPECT_EQ(banks.FormatValueText(x), banks.FormatValueText(1.0)) << x;
  // NaN compares false with everything, so the limiting has to send it to the low end explicitly.
  for (double x : {-inf, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(banks.FormatValueText(x), banks.FormatValueText(0.0)) << x;
  }
  // A literal text makes sure the comparisons above did not match two equally wrong texts.
  EXPECT_EQ(banks.FormatValueText(1e300), T("3.00 High"));
}

// The help of the editor's controls: an order control's Info lists its items before the
// help; "#" names a text of the product's table; markup stays, plain lines become paragraphs.
TEST(YMultiParameterText, TheControlsHelpSkipsTheOrderItemsAndFollowsANamedText) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  // The table belongs to the globals, not to Host, and the entry stays after this test, so its key
  // must not clash with another test's.
  GetGlobals().namedTexts.Set(T("MultiHelpTestText"), T("<b>Named</b> help"));
  const struct {
    int32_t kind;
    const char* info;
    const char* help;
  } cases[] = {
      {31, "Low;Mid#Dynamics<b>Bands</b> in order", "<b>Bands</b> in order"},
      {32, "Low;Mid;High", ""},
      {0, "#MultiHelpTestText", "<b>Named</b> help"},
      {0, "Two\nlines", "Two<p>lines"},
  };
  // For kind 31 the items before "#" and the word ahead of the markup both drop out; kind 32
  // without a "#" is all items and leaves no help.
  for (const auto& c : cases) {
    multi.EditorKind = c.kind;
    multi.Info = T(c.info);
    EXPECT_EQ(multi.GetHelpText(), T(c.help)) << c.info;
  }
}

// The unit of the value text picks the entry panel that helps to type the value.
TEST(YMultiParameterText, TheValueTextsUnitPicksTheEntryPanels) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  multi.ValueMode = YMultiParameter::kValueModeExpression;
  // Static counters can be used by the lambdas below without a capture.
  static int timePanels = 0;
  static int frequencyPanels = 0;
  YEntryPanelMakers& makers = GetEntryPanelMakers();
  const YEntryPanelMakers saved = makers;
  makers.tempoSync = [](YEditDialogWindow*) { ++timePanels; };
  makers.noteToFrequency = [](YEditDialogWindow*) { ++frequencyPanels; };
  struct Case {
    const char* text;
    int time;
    int frequency;
  } cases[] = {
      {"250 ms", 1, 0}, {"5 MS", 1, 0},   {"12 Hz", 0, 0},    {"19 Hz", 0, 0},  {"20 Hz", 0, 1},
      {"1.5 kHz", 0, 1}, {"-30 Hz", 0, 0}, {"250ms", 0, 0},   {"0.5 s", 0, 0},  {"99999999999999999999 Hz", 0, 1},
  };
  for (const Case& c : cases) {
    timePanels = 0;
    frequencyPanels = 0;
    // A template without braces is its own value text, so each case dictates number and unit. The
    // unit needs a space before it but no particular case, and the frequency panel starts between
    // 19 and 20 Hz.
    multi.VMExpression = T(c.text);
    // Reached through the value object, as the value control's typed entry asks it.
    multi.Value.GetValueObject()->AddEntryPanels(nullptr);
    EXPECT_EQ(timePanels, c.time) << c.text;
    EXPECT_EQ(frequencyPanels, c.frequency) << c.text;
  }
  // The makers are shared beyond this test. Only EXPECT checks stand above, so this runs after a
  // failed one too; an ASSERT would return before it.
  makers = saved;
}
