/*
 * Turns text into a tree of evaluation nodes by operator precedence and computes that tree against
 * a caller's variable list. A nesting level keeps two owning lists, finished operands and waiting
 * operators. ReduceOperators takes an operator from the second list, gives it its operands from
 * the first and puts it back there as an operand, until one node is left as the level's result.
 * One table supplies name, precedence and function of the operators. Names are resolved while
 * parsing, so evaluation works with indices and function pointers alone.
 */
#include "core/yexpression.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yrandom.h"

namespace {

// One tolerance decides truth, equality and the smallest divisor or logarithm argument, so a
// change here shifts comparisons and guards together.
constexpr double kEpsilon = 1e-10;

// The logarithmic 20 Hz to 20 kHz axis of f01 and ffrom01.
constexpr double kLn20 = 2.995732273553991;
constexpr double kLn20000 = 9.903487552536127;
constexpr double kLnRange = 6.907755278982137;  // kLn20000 - kLn20

// The comparisons of max and min as the table states them: a NaN in the first place gives
// the second value.
inline double Larger(double a, double b) { return a > b ? a : b; }
inline double Smaller(double a, double b) { return a < b ? a : b; }
// Upper bound first, then lower, as limit does: a reversed range gives its lower bound.
inline double Hold(double v, double lo, double hi) { return Larger(Smaller(v, hi), lo); }
inline bool IsTrue(double a) { return std::fabs(a) >= kEpsilon; }
inline double Truth(bool b) { return b ? 1.0 : 0.0; }

// Maps b..c onto 0..1 and clamps: To01(2.5, 0, 10) is 0.25, and with the range reversed To01(2.5,
// 10, 0) is 0.75. When a, b and c are equal, 0/0 gives NaN, which Smaller replaces by the upper
// bound, so the result is 1.
double To01(double a, double b, double c) { return Hold((a - b) / (c - b), 0.0, 1.0); }

// ---- unary ----
double Negate(const double* a) { return -*a; }
double Not(const double* a) { return Truth(std::fabs(*a) < kEpsilon); }
// A negative or NaN argument counts as 0, so the root is never NaN.
double Sqrt(const double* a) { return std::sqrt(Larger(*a, 0.0)); }
double Sqr(const double* a) { return *a * *a; }
double Abs(const double* a) { return std::fabs(*a); }
double Exp(const double* a) { return std::exp(*a); }
double Sin(const double* a) { return std::sin(*a); }
double Cos(const double* a) { return std::cos(*a); }
double Tan(const double* a) { return std::tan(*a); }
double Sinh(const double* a) { return std::sinh(*a); }
double Cosh(const double* a) { return std::cosh(*a); }
double Tanh(const double* a) { return std::tanh(*a); }
double Inv(const double* a) { return 1.0 / *a; }
double Asin(const double* a) { return std::asin(*a); }
double Acos(const double* a) { return std::acos(*a); }
double Atan(const double* a) { return std::atan(*a); }
// Arguments below 1e-10 are raised to it, so ln(0) is about -23.03 rather than minus infinity.
double Ln(const double* a) { return std::log(Larger(*a, kEpsilon)); }
double Log10(const double* a) { return std::log10(Larger(*a, kEpsilon)); }
// Tests for exact zero, without the tolerance: 1e-12 has sign 1 here although the logic rows take
// it as false.
double Sgn(const double* a) { return *a == 0.0 ? 0.0 : (*a < 0.0 ? -1.0 : 1.0); }
double Floor(const double* a) { return std::floor(*a); }
double Ceil(const double* a) { return std::ceil(*a); }
// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
double Round(const double* a) { return std::floor(*a + 0.5); }
double Rand(const double* a) {
  // A new draw is taken at each evaluation, so the same tree can give different values on repeated
  // calls.
  const uint32_t x = YRandom::Next();
  return x == YRandom::kLargestDraw ? 0.0 : x / 4294967295.0 * *a;
}
// 20 gives 0, 20000 gives 1 and their geometric middle, about 632.5, gives 0.5. Values outside the
// axis are clamped to its ends.
double F01(const double* a) {
  return Hold((std::log(Larger(*a, kEpsilon)) - kLn20) / kLnRange, 0.0, 1.0);
}
// Undoes F01 within the axis: 0.5 gives exp(2.9957 + 0.5 * 6.9078), about 632.5. The clamp works
// on the logarithm, before exp.
double FFrom01(const double* a) { return std::exp(Hold(kLn20 + *a * kLnRange, kLn20, kLn20000)); }
// The guard sets a floor of 20 * log10(1e-10) = -200.
double ToDb(const double* a) { return 20.0 * std::log10(Larger(*a, kEpsilon)); }
double FromDb(const double* a) { return std::pow(10.0, *a / 20.0); }

// ---- binary ----
double Add(const double* a, const double* b) { return *a + *b; }
double Subtract(const double* a, const double* b) { return *a - *b; }
double Multiply(const double* a, const double* b) { return *a * *b; }
double Divide(const double* a, const double* b) {
  double d = *b;
  // A divisor closer to 0 than the tolerance is replaced by 1e-10 with its sign kept, so 1/0 gives
  // 1e10. Negative zero is not below 0 and counts as positive.
  if (std::fabs(d) < kEpsilon) d = d < 0.0 ? -kEpsilon : kEpsilon;
  return *a / d;
}
double Power(const double* a, const double* b) { return std::pow(*a, *b); }
// Every divisor not above the guard is replaced, negative ones included: stored link
// expressions rely on that.
double Modulo(const double* a, const double* b) {
  // fmod keeps the sign of the dividend, so -7 % 3 is -1.
  return std::fmod(*a, *b > kEpsilon ? *b : kEpsilon);
}
double Max(const double* a, const double* b) { return Larger(*a, *b); }
double Min(const double* a, const double* b) { return Smaller(*a, *b); }
double Log(const double* a, const double* b) {
  // The second argument is the base: log(8, 2) is 3.
  return std::log(Larger(*a, kEpsilon)) / std::log(Larger(*b, kEpsilon));
}
double Equal(const double* a, const double* b) { return Truth(std::fabs(*a - *b) < kEpsilon); }
double NotEqual(const double* a, const double* b) { return Truth(std::fabs(*a - *b) >= kEpsilon); }
double Less(const double* a, const double* b) { return Truth(*a < *b - kEpsilon); }
double LessEqual(const double* a, const double* b) { return Truth(*a <= *b + kEpsilon); }
double Greater(const double* a, const double* b) { return Truth(*b < *a - kEpsilon); }
double GreaterEqual(const double* a, const double* b) { return Truth(*b <= *a + kEpsilon); }
// The node has evaluated both operands before this runs, so the logic rows do not short-circuit.
double And(const double* a, const double* b) { return Truth(IsTrue(*a) && IsTrue(*b)); }
double Or(const double* a, const double* b) { return Truth(IsTrue(*a) || IsTrue(*b)); }
double Xor(const double* a, const double* b) { return Truth(IsTrue(*a) != IsTrue(*b)); }

// ---- ternary ----
double Limit(const double* a, const double* b, const double* c) {
  // The arguments are value, lower and upper bound: limit(5, 0, 2) is 2, and with reversed bounds
  // limit(1, 3, 0) is 3.
  return Larger(Smaller(*a, *c), *b);
}
double To01Row(const double* a, const double* b, const double* c) { return To01(*a, *b, *c); }
double From01(const double* a, const double* b, const double* c) {
  return Hold(*b + (*c - *b) * *a, *b, *c);
}
double ToM11(const double* a, const double* b, const double* c) {
  // The clamped 0..1 position is stretched to -1..1: tom11(75, 0, 100) is 2 * 0.75 - 1 = 0.5.
  return 2.0 * To01(*a, *b, *c) - 1.0;
}
double FromM11(const double* a, const double* b, const double* c) {
  // The way back from -1..1: fromm11(0.5, 0, 100) is 100 * (0.25 + 0.5) = 75.
  return Hold(*b + (*c - *b) * (0.5 * *a + 0.5), *b, *c);
}
// Serves the ":" row: a is the condition written before "?", b and c are the two alternatives.
double Choose(const double* a, const double* b, const double* c) { return IsTrue(*a) ? *b : *c; }

// U, B and T set just the function pointer that fits the arity. NewOperatorNode picks the node
// class by that arity, and the class calls its pointer without a null test, so the two must agree.
constexpr ExpressionOperator U(int32_t precedence, int64_t isFunction, const char* name,
                               double (*f)(const double*)) {
  return {1, precedence, isFunction, name, f, nullptr, nullptr};
}
constexpr ExpressionOperator B(int32_t precedence, int64_t isFunction, const char* name,
                               double (*f)(const double*, const double*)) {
  return {2, precedence, isFunction, name, nullptr, f, nullptr};
}
constexpr ExpressionOperator T(int32_t precedence, int64_t isFunction, const char* name,
                               double (*f)(const double*, const double*, const double*)) {
  return {3, precedence, isFunction, name, nullptr, nullptr, f};
}

}  // namespace

// Order matters: the first match wins, and FindOperator skips rows 0 and 1 where no operand is
// due, which is how "-" becomes Negate or Subtract. Equal precedences group from the left: 2^3^2
// is (2^3)^2 = 64, and as && and || share 60, 1||0&&0 is (1||0)&&0 = 0. The prefix rows bind
// tightest, so -3^2 is (-3)^2 = 9.
const ExpressionOperator kExpressionOperators[kExpressionOperatorCount] = {
    U(0, 0, "-", Negate),
    U(0, 0, "!", Not),
    B(40, 0, "+", Add),
    B(40, 0, "-", Subtract),
    B(30, 0, "*", Multiply),
    B(30, 0, "/", Divide),
    B(20, 0, "^", Power),
    B(20, 0, "%", Modulo),
    B(10, 1, "max", Max),
    B(10, 1, "min", Min),
    T(10, 1, "limit", Limit),
    T(10, 1, "to01", To01Row),
    T(10, 1, "from01", From01),
    T(10, 1, "tom11", ToM11),
    T(10, 1, "fromm11", FromM11),
    U(10, 1, "sqrt", Sqrt),
    U(10, 1, "sqr", Sqr),
    U(10, 1, "abs", Abs),
    U(10, 1, "exp", Exp),
    U(10, 1, "sin", Sin),
    U(10, 1, "cos", Cos),
    U(10, 1, "tan", Tan),
    U(10, 1, "sinh", Sinh),
    U(10, 1, "cosh", Cosh),
    U(10, 1, "tanh", Tanh),
    U(10, 1, "inv", Inv),
    U(10, 1, "asin", Asin),
    U(10, 1, "acos", Acos),
    U(10, 1, "atan", Atan),
    U(10, 1, "ln", Ln),
    U(10, 1, "log10", Log10),
    B(10, 1, "log", Log),
    U(10, 1, "sgn", Sgn),
    U(10, 1, "floor", Floor),
    U(10, 1, "ceil", Ceil),
    U(10, 1, "round", Round),
    U(10, 1, "rand", Rand),
    U(10, 1, "f01", F01),
    U(10, 1, "ffrom01", FFrom01),
    U(10, 1, "todb", ToDb),
    U(10, 1, "fromdb", FromDb),
    B(50, 0, "==", Equal),
    B(50, 0, "!=", NotEqual),
    B(50, 0, "<", Less),
    B(50, 0, "<=", LessEqual),
    B(50, 0, ">", Greater),
    B(50, 0, ">=", GreaterEqual),
    B(60, 0, "&&", And),
    B(60, 0, "||", Or),
    B(60, 0, "^^", Xor),
    {0, 100, 0, "?", nullptr, nullptr, nullptr},
    T(100, 0, ":", Choose),
};

// ---- nodes ----

ExpressionNode::~ExpressionNode() = default;

double ExpressionConstantNode::Evaluate(const ExpressionVariables&) const { return value; }

double ExpressionVariableNode::Evaluate(const ExpressionVariables& variables) const {
  const auto& entries = variables.entries;
  if (index < 0 || index >= entries.GetCount()) return 0.0;
  // The address is followed at each evaluation, so a value changed behind it takes effect without
  // parsing again.
  const double* address = entries[index].address;
  return address != nullptr ? *address : 0.0;
}

// A node still waiting on the operator list has null operands, so a failed parse can delete it
// before it was ever reduced.
ExpressionUnaryNode::~ExpressionUnaryNode() { delete operand; }

double ExpressionUnaryNode::Evaluate(const ExpressionVariables& variables) const {
  const double a = operand->Evaluate(variables);
  return row->unary(&a);
}

ExpressionBinaryNode::~ExpressionBinaryNode() {
  delete first;
  delete second;
}

double ExpressionBinaryNode::Evaluate(const ExpressionVariables& variables) const {
  // The order shows with rand: in rand(1)-rand(1) the right operand takes the earlier draw.
  const double b = second->Evaluate(variables);
  const double a = first->Evaluate(variables);
  return row->binary(&a, &b);
}

ExpressionTernaryNode::~ExpressionTernaryNode() {
  delete first;
  delete second;
  delete third;
}

double ExpressionTernaryNode::Evaluate(const ExpressionVariables& variables) const {
  const double c = third->Evaluate(variables);
  const double b = second->Evaluate(variables);
  const double a = first->Evaluate(variables);
  return row->ternary(&a, &b, &c);
}

// ---- variables ----

int32_t ExpressionVariables::Add(const YString& name, double value) {
  const int32_t index = entries.GetCount();
  // Kept as a number, because the old block may be gone once entries has grown; from then on it
  // serves for comparison only.
  const uintptr_t oldData = reinterpret_cast<uintptr_t>(entries.GetData());
  names.Add(name);
  try {
    entries.Add(ExpressionVariable{value, nullptr, 0});
  } catch (...) {
    // One index serves both lists, so a name whose entry could not be added has to go again.
    names.RemoveAt(names.GetCount() - 1, false, false);
    throw;
  }
  // A move to a larger block leaves the old addresses of the own values behind.
  const uintptr_t newData = reinterpret_cast<uintptr_t>(entries.GetData());
  if (newData != oldData) {
    for (int32_t i = 0; i < index; ++i) {
      const uintptr_t own = oldData + static_cast<uintptr_t>(i) * sizeof(ExpressionVariable) +
                            offsetof(ExpressionVariable, value);
      // Only an address equal to the entry's own former value slot is renewed; one that the caller
      // pointed elsewhere stays. Where an entry takes 24 bytes, entry 2 is recognized by oldData +
      // 48.
      if (reinterpret_cast<uintptr_t>(entries[i].address) == own) {
        entries[i].address = &entries[i].value;
      }
    }
  }
  entries[index].address = &entries[index].value;
  return index;
}

// ---- parser ----

namespace {

using NodeList = ExpressionEvaluator::NodeList;

bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool IsLetter(char16_t u) { return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'); }
bool EndsSymbol(char16_t u) {
  // A symbol is read up to the first of these units, so "<=" is one token while "<-x" splits after
  // "<". "!" and "-" are in the set because they can open the next operand.
  return IsLetter(u) || IsDigit(u) || u == u'!' || u == u'(' || u == u'-' || u == u',';
}

// Takes node into list, or deletes it when the list cannot grow.
void AddOwned(NodeList& list, ExpressionNode* node) {
  try {
    list.Add(node);
  } catch (...) {
    delete node;
    throw;
  }
}

// The helpers below keep their texts out of the parser's recursive frame.

// Whether units [start, start + n) of text equal name, accents and ASCII case folded.
[[gnu::noinline]] bool TokenIs(const YString& text, int32_t start, int32_t n, const char* name) {
  YString other;
  other.SetLiteral(name);
  // The length test makes this a whole match; n units alone would let the token "e" match "exp".
  return other.GetLength() == n && text.CompareNoCase(start, other, 0, n) == 0;
}

[[gnu::noinline]] double ReadNumber(const YString& text, int32_t start, int32_t n) {
  return text.Mid(start, n).ToDouble();
}

[[noreturn, gnu::noinline]] void ThrowWithText(const char* pattern, const YString& text) {
  YString message;
  message.SetLiteral(pattern);
  throw YException(YString(), YFormatter(message).Arg(text), kErrorGeneral);
}

[[noreturn, gnu::noinline]] void ThrowNotEnough(const char* name, const YString& text) {
  YString row;
  row.SetLiteral(name);
  YFormatter message(YString("Not enough arguments for '{0}' in '{1}'."));
  message.Arg(row).Arg(text);
  throw YException(YString(), message, kErrorGeneral);
}

[[noreturn, gnu::noinline]] void ThrowTooDeep() {
  ThrowYException("Expression is nested too deeply.");
}

// The named constants, whole identifiers in any letter case.
bool FindConstant(const YString& text, int32_t start, int32_t n, double& value) {
  struct Constant {
    const char* name;
    double value;
  };
  static constexpr Constant kConstants[] = {
      {"pi", 3.141592653589793},
      {"e", 2.718281828459045},
      {"ln2", 0.6931471805599453},
      {"sqrt2", 1.4142135623730951},
  };
  for (const Constant& c : kConstants) {
    if (TokenIs(text, start, n, c.name)) {
      value = c.value;
      return true;
    }
  }
  return false;
}

// The first row named by the token; the prefix rows only where an operand is due.
const ExpressionOperator* FindOperator(const YString& text, int32_t start, int32_t n,
                                       bool prefixAllowed) {
  for (int32_t i = prefixAllowed ? 0 : 2; i < kExpressionOperatorCount; ++i) {
    if (TokenIs(text, start, n, kExpressionOperators[i].name)) return &kExpressionOperators[i];
  }
  return nullptr;
}

int32_t FindVariable(const YString& text, int32_t start, int32_t n,
                     const ExpressionVariables& variables) {
  const YStringArray& names = variables.names;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const YString& name = names[i];
    // Of duplicate names the first is found, so a later one cannot be reached from an expression.
    if (name.GetLength() == n && text.CompareNoCase(start, name, 0, n) == 0) return i;
  }
  return -1;
}

ExpressionOperatorNode* NewOperatorNode(const ExpressionOperator* row) {
  switch (row->arity) {
    case 1:
      return new ExpressionUnaryNode(row);
    case 2:
      return new ExpressionBinaryNode(row);
    // Only arity 3 arrives here, since the "?" row with arity 0 never gets a node.
    default:
      return new ExpressionTernaryNode(row);
  }
}

}  // namespace

ExpressionNode* ExpressionEvaluator::Parse(YString text, const ExpressionVariables& variables) {
  // Spaces go before any token is read, so "1 2" is the number 12. The parameter is a copy, which
  // leaves the caller's text as it was.
  text.RemoveWhitespace();
  int32_t position = 0;
  ExpressionNode* root = ParseSubexpression(text, variables, position);
  if (position < text.GetLength()) {
    // Reached when a ")" or "," at the outer level ended parsing early, as in "1)+2". No list owns
    // root any more, so it is deleted before the throw.
    delete root;
    ThrowWithText("Expression '{0}' terminated before ending.", text);
  }
  return root;
}

ExpressionNode* ExpressionEvaluator::ParseSubexpression(const YString& text,
                                                        const ExpressionVariables& variables,
                                                        int32_t& position) {
  return ParseNested(text, variables, position, 0);
}

ExpressionNode* ExpressionEvaluator::ParseNested(const YString& text,
                                                 const ExpressionVariables& variables,
                                                 int32_t& position, int32_t depth) {
  // The outermost level has depth 0, so 256 nested parentheses pass and one more throws.
  if (depth > kMaxExpressionDepth) ThrowTooDeep();
  // Both lists own their nodes, so an exception from any step below frees what this level has
  // built.
  NodeList operands;
  NodeList operators;
  // True only right after an operator symbol. At the start of a level it is false, and there the
  // empty operand list tells that an operand is due.
  bool expectOperand = false;
  const int32_t length = text.GetLength();
  if (position < 0) position = 0;

  while (position < length) {
    const char16_t c = text.GetAt(position);
    if (c == u'(') {
      ++position;
      // The nested call also consumes the closing ")", and its whole result counts as a single
      // operand here.
      AddOwned(operands, ParseNested(text, variables, position, depth + 1));
      expectOperand = false;
      continue;
    }
    if (c == u')' || c == u',') {
      ++position;
      break;
    }

    const int32_t start = position;
    // A minus between an operator and a digit belongs to the number, so 2^-3 reads the constant
    // -3. After an operand it is subtraction, and at the start of a level the prefix operator.
    const bool signedNumber = c == u'-' && expectOperand && position + 1 < length &&
                              IsDigit(text.GetAt(position + 1));
    if (IsDigit(c) || signedNumber) {
      if (c == u'-') ++position;
      while (position < length && (IsDigit(text.GetAt(position)) || text.GetAt(position) == u'.')) {
        ++position;
      }
      if (position < length && (text.GetAt(position) == u'e' || text.GetAt(position) == u'E')) {
        const char16_t sign = position + 1 < length ? text.GetAt(position + 1) : u'\0';
        // The exponent needs an explicit sign: 1e-3 is read, 1e3 throws.
        if (sign != u'+' && sign != u'-') ThrowYException("Invalid floating point number.");
        position += 2;
        while (position < length && IsDigit(text.GetAt(position))) ++position;
      }
      AddOwned(operands, new ExpressionConstantNode(ReadNumber(text, start, position - start)));
      expectOperand = false;
      continue;
    }

    if (IsLetter(c)) {
      while (position < length &&
             (IsLetter(text.GetAt(position)) || IsDigit(text.GetAt(position)))) {
        ++position;
      }
      double value;
      // Constants are tried before operators and variables, so a variable named "e" or "PI" is
      // never reached.
      if (FindConstant(text, start, position - start, value)) {
        AddOwned(operands, new ExpressionConstantNode(value));
        expectOperand = false;
        continue;
      }
    } else {
      ++position;
      while (position < length && !EndsSymbol(text.GetAt(position))) ++position;
    }

    const int32_t n = position - start;
    const ExpressionOperator* row =
        FindOperator(text, start, n, operands.GetCount() == 0 || expectOperand);
    if (row == nullptr) {
      // An unknown name or symbol counts as 0.
      const int32_t index = FindVariable(text, start, n, variables);
      if (index >= 0) {
        AddOwned(operands, new ExpressionVariableNode(index));
      } else {
        AddOwned(operands, new ExpressionConstantNode(0.0));
      }
      expectOperand = false;
      continue;
    }

    // Waiting operators that bind at least as tightly are built first. At the second minus of
    // 8-3-2 the node for 8-3 is made; at the * of 2+3*4 the + keeps waiting, because 30 is below
    // 40.
    ReduceOperators(text, operands, operators, true, row->precedence);
    // "?" leaves no node: its effect is the reduction just done, which completes the condition.
    // The ":" that follows takes the condition and both alternatives as its three operands.
    if (row->arity > 0) AddOwned(operators, NewOperatorNode(row));
    if (row->isFunction == 0) {
      expectOperand = true;
      continue;
    }
    // A function name must stand directly before "(". If not, the node just pushed is freed with
    // its list.
    if (position >= length || text.GetAt(position) != u'(') {
      ThrowWithText("Invalid function in '{0}'.", text);
    }
    ++position;
    // One call reads one argument together with the "," or ")" after it. For max(1) the second
    // call finds no text and throws. The arguments wait among the operands until a later reduction
    // gives them to the function's node.
    for (int32_t k = 0; k < row->arity; ++k) {
      AddOwned(operands, ParseNested(text, variables, position, depth + 1));
    }
    expectOperand = false;
  }

  // 65535 lies above every precedence in the table, so all waiting operators are built. Without
  // pushing, a missing operand is an error, as in "3+".
  ReduceOperators(text, operands, operators, false, 65535);
  if (operands.GetCount() == 0) ThrowWithText("Expression '{0}' is empty.", text);
  // Operands with no operator between them end here: 2x is not read as a product.
  if (operands.GetCount() > 1 || operators.GetCount() > 0) {
    ThrowWithText("Expression '{0}' could not be completely parsed.", text);
  }
  ExpressionNode* result = operands[0];
  // The list must let go of the result, or it would delete the node on return.
  operands.Clear(true, true);
  return result;
}

void ExpressionEvaluator::ReduceOperators(const YString& text, NodeList& operands,
                                          NodeList& operators, bool pushing, int32_t precedence) {
  while (operators.GetCount() > 0) {
    const int32_t last = operators.GetCount() - 1;
    auto* top = static_cast<ExpressionOperatorNode*>(operators[last]);
    const ExpressionOperator* row = top->row;
    // Stops at the first operator that binds more loosely, since its right operand is still
    // growing.
    if (precedence < row->precedence) return;
    const int32_t arity = row->arity;
    if (operands.GetCount() < arity) {
      // In !-x the "-" arrives while "!" has nothing to work on, so "!" stays and later takes the
      // finished "-" node. A binary operator short of operands throws even while pushing.
      if (pushing && arity < 2) return;
      ThrowNotEnough(row->name, text);
    }

    // Everything that can fail is checked before any node changes hands.
    const int32_t first = operands.GetCount() - arity;
    int32_t height = 0;
    for (int32_t i = first; i < operands.GetCount(); ++i) {
      if (operands[i]->height_ > height) height = operands[i]->height_;
    }
    // Trees grow tall without any parentheses too: a sum of 256 terms has height 256 and passes,
    // and the next term throws. The depth test in ParseNested does not see this case.
    if (height >= kMaxExpressionDepth) ThrowTooDeep();

    ExpressionNode** taken = operands.GetData() + first;
    switch (arity) {
      case 1:
        static_cast<ExpressionUnaryNode*>(top)->operand = taken[0];
        break;
      case 2: {
        auto* node = static_cast<ExpressionBinaryNode*>(top);
        node->first = taken[0];
        node->second = taken[1];
        break;
      }
      default: {
        auto* node = static_cast<ExpressionTernaryNode*>(top);
        node->first = taken[0];
        node->second = taken[1];
        node->third = taken[2];
        break;
      }
    }
    top->height_ = height + 1;
    // Until this line both the operand list and the new parent point to the children, so nothing
    // between may throw. Going from the back keeps the lower indices valid.
    for (int32_t i = operands.GetCount() - 1; i >= first; --i) operands.RemoveAt(i, true, false);
    operators.RemoveAt(last, true, false);
    // The operands just gave up at least one slot, so this never allocates.
    operands.Add(top);
  }
}
