// The "Parameter" element, the range modes and the link formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "control/link_host.h"
#include "control/yparameterlink.h"

using namespace linkhost;

namespace {

// Checks a single link from its stored element to the value it gives its target. Loading resolves
// the parameter name to a table index and limits the numbers; MapValue then applies the formula
// and the range, in an order set by the post-process flag. Formulas are compiled separately, share
// their parsed tree between equal texts and keep the identifier values in each expression. Further
// tests cover the values a link stores per bank and the replacement of older parameter names.
struct Host {
  Host() : plugin(10) { plugin.Initialize(); }
  MultiParameterScope scope;
  LinkHostPlugin plugin;
};

bool Has(YXmlItem& item, const char* key) { return item.HasAttribute(YHashedName(T(key))); }

}  // namespace

TEST(YParameterLink, ElementWithoutNameLoadsDisabledAndIgnoresTheRest) {
  Host host;
  YParameterLink link(&host.plugin);
  YXmlItem item;
  SetText(item, "ParameterName", "");
  SetNumber(item, "Value", 0.9);
  SetNumber(item, "FullRange", 2);
  YArchive load{0, &item};
  link.Transfer(load);
  EXPECT_FALSE(link.ParameterEnabled);
  EXPECT_EQ(link.TargetIndex, 0);
  EXPECT_EQ(link.Value.value.Get(), 0.0);
  // The element asked for 0.9 and mode 2; both fields still hold what the constructor gave them.
  EXPECT_EQ(link.FullRange, YParameterLink::MinMax);
}

TEST(YParameterLink, DefaultsAreLeftOutAndAbsentKeysLoadTheirDefaults) {
  Host host;
  YParameterLink link(&host.plugin);
  EXPECT_EQ(link.Value.value.Get(), 0.0) << "a new link starts at 0";
  YXmlItem loaded;
  SetText(loaded, "ParameterName", "T3");
  YArchive load{0, &loaded};
  link.Transfer(load);
  // TargetIndex is a row of the parameter table, found by name, so the test asks the plugin
  // instead of assuming a number.
  EXPECT_EQ(link.TargetIndex, host.plugin.GetParameterIndex(T("T3")));
  // An absent Value loads as 0.5, which differs from the 0 of a new link.
  EXPECT_EQ(link.Value.value.Get(), 0.5);
  EXPECT_EQ(link.FullRange, YParameterLink::Symmetric) << "absent FullRange is 0, not the constructor's 4";
  YXmlItem stored;
  YArchive store{YArchive::Storing, &stored};
  link.Transfer(store);
  EXPECT_FALSE(Has(stored, "Value"));
  // FullRange is written even at 0, the value its absence would load. Together with the parameter
  // name that makes the two attributes counted below.
  EXPECT_TRUE(Has(stored, "FullRange"));
  EXPECT_FALSE(Has(stored, "ParameterExpression"));
  EXPECT_FALSE(Has(stored, "ParameterEnabled"));
  EXPECT_EQ(stored.attributes.count, 2);
}

TEST(YParameterLink, LoadedNumbersAreClampedAndRoundTrip) {
  Host host;
  YParameterLink link(&host.plugin);
  YXmlItem item;
  SetText(item, "ParameterName", "T1");
  SetNumber(item, "Value", 7);
  SetNumber(item, "MaxValue", -2);
  SetNumber(item, "Range", 0.25);
  SetNumber(item, "Invert", 1);
  SetText(item, "ParameterExpression", "X*2");
  YArchive load{0, &item};
  link.Transfer(load);
  // 7 is limited to 1 and -2 to 0 while loading, so the stored copy already holds the limited
  // numbers.
  EXPECT_EQ(link.Value.value.Get(), 1.0);
  EXPECT_EQ(link.MaxValue.value.Get(), 0.0);
  EXPECT_EQ(link.Range.value.Get(), 0.25);
  EXPECT_TRUE(link.Invert);
  YXmlItem stored;
  YArchive store{YArchive::Storing, &stored};
  link.Transfer(store);
  YParameterLink again(&host.plugin);
  YArchive reload{0, &stored};
  again.Transfer(reload);
  EXPECT_EQ(again.Value.value.Get(), 1.0);
  EXPECT_EQ(again.MaxValue.value.Get(), 0.0);
  EXPECT_EQ(again.Range.value.Get(), 0.25);
  EXPECT_TRUE(again.Invert);
  // The formula keeps its capital letter: the text is stored as written.
  EXPECT_EQ(again.ParameterExpression, T("X*2"));
}

TEST(YParameterLink, RangeModes) {
  Host host;
  YParameterLink link(&host.plugin);
  struct Case {
    int mode;
    double value, range, maxValue;
    bool invert;
    double low, high;  // results for m = -1 and m = +1
  } cases[] = {
      {0, 0.8, 1, 1, false, 0.6, 1.0}, {1, 0.8, 0.5, 1, false, 0.5, 1.0}, {1, 0.8, 1, 1, false, 0.0, 1.0}, {2, 0.3, 0.5, 1, false, 0.3, 0.8},
      {2, 0.8, 0.5, 1, false, 0.8, 1.0}, {3, 0.3, 0.5, 1, false, 0.3, 0.0}, {4, 0.7, 1, 0.2, false, 0.7, 0.2},
      {4, 0.7, 1, 0.2, true, 0.2, 0.7},  {7, 0.4, 1, 1, false, 0.4, 0.4},
  };
  // MapRange takes -1 to 1, not 0 to 1. Mode 1 around 0.8 with range 0.5 would span 0.55 to 1.05
  // and is shifted to 0.5 to 1.0. Mode 2 goes up from the value and mode 3 down, both stopping at
  // the ends: 0.8 + 0.5 gives 1, 0.3 - 0.5 gives 0. Mode 4 runs from Value to MaxValue, which may
  // be the lower one. The unknown mode 7 stays at the value.
  for (const Case& c : cases) {
    link.FullRange = c.mode;
    link.Value.value.Set(c.value);
    link.Range.value.Set(c.range);
    link.MaxValue.value.Set(c.maxValue);
    link.Invert = c.invert;
    EXPECT_NEAR(link.MapRange(-1, 0, &link), c.low, 1e-12) << c.mode;
    EXPECT_NEAR(link.MapRange(1, 0, &link), c.high, 1e-12) << c.mode;
  }
}

TEST(YParameterLink, SecondLinkFollowsTheFirstLinksRangeButKeepsItsInvert) {
  Host host;
  YParameterLink first(&host.plugin);
  YParameterLink second(&host.plugin);
  // Even a disabled first link lends its range.
  first.ParameterEnabled = false;
  first.FullRange = YParameterLink::MinMax;
  first.Value.value.Set(0.2);
  first.MaxValue.value.Set(0.4);
  second.UseFirstRange = true;
  second.Invert = true;
  // The first link gives 0.2 to 0.4; the second's own Invert turns it round, so 1 reaches the low
  // end.
  EXPECT_NEAR(second.MapValue(1.0, 1, &first), 0.2, 1e-12);
  EXPECT_NEAR(second.MapValue(0.0, 1, &first), 0.4, 1e-12);
}

TEST(YParameterLink, FormulaBeforeTheRangeIsClampedAndAfterItTheResult) {
  Host host;
  YParameterLink link(&host.plugin);
  link.FullRange = YParameterLink::MinMax;
  link.Value.value.Set(0);
  link.MaxValue.value.Set(0.5);
  link.ParameterExpression = T("x*4");
  link.ParameterExpressionEnabled = true;
  // Setting the text alone does not change the formula in use; it has to be compiled.
  link.CompileExpression(false);
  EXPECT_NEAR(link.MapValue(0.5, 0, &link), 0.5, 1e-12) << "2 is clamped to 1 before the range";
  link.ParameterExpressionPostProcess = true;
  // Now the range comes first: 0.2 * 0.5 = 0.1, then 0.1 * 4 = 0.4. The flag only changes the
  // order, so nothing is compiled again.
  EXPECT_NEAR(link.MapValue(0.2, 0, &link), 0.4, 1e-12);
  EXPECT_NEAR(link.MapValue(0.8, 0, &link), 1.0, 1e-12) << "1.6 is clamped after the range";
}

TEST(YLinkExpression, IdentifiersAndFailures) {
  YLinkExpression e;
  e.Compile(T(" X "));
  // A bare x changes nothing, so it counts as no formula at all, whatever its case and padding.
  EXPECT_FALSE(e.IsUsable()) << "the identity";
  e.Compile(T("p1 * 0.5 + mp2 * 0.5"));
  ASSERT_TRUE(e.IsUsable());
  ASSERT_EQ(e.Identifiers.count, 2);
  // Names count from 1 and Index from 0, so p1 is 0 and mp2 is 1.
  EXPECT_EQ(e.Identifiers[0].Index, 0);
  EXPECT_EQ(e.Identifiers[0].IsMultiparameter, 0);
  EXPECT_EQ(e.Identifiers[1].Index, 1);
  EXPECT_EQ(e.Identifiers[1].IsMultiparameter, 1);
  // Evaluate reads the identifiers as they stand, so the caller fills in their values first: 0.4 *
  // 0.5 + 0.8 * 0.5 = 0.6.
  e.Identifiers[0].Value = 0.4;
  e.Identifiers[1].Value = 0.8;
  EXPECT_NEAR(e.Evaluate(0), 0.6, 1e-12);
  e.Compile(T("p1+p1"));
  // A repeated name shares one entry, so its value is set once.
  EXPECT_EQ(e.Identifiers.count, 1);
  e.Compile(T("exp(x)"));
  ASSERT_EQ(e.Identifiers.count, 1);
  // An Index of -1 refers to no parameter, and code that looks identifiers up has to skip it. The
  // function itself still works: exp(0) is 1.
  EXPECT_EQ(e.Identifiers[0].Index, -1);
  EXPECT_NEAR(e.Evaluate(0), 1.0, 1e-12);
  e.Compile(T("x*("));
  EXPECT_FALSE(e.IsUsable());
  // The text is kept after a failed parse, which lets the same broken text be recognised and not
  // parsed again.
  EXPECT_EQ(e.SourceText, T("x*("));
}

TEST(YLinkExpression, UnchangedTextIsNotCompiledAgain) {
  Host host;
  YParameterLink link(&host.plugin);
  link.ParameterExpression = T("x*(");
  link.CompileExpression(false);
  // The expression object exists even for a broken formula, so its presence does not mean that it
  // can be used.
  ASSERT_NE(link.Expression, nullptr);
  EXPECT_FALSE(link.HasUsableExpression());
  link.ParameterExpression = T("X*(");
  link.CompileExpression(false);
  // The lower-case x shows that the second call left the old expression alone.
  EXPECT_EQ(link.Expression->SourceText, T("x*(")) << "the same text without regard to case";
  link.ParameterExpression = T("1-x");
  link.CompileExpression(false);
  EXPECT_TRUE(link.HasUsableExpression());
}

namespace {

// A formula as the links store it, the same text in other case and padding, and what it gives for
// x and the values of its identifiers in the order they first appear.
struct Formula {
  const char* text;
  const char* otherwise;
  // The vector holds identifier values by first appearance, not by number: for p2-p1*x, v[0] is p2
  // and v[1] is p1.
  std::function<double(double, const std::vector<double>&)> value;
};

// The list is built once and only read afterwards; initialization of a local static is guarded by
// the language, so the threads below can use it at the same time.
const std::vector<Formula>& Formulas() {
  static const std::vector<Formula> formulas = {
      {"p1 * 0.5 + mp2 * 0.5", "  P1 * 0.5 + MP2 * 0.5 ", [](double, const std::vector<double>& v) { return v[0] * 0.5 + v[1] * 0.5; }},
      {"min(1,2*(x+mp2-2*x*mp2))", "MIN(1,2*(X+mp2-2*x*MP2))",
       [](double x, const std::vector<double>& v) { return std::min(1.0, 2 * (x + v[0] - 2 * x * v[0])); }},
      {"x^(1/3)", "  x^(1/3)", [](double x, const std::vector<double>&) { return std::pow(x, 1.0 / 3.0); }},
      {"max(0,1+log10(min(1,2*x)+1e-9)*20/24)", "Max(0,1+Log10(Min(1,2*X)+1E-9)*20/24)",
       [](double x, const std::vector<double>&) { return std::max(0.0, 1 + std::log10(std::min(1.0, 2 * x) + 1e-9) * 20 / 24); }},
      {"p2-p1*x", "P2-P1*X", [](double x, const std::vector<double>& v) { return v[0] - v[1] * x; }},
  };
  return formulas;
}

// Evaluates e at x with its identifiers set from seed; checks it against the formula.
void ExpectGives(YLinkExpression& e, const Formula& formula, double x, double seed) {
  ASSERT_TRUE(e.IsUsable()) << formula.text;
  std::vector<double> values;
  for (int32_t i = 0; i < e.Identifiers.count; ++i) {
    // Gives each identifier a different value, so a mix-up shows. For p2-p1*x with seed 0.1 and x
    // 0.2, p2 is 0.1 and p1 is 0.2, giving 0.1 - 0.2 * 0.2 = 0.06.
    e.Identifiers[i].Value = seed * (i + 1);
    values.push_back(e.Identifiers[i].Value);
  }
  EXPECT_NEAR(e.Evaluate(x), formula.value(x, values), 1e-12) << formula.text << " at " << x;
}

}  // namespace

TEST(YLinkExpression, ExpressionsOfOneTextShareTheirTreeAndKeepTheirOwnValues) {
  for (const Formula& formula : Formulas()) {
    YLinkExpression a;
    YLinkExpression b;
    a.Compile(T(formula.text));
    b.Compile(T(formula.otherwise));
    // Equal roots show that case and outer spaces do not matter when a tree is looked up, while
    // each expression still keeps its own spelling.
    EXPECT_EQ(a.Root, b.Root) << formula.text << ": parsed once";
    EXPECT_EQ(b.SourceText, T(formula.otherwise));
    for (double x : {0.0, 0.2, 0.75}) {
      ExpectGives(a, formula, x, 0.1);
      // b runs between two runs of a with other identifier values, so a value left behind in the
      // shared tree would spoil a result.
      ExpectGives(b, formula, x, 0.3);
      ExpectGives(a, formula, x, 0.1);
    }
  }
  // Another text, another tree: what the expression gives follows its new text.
  YLinkExpression e;
  e.Compile(T(Formulas()[0].text));
  const auto first = e.Root;
  e.Compile(T(Formulas()[1].text));
  EXPECT_NE(e.Root, first);
  ExpectGives(e, Formulas()[1], 0.4, 0.2);
  e.Compile(T("x*("));
  EXPECT_FALSE(e.IsUsable()) << "a text that does not parse shares nothing";
  // A failed compile must not stop the same expression from taking a valid text afterwards.
  e.Compile(T(Formulas()[1].text));
  ExpectGives(e, Formulas()[1], 0.4, 0.2);
}

TEST(YLinkExpression, ManyTextsAndThreadsEachGetTheirOwnFormula) {
  // More distinct texts than the process keeps: the newest take the places of the oldest,
  // and an expression keeps the tree it took.
  YLinkExpression first;
  first.Compile(T("x+0.25"));
  for (int n = 0; n < 300; ++n) {
    YLinkExpression e;
    e.Compile(T(("x+" + std::to_string(n)).c_str()));
    ASSERT_TRUE(e.IsUsable());
    EXPECT_NEAR(e.Evaluate(0.5), 0.5 + n, 1e-12);
  }
  // The tree taken before the loop still works, whether or not the process keeps that text any
  // longer.
  EXPECT_NEAR(first.Evaluate(0.5), 0.75, 1e-12);
  YLinkExpression again;
  again.Compile(T("x+0.25"));
  EXPECT_NEAR(again.Evaluate(0.5), 0.75, 1e-12);
  // Instances load on several threads at once.
  std::vector<std::thread> threads;
  // One counter per thread: each thread writes only its own element, so no lock is needed.
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    // t is copied because the loop goes on changing it while the thread runs.
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 40; ++round) {
        // The 5 must match the number of formulas. With six threads, the first and the last use
        // the same formula in every round and can ask for its tree together.
        const Formula& formula = Formulas()[static_cast<size_t>((t + round) % 5)];
        YLinkExpression e;
        e.Compile(T(round % 2 == 0 ? formula.text : formula.otherwise));
        std::vector<double> values;
        for (int32_t i = 0; i < e.Identifiers.count; ++i) {
          e.Identifiers[i].Value = 0.05 * (t + 1) * (i + 1);
          values.push_back(e.Identifiers[i].Value);
        }
        const double x = 0.01 * round;
        // IsUsable is asked first, because neither Evaluate nor the expected value, which indexes
        // the identifier values, makes sense for a failed formula.
        if (!e.IsUsable() || std::fabs(e.Evaluate(x) - formula.value(x, values)) > 1e-12) ++failures[static_cast<size_t>(t)];
      }
    });
  }
  // Joining first makes the counters final, so the main thread can read them and report.
  for (std::thread& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(YParameterLink, BankValuesTravelAsDoublesAndOldFloatsLoad) {
  Host host;
  YMultiParameter& multi = *host.plugin.Multi(0);
  multi.Mode = YMultiParameter::kBanks;
  multi.BankCount = 3;
  YParameterLink link(&host.plugin);
  link.ParameterName = T("T0");
  double* banks = link.BankValues.Write(3);
  banks[0] = 0.125;
  banks[1] = 0.3;
  banks[2] = 1.0;
  YXmlItem stored;
  YArchive store{YArchive::Storing, &stored};
  // The multiparameter decides by its mode and bank count what is written, so both are set before.
  link.TransferInterpolation(store, &multi);
  EXPECT_TRUE(Has(stored, "ExtRes"));
  EXPECT_FALSE(Has(stored, "Interpolate"));
  YParameterLink again(&host.plugin);
  YArchive reload{0, &stored};
  again.TransferInterpolation(reload, &multi);
  // Compared exactly on purpose: 0.3 would come back changed if it had passed through a float.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(again.BankValues[k], link.BankValues[k]);

  YXmlItem old;
  SetText(old, "ParameterName", "T0");
  // The older form is plain floats without the ExtRes mark, here two values for three banks.
  const float floats[2] = {0.75f, 3.0f};
  old.SetBinaryValue(floats, sizeof(floats), false);
  YArchive load{0, &old};
  // The link still holds three values from the reload, so the missing third one must be
  // overwritten with 0, not left at 1.0.
  again.TransferInterpolation(load, &multi);
  EXPECT_EQ(again.BankValues[0], 0.75);
  EXPECT_EQ(again.BankValues[1], 1.0) << "clamped";
  EXPECT_EQ(again.BankValues[2], 0.0) << "missing values are zeros";

  multi.Mode = YMultiParameter::kNormal;
  YXmlItem normal;
  YArchive storeNormal{YArchive::Storing, &normal};
  link.TransferInterpolation(storeNormal, &multi);
  EXPECT_FALSE(Has(normal, "ExtRes"));
  // Storing outside bank mode also resets the link's own bank values: the first one was 0.125.
  EXPECT_EQ(link.BankValues[0], 0.5);
}

// A link keeps values only up to the last bank written; every bank beyond reads 0.5.
TEST(YParameterLink, BankValuesTakeRoomOnlyUpToTheLastBankWritten) {
  YLinkBankValues banks;
  EXPECT_EQ(banks.GetSize(), 0);
  EXPECT_EQ(banks[0], 0.5);
  EXPECT_EQ(banks[YLinkBankValues::kCount - 1], 0.5);
  // Write takes the number of values needed, not an index, so bank 1 needs Write(2). The bank
  // skipped between the two writes, number 2, must read 0.5.
  banks.Write(2)[1] = 0.25;
  banks.Write(4)[3] = 2.0;
  EXPECT_EQ(banks.GetSize(), 4);
  EXPECT_EQ(banks[1], 0.25) << "growing keeps what was written";
  EXPECT_EQ(banks[2], 0.5);
  // Write hands out raw storage and lets 2.0 in; only Clamp brings it down to 1.
  banks.Clamp();
  EXPECT_EQ(banks[3], 1.0);
  // A request beyond the maximum is cut to kCount, so the caller may not write as many values as
  // it asked for.
  banks.Write(1000);
  EXPECT_EQ(banks.GetSize(), YLinkBankValues::kCount);
  banks.Reset();
  EXPECT_EQ(banks.GetSize(), YLinkBankValues::kCount) << "a reset keeps the room";
  for (int32_t k = 0; k < YLinkBankValues::kCount; ++k) ASSERT_EQ(banks[k], 0.5) << k;
}

TEST(YParameterLink, OlderNamesLoadAsTheCurrentNameAndAreLogged) {
  Host host;
  // A name the plug-in translates itself resolves as it stands: nothing to log or rename.
  {
    // The log is emptied before each load, so what it holds afterwards comes from that load.
    host.plugin.settings->parameterReplacementLog = YString();
    YParameterLink link(&host.plugin);
    YXmlItem item;
    SetText(item, "ParameterName", "Old7");
    YArchive load{0, &item};
    link.Transfer(load);
    EXPECT_EQ(link.ParameterName, T("Old7"));
    EXPECT_EQ(link.TargetIndex, host.plugin.GetParameterIndex(T("T7")));
    EXPECT_TRUE(host.plugin.settings->parameterReplacementLog.IsEmpty());
  }
  // A name that only the fallbacks place is replaced by the row's name and logged.
  host.plugin.settings->parameterReplacementLog = YString();
  YParameterLink link(&host.plugin);
  YXmlItem item;
  SetText(item, "ParameterName", "7");
  YArchive load{0, &item};
  link.Transfer(load);
  EXPECT_EQ(link.ParameterName, T("T7"));
  EXPECT_EQ(link.TargetIndex, host.plugin.GetParameterIndex(T("T7")));
  // The search returns a position, and 0 or more means found; the entry names the old text and its
  // replacement.
  EXPECT_GE(host.plugin.settings->parameterReplacementLog.FindNoCase(T("7   >>>>   T7")), 0);
  YXmlItem stored;
  YArchive store{YArchive::Storing, &stored};
  // Storing after the replacement writes the new name, so the next load needs no fallback.
  link.Transfer(store);
  // GetAttribute takes no key and reads the attribute that HasAttribute has just found, so this
  // check has to come first.
  ASSERT_TRUE(stored.HasAttribute(YHashedName(T("ParameterName"))));
  EXPECT_EQ(stored.GetAttribute().ToString(), T("T7"));
}
