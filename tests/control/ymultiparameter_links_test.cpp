// One multiparameter with 200 links to targets of every class, against a Python model of
// the mapping formulas; banks; stored counts out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "control/ymultiparameter.h"
#include "control/link_host.h"
#include "reference_script.h"

using namespace linkhost;

namespace {

// The settings drawn for one link. The same record fills the XML element, the shape of the loaded
// link and the JSON for the Python model, so both sides work from identical inputs.
struct LinkCase {
  int fullRange;
  double value, range, maxValue;
  bool invert, useFirst, post;
  bool shaped;
  double shapeA, shapeB;
  int formula;  // -1: none
};

// The formula as the evaluator reads it and as Python does.
const char* const kFormulas[][2] = {
    {"x*x", "x*x"},
    {"sqrt(x)", "sqrt(x)"},
    {"1-x", "1-x"},
    {"x*1.5-0.2", "x*1.5-0.2"},
    {"min(x*2,1)", "min(x*2,1)"},
    {"abs(x-0.5)*2", "abs(x-0.5)*2"},
    {"p1*0.5+x*0.5", "p1*0.5+x*0.5"},
    {"mp2*0.5+x*0.25", "mp2*0.5+x*0.25"},
};

// Draws a number from 0 to 1 on a grid of 1/scale: with scale 1000 a draw of 0.73456 becomes
// 735/1000 = 0.735.
double Rounded(std::mt19937& random, double scale) {
  return std::round(std::uniform_real_distribution<double>(0, 1)(random) * scale) / scale;
}

// Seventeen significant digits are enough for a double to survive the trip through text unchanged,
// so the model computes from the very values the links hold.
std::string Number(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

}  // namespace

// Target i is of class i % kKindCount, so 200 links cover each class many times with different
// settings. The three moves run on one plug-in, each starting from what the last one left in the
// targets.
TEST(YMultiParameterLinks, OneMoveSetsTwoHundredTargetsOfEveryClassAsTheFormulasSay) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(200);
  plugin.Initialize();
  YMultiParameter& multi = *plugin.Multi(0);
  // mp2 reads the second multiparameter.
  Move(*plugin.Multi(1), 0.3);

  // The fixed seed makes a failing link reproducible. The cases depend on the order of the draws,
  // so a draw added or moved below changes the settings of the links after it.
  std::mt19937 random(20261219);
  std::vector<LinkCase> cases;
  YXmlItem element;
  for (int i = 0; i < 200; ++i) {
    LinkCase c{};
    c.fullRange = static_cast<int>(random() % 5);
    c.value = Rounded(random, 1000);
    c.range = Rounded(random, 1000);
    c.maxValue = Rounded(random, 1000);
    c.invert = random() % 2 == 0;
    // Link 0 never uses the first range, and the short circuit means that it takes no draw for it
    // either.
    c.useFirst = i > 0 && random() % 4 == 0;
    c.post = random() % 2 == 0;
    c.shaped = random() % 4 == 0;
    c.shapeA = Rounded(random, 100);
    c.shapeB = Rounded(random, 100);
    // About one link in three gets a formula. The value -1 leaves the expression attributes out of
    // the element and puts null into the JSON.
    c.formula = random() % 3 == 0 ? static_cast<int>(random() % 8) : -1;
    cases.push_back(c);
    YXmlItem* link = AddLink(element, "T" + std::to_string(i));
    SetNumber(*link, "FullRange", c.fullRange);
    SetNumber(*link, "Value", c.value);
    SetNumber(*link, "Range", c.range);
    SetNumber(*link, "MaxValue", c.maxValue);
    SetNumber(*link, "Invert", c.invert);
    SetNumber(*link, "UseFirstRange", c.useFirst);
    if (c.formula >= 0) {
      SetNumber(*link, "ParameterExpressionEnabled", 1);
      SetNumber(*link, "ParameterExpressionPostProcess", c.post);
      SetText(*link, "ParameterExpression", kFormulas[c.formula][0]);
    }
  }
  LoadMulti(multi, element);
  ASSERT_EQ(multi.Links.count, 200);
  // Shapes are set on the links themselves, which exist only once the element is loaded; the count
  // asserted above keeps the indexing in range. The evaluator is updated after the line is set,
  // because it takes the curve as it stands at that call.
  for (int i = 0; i < 200; ++i) {
    if (!cases[i].shaped) continue;
    YParameterLink& link = *multi.Links[i];
    link.ShapeEnabled = true;
    YLinkShape& shape = link.MakeShape();
    shape.Curve.SetLine(cases[i].shapeA, cases[i].shapeB);
    shape.Evaluator.Update(shape.Curve, false, true);
  }

  for (double x : {0.73, 0.1, 1.0}) {
    std::ostringstream json;
    json << "{\"x\": " << Number(x) << ", \"links\": [";
    // Read before the move, which overwrites target 0 through link 0. The model gets this earlier
    // value as p1 for all the links, including those that come after link 0.
    const double p1 = plugin.Target(0)->GetNormalized();
    for (int i = 0; i < 200; ++i) {
      const LinkCase& c = cases[i];
      json << (i > 0 ? "," : "") << "{\"kind\": \"" << KindName(i % kKindCount) << "\", \"fr\": " << c.fullRange
           << ", \"v\": " << Number(c.value) << ", \"r\": " << Number(c.range)
           << ", \"mx\": " << Number(c.maxValue) << ", \"inv\": " << c.invert << ", \"ufr\": " << c.useFirst
           << ", \"post\": " << c.post << ", \"shape\": ";
      if (c.shaped) {
        json << "[" << Number(c.shapeA) << ", " << Number(c.shapeB) << "]";
      } else {
        json << "null";
      }
      json << ", \"expr\": ";
      if (c.formula >= 0) {
        json << "\"" << kFormulas[c.formula][1] << "\"";
      } else {
        json << "null";
      }
      json << ", \"vars\": {\"p1\": " << Number(p1) << ", \"mp2\": 0.3}}";
    }
    json << "]}";
    // The script is handed all the links at once and answers with one row per link in the same
    // order, each row holding the single value expected in that target.
    const std::vector<std::vector<double>> expected =
        testutil::ParseLines(testutil::RunReference("parameter_links.py", {}, json.str()));
    ASSERT_GE(expected.size(), 200u);
    Move(multi, x);
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(expected[i].size(), 1u);
      EXPECT_NEAR(plugin.Target(i)->GetNormalized(), expected[i][0], 1e-9)
          << "link " << i << " (" << KindName(i % kKindCount) << ") at x = " << x;
    }
  }
}

namespace {

// A Banks-mode element with one link per target, bank values given per link.
void LoadBanks(YMultiParameter& multi, int banks, bool cyclic, const std::vector<std::vector<double>>& values,
               bool interpolate = true) {
  YXmlItem element;
  SetText(element, "Mode", "Banks");
  SetNumber(element, "BankCount", banks);
  SetNumber(element, "CyclicMode", cyclic);
  for (size_t k = 0; k < values.size(); ++k) {
    // Stepping by kKindCount picks targets of one and the same class, so differences between the
    // classes play no part in the bank tests.
    YXmlItem* link = AddLink(element, "T" + std::to_string(k * kKindCount));
    SetNumber(*link, "ExtRes", 1);
    if (!interpolate) SetNumber(*link, "Interpolate", 0);
    // The bank values travel as the raw bytes of the doubles, and the size is given in bytes: five
    // banks make 40.
    link->SetBinaryValue(values[k].data(), static_cast<int64_t>(values[k].size() * 8), false);
  }
  LoadMulti(multi, element);
}

}  // namespace

TEST(YMultiParameterLinks, SwitchingToABankAppliesItsStoredValuesExactly) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(20);
  plugin.Initialize();
  YMultiParameter& multi = *plugin.Multi(0);
  const std::vector<std::vector<double>> values = {
      {0.1, 0.9, 0.33, 0.0, 1.0}, {0.77, 0.123456789, 0.5, 0.25, 0.6}, {1.0, 0.0, 0.875, 0.3, 0.05}};
  LoadBanks(multi, 5, false, values);
  for (int n : {3, 0, 4, 1, 2}) {
    // Five banks that do not wrap lie at quarters of the range, so bank 3 is at 0.75. The
    // comparison is exact: on a bank's own position no trace of a neighbour may be blended in. The
    // order of visits jumps about, so that most moves skip over banks.
    Move(multi, n / 4.0);
    for (size_t k = 0; k < values.size(); ++k) {
      EXPECT_EQ(plugin.Target(static_cast<int>(k) * kKindCount)->GetNormalized(), values[k][n]) << "bank " << n;
    }
  }
}

TEST(YMultiParameterLinks, BetweenBanksTheValuesBlendOrSnap) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(5);
  plugin.Initialize();
  YMultiParameter& multi = *plugin.Multi(0);
  // The banks hold 0, 0.2, 0.6 and 1. Without wrapping, x = 0.5 is position 0.5 * 3 = 1.5: the
  // blend of 0.2 and 0.6 is 0.4, and snapping takes bank 2, 0.6. In cyclic mode the range spans
  // four steps: x = 1 is position 4, which is bank 0 again, and 0.875 is 3.5, halfway from 1 back
  // to 0.
  struct Case {
    bool cyclic, interpolate;
    double x, expected;
  } cases[] = {
      {false, true, 0.5, 0.4}, {false, false, 0.5, 0.6}, {true, true, 1.0, 0.0}, {true, true, 0.875, 0.5},
  };
  for (const Case& c : cases) {
    LoadBanks(multi, 4, c.cyclic, {{0, 0.2, 0.6, 1}}, c.interpolate);
    // Going to 0.01 first makes the move to c.x a real change of value, whatever the previous case
    // left behind.
    Move(multi, 0.01);
    Move(multi, c.x);
    EXPECT_NEAR(plugin.Target(0)->GetNormalized(), c.expected, 1e-12) << c.cyclic << c.interpolate << c.x;
  }
}

TEST(YMultiParameterLinks, AbsurdBankAndStepCountsLoadClampedWithAMessage) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(5);
  plugin.Initialize();
  YMultiParameter& multi = *plugin.Multi(0);
  // Bank counts are held to 2..128 and step counts to 1..1000. An expectedSteps of -1 marks the
  // row whose counts are both in range, which must load as given and log nothing.
  struct Case {
    double banks, steps;
    int32_t expectedBanks, expectedSteps;
  } cases[] = {
      {1e6, 2147483647.0, 128, 1000}, {-3, -5, 2, 1}, {0, 0, 2, 1}, {1, 5000, 2, 1000}, {6, 5, 6, -1},
  };
  for (const Case& c : cases) {
    // Cleared for each row, or a message from an earlier row would satisfy the checks below and
    // spoil the one for an empty log.
    plugin.settings->parameterReplacementLog = YString();
    YXmlItem element;
    SetText(element, "Mode", "Banks");
    SetText(element, "ValueMode", "By bank name");
    SetNumber(element, "BankCount", c.banks);
    SetNumber(element, "StepCount", c.steps);
    SetNumber(element, "CyclicMode", 1);
    AddLink(element, "T0");
    LoadMulti(multi, element);
    EXPECT_EQ(multi.BankCount, c.expectedBanks);
    EXPECT_EQ(multi.BankNames.count, c.expectedBanks);
    const YString log = plugin.settings->parameterReplacementLog;
    if (c.expectedSteps < 0) {
      EXPECT_EQ(multi.StepCount.value.Get(), 5);
      EXPECT_TRUE(log.IsEmpty());
      continue;
    }
    EXPECT_EQ(multi.StepCount.value.Get(), c.expectedSteps);
    EXPECT_GE(log.FindNoCase(T("BankCount")), 0) << c.banks;
    EXPECT_GE(log.FindNoCase(T("StepCount")), 0) << c.steps;
    // Every position of the clamped banks stays inside the bank values (the sanitizers watch).
    for (double x : {0.0, 0.5, 0.999, 1.0}) {
      // The link was given no bank values, so each position sends 0. In cyclic mode x = 1 is the
      // position that wraps.
      Move(multi, x);
      EXPECT_TRUE(multi.PropagateValue(false, true));
      EXPECT_EQ(plugin.Target(0)->GetNormalized(), 0.0);
    }
  }
}

TEST(YMultiParameterLinks, ABankPowerBelowZeroSendsNoInfiniteValue) {
  MultiParameterScope scope;
  LinkHostPlugin plugin(5);
  plugin.Initialize();
  YMultiParameter& multi = *plugin.Multi(0);
  LoadBanks(multi, 2, false, {{0.0, 0.25}});
  multi.BankValuePower = -2;
  Move(multi, 0.0);
  // Zero to a negative power is infinite, and what reaches the target has to be the top of its
  // range.
  EXPECT_EQ(plugin.Target(0)->GetNormalized(), 1.0);
  Move(multi, 1.0);
  EXPECT_EQ(plugin.Target(0)->GetNormalized(), 1.0) << "0.25 to the power -2 is 16";
}
