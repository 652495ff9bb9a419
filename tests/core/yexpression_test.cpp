/*
 * Compares ExpressionEvaluator with independently computed results and pins its error texts.
 * Compute parses a string, evaluates the tree and turns a YException into an Outcome, so that
 * tests compare values or messages instead of catching exceptions. ExpectAgainstPython sends the
 * Python form of each case to a reference script in one batch and matches the answers by position;
 * the fixed table and the random generator both end there. Other tests check grouping, variable
 * addresses, the order of random draws and the nesting limit, the last on a thread with a small
 * stack.
 */
#include "core/yexpression.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yrandom.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// After a failure ok stays false, value stays 0.0 and error holds the message. A failed expression
// and one that yields 0 therefore differ only in ok and error.
struct Outcome {
  bool ok = false;
  double value = 0.0;
  std::string error;
};

Outcome Compute(const std::string& text, const ExpressionVariables& variables) {
  Outcome out;
  try {
    // The unique_ptr owns the tree, so it is freed even when Evaluate throws. Exceptions other
    // than YException are not caught here and reach the caller.
    std::unique_ptr<ExpressionNode> root(ExpressionEvaluator::Parse(U(text), variables));
    out.value = root->Evaluate(variables);
    out.ok = true;
  } catch (const YException& e) {
    // Expression errors are expected to carry neither code nor context. These checks record a
    // failure but let the function go on, so the caller still gets the message.
    EXPECT_EQ(e.code, 0) << text;
    EXPECT_TRUE(e.context.IsEmpty()) << text;
    out.error = S(e.message);
  }
  return out;
}

Outcome Compute(const std::string& text) {
  ExpressionVariables none;
  return Compute(text, none);
}

// The same double, NaN equal to NaN; a few units of rounding are tolerated in case a
// library routine rounds differently between the two sides.
bool Same(double a, double b) {
  // NaN compares unequal to itself, so it is settled first: two NaN match, a NaN and a number do
  // not.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  // Equal infinities were accepted by the line above. Without this test infinity against 1 would
  // pass below, since both the difference and the scaled tolerance would be infinite.
  if (std::isinf(a) || std::isinf(b)) return false;
  // The tolerance scales with the larger magnitude: 100 against 100 + 1e-12 passes, as the limit
  // is about 1e-11. Against an expected 0 there is no slack, because 1e-20 would have to lie
  // within 1e-33.
  return std::fabs(a - b) <= 1e-13 * std::fmax(std::fabs(a), std::fabs(b));
}

std::string Repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// Evaluates each Python expression under the evaluator's rules written out for Python (the
// guarded operators, the left grouping of every level, C's results where Python's math
// raises); the caller nests the calls. One value per expression, in order.
std::vector<double> PythonValues(const std::vector<std::string>& expressions) {
  std::string input;
  for (const std::string& e : expressions) input += e + "\n";
  const std::string output = testutil::RunReference("expression_rules.py", {}, input);
  std::vector<double> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 only tests for a prefix. The number of values so far is the index of
    // the current line, which is how the message finds its expression; the NaN then keeps later
    // answers at their own index.
    if (line.rfind("error", 0) == 0) {
      ADD_FAILURE() << "Python could not evaluate " << expressions[values.size()] << ": " << line;
      values.push_back(std::nan(""));
    } else {
      values.push_back(std::strtod(line.c_str(), nullptr));
    }
  }
  EXPECT_EQ(values.size(), expressions.size());
  // A wrong count has already been reported; padding a short list with NaN lets callers index one
  // value per expression without running past the end.
  values.resize(expressions.size(), std::nan(""));
  return values;
}

// Holds borrowed pointers: whoever builds a Pair keeps both strings alive and in place until the
// comparison is done. Literals last anyway, generated texts need a container that no longer
// changes.
struct Pair {
  const char* expression;
  const char* python;
};

void ExpectAgainstPython(const std::vector<Pair>& cases, const ExpressionVariables& variables) {
  std::vector<std::string> python;
  for (const Pair& c : cases) python.push_back(c.python);
  const std::vector<double> expected = PythonValues(python);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Outcome got = Compute(cases[i].expression, variables);
    // ASSERT_TRUE returns from this helper, so a case that fails to parse or evaluate stops the
    // remaining ones, while a wrong value lets the loop go on.
    ASSERT_TRUE(got.ok) << cases[i].expression << ": " << got.error;
    EXPECT_TRUE(Same(got.value, expected[i]))
        << cases[i].expression << " gives " << got.value << ", Python " << cases[i].python
        << " gives " << expected[i];
  }
}

}  // namespace

TEST(ExpressionEvaluator, EveryOperatorFunctionAndConstantAgainstPython) {
  ExpressionVariables variables;
  // The Python texts also use x, but no value is passed along with them, so both sides have to
  // agree on 0.25.
  variables.Add(YString("x"), 0.25);
  const std::vector<Pair> cases = {
      // prefix operators
      {"-3", "neg(3.0)"},
      {"--3", "neg(-3.0)"},
      {"-x", "neg(x)"},
      {"!0", "lnot(0.0)"},
      {"!0.5", "lnot(0.5)"},
      {"!1e-11", "lnot(1e-11)"},
      {"!-x", "lnot(neg(x))"},
      // arithmetic and the guards
      {"1.5+2.25", "1.5+2.25"},
      {"7-10", "7.0-10.0"},
      {"2.5*4", "2.5*4.0"},
      {"7/2", "dv(7.0,2.0)"},
      {"1/0", "dv(1.0,0.0)"},
      {"-1/0", "dv(neg(1.0),0.0)"},
      {"1/-0.00000000005", "dv(1.0,-5e-11)"},
      {"1/0.00000000005", "dv(1.0,5e-11)"},
      {"2^10", "pw(2.0,10.0)"},
      {"2^0.5", "pw(2.0,0.5)"},
      {"2^-1", "pw(2.0,-1.0)"},
      {"(0-8)^(1/3)", "pw(-8.0,dv(1.0,3.0))"},
      {"7%3", "md(7.0,3.0)"},
      {"7%-3", "md(7.0,-3.0)"},
      {"-7%3", "md(neg(7.0),3.0)"},
      {"7.5%2", "md(7.5,2.0)"},
      {"7%0", "md(7.0,0.0)"},
      // functions
      {"max(1,2)", "mx(1.0,2.0)"},
      {"max(2,1)", "mx(2.0,1.0)"},
      {"min(4,3)", "mn(4.0,3.0)"},
      {"min(3,4)", "mn(3.0,4.0)"},
      {"max(1,2)+min(4,3)", "mx(1.0,2.0)+mn(4.0,3.0)"},
      {"limit(5,0,1)", "limit(5.0,0.0,1.0)"},
      {"limit(-5,0,1)", "limit(-5.0,0.0,1.0)"},
      {"limit(0.5,0,1)", "limit(0.5,0.0,1.0)"},
      {"limit(0.5,1,0)", "limit(0.5,1.0,0.0)"},
      {"to01(5,0,10)", "to01(5.0,0.0,10.0)"},
      {"to01(15,0,10)", "to01(15.0,0.0,10.0)"},
      {"to01(-5,0,10)", "to01(-5.0,0.0,10.0)"},
      {"to01(7,10,0)", "to01(7.0,10.0,0.0)"},
      {"to01(5,5,5)", "to01(5.0,5.0,5.0)"},
      {"from01(0.5,10,20)", "from01(0.5,10.0,20.0)"},
      {"from01(2,10,20)", "from01(2.0,10.0,20.0)"},
      {"from01(-1,10,20)", "from01(-1.0,10.0,20.0)"},
      {"from01(0.25,20,10)", "from01(0.25,20.0,10.0)"},
      {"tom11(5,0,10)", "tom11(5.0,0.0,10.0)"},
      {"tom11(7.5,0,10)", "tom11(7.5,0.0,10.0)"},
      {"tom11(20,0,10)", "tom11(20.0,0.0,10.0)"},
      {"fromm11(0,10,20)", "fromm11(0.0,10.0,20.0)"},
      {"fromm11(-1,10,20)", "fromm11(-1.0,10.0,20.0)"},
      {"fromm11(0.5,10,20)", "fromm11(0.5,10.0,20.0)"},
      {"fromm11(3,10,20)", "fromm11(3.0,10.0,20.0)"},
      {"sqrt(2)", "sqrt(2.0)"},
      {"sqrt(-4)", "sqrt(-4.0)"},
      {"sqr(-3)", "sqr(-3.0)"},
      {"abs(-2.5)", "abs(-2.5)"},
      {"exp(1)", "exp(1.0)"},
      {"exp(710)", "exp(710.0)"},
      {"sin(0.5)", "sin(0.5)"},
      {"cos(0.5)", "cos(0.5)"},
      {"tan(0.5)", "tan(0.5)"},
      {"sinh(0.5)", "sinh(0.5)"},
      {"cosh(0.5)", "cosh(0.5)"},
      {"tanh(0.5)", "math.tanh(0.5)"},
      {"inv(4)", "inv(4.0)"},
      {"inv(0)", "inv(0.0)"},
      {"inv(-0)", "inv(neg(0.0))"},
      {"asin(0.5)", "asin(0.5)"},
      {"asin(2)", "asin(2.0)"},
      {"acos(0.5)", "acos(0.5)"},
      {"acos(-2)", "acos(-2.0)"},
      {"atan(1)", "math.atan(1.0)"},
      {"ln(10)", "ln(10.0)"},
      {"ln(0)", "ln(0.0)"},
      {"ln(-1)", "ln(-1.0)"},
      {"log10(1000)", "log10(1000.0)"},
      {"log10(0)", "log10(0.0)"},
      {"log(8,2)", "log(8.0,2.0)"},
      {"log(100,10)", "log(100.0,10.0)"},
      {"log(8,1)", "log(8.0,1.0)"},
      {"sgn(-2)", "sgn(-2.0)"},
      {"sgn(0)", "sgn(0.0)"},
      {"sgn(3)", "sgn(3.0)"},
      {"floor(-2.5)", "floor(-2.5)"},
      {"ceil(-2.5)", "ceil(-2.5)"},
      {"round(2.5)", "rnd(2.5)"},
      {"round(-2.5)", "rnd(-2.5)"},
      {"round(-2.6)", "rnd(-2.6)"},
      {"f01(20)", "f01(20.0)"},
      {"f01(20000)", "f01(20000.0)"},
      {"f01(1000)", "f01(1000.0)"},
      {"f01(10)", "f01(10.0)"},
      {"f01(1e+6)", "f01(1e6)"},
      {"f01(0)", "f01(0.0)"},
      {"ffrom01(0.5)", "ffrom01(0.5)"},
      {"ffrom01(0)", "ffrom01(0.0)"},
      {"ffrom01(1)", "ffrom01(1.0)"},
      {"ffrom01(2)", "ffrom01(2.0)"},
      {"ffrom01(-1)", "ffrom01(-1.0)"},
      {"todb(10)", "todb(10.0)"},
      {"todb(0.5)", "todb(0.5)"},
      {"todb(0)", "todb(0.0)"},
      {"fromdb(-20)", "fromdb(-20.0)"},
      {"fromdb(6)", "fromdb(6.0)"},
      // comparisons and logic
      {"0.1+0.2==0.3", "eq(0.1+0.2,0.3)"},
      {"1==1.00000000001", "eq(1.0,1.00000000001)"},
      {"1==1.001", "eq(1.0,1.001)"},
      {"1!=2", "ne(1.0,2.0)"},
      {"1!=1", "ne(1.0,1.0)"},
      {"1<1", "lt(1.0,1.0)"},
      {"1<2", "lt(1.0,2.0)"},
      {"1<=1", "le(1.0,1.0)"},
      {"2<=1", "le(2.0,1.0)"},
      {"2>1", "gt(2.0,1.0)"},
      {"1>1", "gt(1.0,1.0)"},
      {"1>=1", "ge(1.0,1.0)"},
      {"0>=1", "ge(0.0,1.0)"},
      {"1&&0", "land(1.0,0.0)"},
      {"1&&2", "land(1.0,2.0)"},
      {"0.5&&1e-11", "land(0.5,1e-11)"},
      {"0||0", "lor(0.0,0.0)"},
      {"0||-1", "lor(0.0,-1.0)"},
      {"1^^1", "lxor(1.0,1.0)"},
      {"1^^0", "lxor(1.0,0.0)"},
      {"0^^0", "lxor(0.0,0.0)"},
      {"1?2:3", "ch(1.0,2.0,3.0)"},
      {"0?2:3", "ch(0.0,2.0,3.0)"},
      {"1e-11?2:3", "ch(1e-11,2.0,3.0)"},
      {"-1?2:3", "ch(-1.0,2.0,3.0)"},
      // constants, names in any case, the variable
      {"pi", "math.pi"},
      {"PI", "math.pi"},
      {"Pi", "math.pi"},
      {"e", "math.e"},
      {"E", "math.e"},
      {"2*e", "2.0*math.e"},
      {"ln2", "math.log(2.0)"},
      {"LN2", "math.log(2.0)"},
      {"sqrt2", "math.sqrt(2.0)"},
      {"Sqrt2", "math.sqrt(2.0)"},
      {"SIN(0)", "sin(0.0)"},
      {"Max(1,2)", "mx(1.0,2.0)"},
      {"x*4", "x*4.0"},
      {"X*4", "x*4.0"},
      {"sin(pi*x)", "sin(math.pi*x)"},
      // numbers
      {"1e+5", "1e5"},
      {"1.5e+3", "1.5e3"},
      {"2.5E-1", "2.5e-1"},
      {"007.50", "7.5"},
      {"1.", "1.0"},
  };
  ExpectAgainstPython(cases, variables);
}

// The grouping rules that differ from C and Python, with the values they must give.
TEST(ExpressionEvaluator, PrecedenceAndGroupingQuirks) {
  // For 2^3^2 the left pair comes first, so 8^2 gives 64, where right grouping would give 2^9 or
  // 512. For 2*5%3 the remainder comes first, so 2*2 gives 4, where C would compute 10%3 and get
  // 1.
  const struct {
    const char* expression;
    double expected;
  } cases[] = {
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"2^3^2", 64},        // "^" groups from the left
      {"-2^2", 4},          // a prefix "-" binds tighter than "^"
      {"0-2^2", -4},
      {"3*-2", -6},         // a signed number after an operator
      {"2--3", 5},
      {"10-4-3", 3},
      {"12/3/2", 2},
      {"2*5%3", 4},         // "%" binds tighter than "*"
      {"7%3^2", 1},         // "%" and "^" share a level
      {"2^3%3", 2},
      {"1+1==2", 1},        // comparisons below arithmetic
      {"1<2&&2<3", 1},
      {"1||1&&0", 0},       // "&&" and "||" share a level: (1||1)&&0
      {"0&&0||1", 1},
      {"1^^1||1", 1},
      {"1?0:1?2:3", 3},     // (1?0:1)?2:3, the choice groups from the left
      {"1?5:0?2:3", 2},     // (1?5:0)?2:3
      {"1?1?7:8:9", 7},     // a choice in the middle needs no parentheses
      {"1+2?3:4", 3},
      {"1?2:3+4", 2},
      {"1?2+3:4", 5},
      {"-sqr(3)", -9},      // a function applies to its arguments first
      {"sqr(2)^2", 16},
      {"!0+1", 2},
      {"!(0+1)", 0},
      {"max(1,2", 2},       // an unclosed call or group ends with the text
      {"(1+2", 3},
      {"1)", 1},            // a closing unit ends the text
      {"1 + 2", 3},
      {"1 2", 12},          // spaces are removed before anything else
      {" \t\n1\r+\x01" "2 ", 3},
      {"sin 1", 0},         // the identifier sin1, which nothing names
      {"y*4", 0},           // unknown names and symbols count as 0
      {"1+(#)", 1},
      {"1.2.3", 1.2},       // the number's text runs over every "."
  };
  for (const auto& c : cases) {
    const Outcome got = Compute(c.expression);
    ASSERT_TRUE(got.ok) << c.expression << ": " << got.error;
    EXPECT_EQ(got.value, c.expected) << c.expression;
  }
}

TEST(ExpressionEvaluator, SyntaxErrorsCarryTheTextWithoutWhitespace) {
  // A bad exponent gives a fixed text that does not quote the expression. An exponent needs its
  // sign: 1e5 fails here although 1e+5 is accepted in the Python table.
  const struct {
    const char* expression;
    const char* message;
  } cases[] = {
      {"", "Expression '' is empty."},
      {"  \t ", "Expression '' is empty."},
      {"()", "Expression '()' is empty."},
      {"1+()", "Expression '1+()' is empty."},
      {"?", "Expression '?' is empty."},
      {"max(1)", "Expression 'max(1)' is empty."},
      {"limit(1,2)", "Expression 'limit(1,2)' is empty."},
      {"max(1)+2", "Not enough arguments for '+' in 'max(1)+2'."},
      {"1 +", "Not enough arguments for '+' in '1+'."},
      {"*2", "Not enough arguments for '*' in '*2'."},
      {"-", "Not enough arguments for '-' in '-'."},
      {"1:2", "Not enough arguments for ':' in '1:2'."},
      {"1?2:", "Not enough arguments for ':' in '1?2:'."},
      {"sin(1,2)", "Expression 'sin(1,2)' could not be completely parsed."},
      {"2(3)", "Expression '2(3)' could not be completely parsed."},
      {"1?2", "Expression '1?2' could not be completely parsed."},
      {"2x", "Expression '2x' could not be completely parsed."},
      {"2**3", "Expression '2**3' could not be completely parsed."},
      {"1+#", "Expression '1+#' could not be completely parsed."},  // one symbol, "+#"
      {"1)+2", "Expression '1)+2' terminated before ending."},
      {" 1 ) + 2 ", "Expression '1)+2' terminated before ending."},
      {"1,2", "Expression '1,2' terminated before ending."},
      {"1e5", "Invalid floating point number."},
      {"1e", "Invalid floating point number."},
      {"2*3E", "Invalid floating point number."},
      {"sin", "Invalid function in 'sin'."},
      {"sin+1", "Invalid function in 'sin+1'."},
      {" 1 + max - 2", "Invalid function in '1+max-2'."},
  };
  for (const auto& c : cases) {
    const Outcome got = Compute(c.expression);
    EXPECT_FALSE(got.ok) << c.expression << " gave " << got.value;
    // An expression that wrongly succeeds leaves error empty, so it fails here as well as above.
    EXPECT_EQ(got.error, c.message) << c.expression;
  }
}

TEST(ExpressionEvaluator, VariablesAreReadThroughTheirAddressAtEachEvaluation) {
  ExpressionVariables variables;
  // Add returns the index of the new entry, and a fresh entry's address points at its own value.
  EXPECT_EQ(variables.Add(YString("x"), 0.25), 0);
  EXPECT_EQ(variables.Add(YString("gain"), 2.0), 1);
  EXPECT_EQ(variables.entries[0].address, &variables.entries[0].value);
  EXPECT_EQ(variables.entries[0].reserved, 0u);

  // Parsed once and evaluated four times. With gain at 2, the result is 3 for x at 0.25, 6 for 1,
  // 42 for 10 and -2 for -1, so the tree cannot have stored the values at parse time.
  std::unique_ptr<ExpressionNode> root(ExpressionEvaluator::Parse(YString("x*4+GAIN"), variables));
  EXPECT_EQ(root->Evaluate(variables), 3.0);
  variables.entries[0].value = 1.0;
  EXPECT_EQ(root->Evaluate(variables), 6.0);
  double outside = 10.0;
  // From here x is read from outside, and the entry's own value, still 1.0, no longer counts. The
  // pointer is borrowed, so outside must live through each later Evaluate.
  variables.entries[0].address = &outside;
  EXPECT_EQ(root->Evaluate(variables), 42.0);
  outside = -1.0;
  EXPECT_EQ(root->Evaluate(variables), -2.0);

  // Past the inline entries the block moves; own values stay the ones read, an address
  // pointed elsewhere stays where it points.
  ExpressionVariables many;
  double external = 100.0;
  for (int i = 0; i < 40; ++i) {
    many.Add(U("v" + std::to_string(i)), i);
    // Redirected right after its own Add, so the later additions have to carry the foreign pointer
    // along when the block moves.
    if (i == 3) many.entries[3].address = &external;
  }
  // v3 contributes 100 from external rather than its own 3, and v39 checks the last entry; the sum
  // is 170.
  EXPECT_EQ(Compute("v0+v3+v15+v16+v39", many).value, 0 + 100 + 15 + 16 + 39);

  // A name the entries no longer cover reads 0 instead of reading past them.
  ExpressionVariables namesOnly;
  // Only the name list grows, so z is a known name while entries is still empty. The expected
  // result is 0+1.
  namesOnly.names.Add(YString("z"));
  EXPECT_EQ(Compute("z+1", namesOnly).value, 1.0);
}

TEST(ExpressionEvaluator, RandDrawsFromTheSharedGeneratorInEvaluationOrder) {
  // The generator state is shared beyond this test, so it is saved here and put back at the end
  // for whatever runs next.
  const uint64_t saved = YRandom::GetSharedState();
  // The shared generator's draws, and the state before its largest draw, by Python.
  std::istringstream lines(testutil::RunReference("expression_rand.py"));
  double one, difference, choice;
  uint64_t afterThree, beforeLargest;
  // The read order must match the order in which the script prints its five values.
  lines >> one >> difference >> choice >> afterThree >> beforeLargest;

  YRandom::SetSharedState(12345);
  EXPECT_EQ(Compute("rand(10)").value, one);
  YRandom::SetSharedState(12345);
  EXPECT_EQ(Compute("rand(1)-rand(2)").value, difference);  // the second operand draws first
  YRandom::SetSharedState(12345);
  EXPECT_EQ(Compute("rand(1)?rand(2):rand(4)").value, choice);  // third, second, first
  EXPECT_EQ(YRandom::GetSharedState(), afterThree);         // every branch was evaluated
  // The largest draw is the edge case: the expected result is 0, not a value near 5.
  YRandom::SetSharedState(beforeLargest);
  EXPECT_EQ(Compute("rand(5)").value, 0.0);
  YRandom::SetSharedState(saved);
}

namespace {

// For a rejected case value is a filler that is not compared.
struct DepthCase {
  std::string expression;
  bool accepted;
  double value;
};

std::vector<DepthCase> DepthCases() {
  // The row that repeats "!" limit - 1 times over 0 expects 1, which holds only for an odd number
  // of negations. The limit therefore has to be even, or that expected value must change with it.
  const int limit = kMaxExpressionDepth;
  const int huge = 100000;
  // sum(3) is 1+1+1, so the value equals the number of terms. Grouping from the left puts each
  // further + one level higher in the tree, so even a sum without parentheses reaches the limit.
  auto sum = [](int terms) { return "1" + Repeat("+1", terms - 1); };
  // The accepted operator and function rows repeat limit - 1 times because the innermost operand
  // takes a level too, while parentheses may be repeated limit times.
  return {
      // The deepest accepted forms of each kind of recursion.
      {Repeat("(", limit) + "1" + Repeat(")", limit), true, 1},
      {sum(limit), true, limit},
      {Repeat("!", limit - 1) + "0", true, 1},
      {Repeat("sqr(", limit - 1) + "1" + Repeat(")", limit - 1), true, 1},
      {"2" + Repeat("^1", limit - 1), true, 2},
      // One level more.
      {Repeat("(", limit + 1) + "1" + Repeat(")", limit + 1), false, 0},
      {sum(limit + 1), false, 0},
      {Repeat("!", limit) + "0", false, 0},
      {Repeat("sqr(", limit) + "1" + Repeat(")", limit), false, 0},
      // Far more: rejected without exhausting the stack while parsing or unwinding.
      {Repeat("(", huge), false, 0},
      {Repeat("(", huge) + "1" + Repeat(")", huge), false, 0},
      {sum(huge), false, 0},
      {Repeat("-", huge) + "x", false, 0},
      {Repeat("!", huge) + "0", false, 0},
      {Repeat("sin(", huge), false, 0},
      {Repeat("max(1,", huge) + "1", false, 0},
      {"1" + Repeat("?1:1", huge), false, 0},
      {"2" + Repeat("^1", huge), false, 0},
  };
}

// Has the signature pthread_create expects; the argument is the vector that collects failures. The
// creating thread reads that vector only after the join, so no lock is needed.
void* RunDepthCases(void* failures) {
  for (const DepthCase& c : DepthCases()) {
    const Outcome got = Compute(c.expression);
    // An accepted case needs the exact value and a rejected one the exact message, so a different
    // error for the same text counts as wrong.
    const bool right = c.accepted ? got.ok && got.value == c.value
                                  : !got.ok && got.error == "Expression is nested too deeply.";
    if (!right) {
      // Cut to 40 characters because the largest cases run to hundreds of thousands.
      static_cast<std::vector<std::string>*>(failures)->push_back(c.expression.substr(0, 40));
    }
  }
  return nullptr;
}

}  // namespace

// Run on a thread with a small stack, as a host's worker thread may have.
TEST(ExpressionEvaluator, NestingIsBoundedForParsingEvaluationAndDestruction) {
  std::vector<std::string> failures;
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // This is 524288 bytes, about five for each of the 100000 levels in the largest inputs, so
  // recursion that followed the text all the way down could not finish.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, RunDepthCases, &failures), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  for (const std::string& f : failures) ADD_FAILURE() << "wrong outcome for " << f << "...";
}

namespace {

// Random expressions written with as few parentheses as the grouping rules allow, and
// their Python counterpart with the grouping made explicit, so that the parser's
// precedence and associativity are checked against an independent evaluation.
class ExpressionGenerator {
 public:
  // The seed fixes the sequence of draws, so a failing expression comes up again on the next run.
  explicit ExpressionGenerator(uint64_t seed) : state_(seed) {}

  // One expression in two spellings. A larger level binds more loosely: 0 is a prefix, 20 to 60
  // are the binary operators and 100 is a choice. The parent node compares it with its own level
  // to decide on parentheses.
  struct Text {
    std::string ours;
    std::string python;
    int level;  // -1 for an operand that never needs parentheses
  };

  Text Make(int depth) {
    // Recursion ends at depth 0, or earlier when the draw out of five is 0, so depth is an upper
    // bound on the nesting and not its exact value.
    if (depth == 0 || Next(5) == 0) return Leaf();
    struct Binary {
      const char* symbol;
      int level;
      const char* python;  // a helper name, or an infix operator when it starts with ' '
    };
    // Levels must follow the evaluator's grouping, not C's: "^" and "%" share 20, the comparisons
    // share 50, and the logical operators share 60. A wrong level could drop parentheses the
    // parser needs, and the two spellings would then mean different things.
    static const Binary kBinary[] = {
        {"+", 40, " +"},    {"-", 40, " -"},    {"*", 30, " *"},    {"/", 30, "dv"},
        {"^", 20, "pw"},    {"%", 20, "md"},    {"==", 50, "eq"},   {"!=", 50, "ne"},
        {"<", 50, "lt"},    {"<=", 50, "le"},   {">", 50, "gt"},    {">=", 50, "ge"},
        {"&&", 60, "land"}, {"||", 60, "lor"},  {"^^", 60, "lxor"},
    };
    // Draws 3 to 7 fall to the default, so binary operators get five of the eight outcomes.
    switch (Next(8)) {
      case 0: {  // prefix
        const bool minus = Next(3) != 0;
        Text a = Make(depth - 1);
        // Anything looser than a prefix needs parentheses: the negation of 1+2 is written -(1+2),
        // while a nested prefix, a call or a leaf stays bare, as in --x.
        return {std::string(minus ? "-" : "!") + Wrap(a, a.level > 0),
                std::string(minus ? "neg(" : "lnot(") + a.python + ")", 0};
      }
      case 1: {  // a call
        static const char* const kOne[] = {"sqrt", "sin", "abs", "round", "f01"};
        static const char* const kTwo[] = {"max", "min", "log"};
        if (Next(2) == 0) {
          const char* f = kOne[Next(5)];
          Text a = Make(depth - 1);
          const std::string py = std::string(f) == "round" ? "rnd" : f;
          return {std::string(f) + "(" + a.ours + ")", py + "(" + a.python + ")", -1};
        }
        const char* f = kTwo[Next(3)];
        // Separate declarators are initialized from left to right, which keeps the draws in a
        // fixed order. As arguments of one function call their order would be unspecified.
        Text a = Make(depth - 1), b = Make(depth - 1);
        const std::string py = std::string(f) == "max" ? "mx" : std::string(f) == "min" ? "mn" : f;
        return {std::string(f) + "(" + a.ours + "," + b.ours + ")",
                py + "(" + a.python + "," + b.python + ")", -1};
      }
      case 2: {  // a choice
        Text a = Make(depth - 1), b = Make(depth - 1), c = Make(depth - 1);
        // A choice used as the condition stays bare, because 1?0:1?2:3 already means (1?0:1)?2:3.
        // As the last operand it needs parentheses, or everything to its left would become its
        // condition.
        return {a.ours + "?" + Wrap(b, b.level >= 100) + ":" + Wrap(c, c.level >= 100),
                "ch(" + a.python + "," + b.python + "," + c.python + ")", 100};
      }
      default: {
        const Binary& op = kBinary[Next(sizeof(kBinary) / sizeof(kBinary[0]))];
        Text a = Make(depth - 1), b = Make(depth - 1);
        // The infix form gets its own parentheses, so Python's precedence never decides the
        // grouping; a helper call is already closed by its argument list.
        std::string py = op.python[0] == ' '
                             ? "(" + a.python + op.python + " " + b.python + ")"
                             : std::string(op.python) + "(" + a.python + "," + b.python + ")";
        // An equal level needs parentheses only on the right. With "-", a left operand 10-4 gives
        // 10-4-3, which is 3 as intended, but a right operand 4-3 must become 10-(4-3), which is
        // 9.
        return {Wrap(a, a.level > op.level) + op.symbol + Wrap(b, b.level >= op.level), py,
                op.level};
      }
    }
  }

 private:
  static std::string Wrap(const Text& t, bool needed) {
    return needed ? "(" + t.ours + ")" : t.ours;
  }

  Text Leaf() {
    switch (Next(6)) {
      case 0:
        return {"x", "x", -1};
      case 1:
        return {"pi", "math.pi", -1};
      case 2: {
        const std::string s = std::to_string(Next(100)) + "." + std::to_string(Next(100));
        return {s, s, -1};
      }
      default: {
        const std::string s = std::to_string(Next(10));
        // The added ".0" makes Python compute with floats, as the evaluator does, rather than with
        // integers.
        return {s, s + ".0", -1};
      }
    }
  }

  // The result runs from 0 to n - 1, so n must not be 0.
  uint32_t Next(uint32_t n) { return YRandom::Next(state_) % n; }

  uint64_t state_;
};

}  // namespace

TEST(ExpressionEvaluator, RandomExpressionsAgreeWithPython) {
  ExpressionVariables variables;
  variables.Add(YString("x"), 0.25);
  ExpressionGenerator generator(20240611);
  std::vector<Pair> cases;
  std::vector<ExpressionGenerator::Text> texts;
  // Depths cycle from 1 to 5, which gives 120 expressions for each.
  for (int i = 0; i < 600; ++i) texts.push_back(generator.Make(1 + i % 5));
  // The pairs point into the strings of texts, so they are built only after the last push_back.
  // Growing the vector in between could move the strings and leave earlier pointers dangling.
  for (const auto& t : texts) cases.push_back({t.ours.c_str(), t.python.c_str()});
  ExpectAgainstPython(cases, variables);
}
