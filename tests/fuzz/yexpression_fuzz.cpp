// libFuzzer target for the expression compiler and evaluator. The bytes are the text (one
// unit per byte), compiled against three variables. Whatever the text, Parse either returns
// a tree or throws a YException of code 0 with an empty context. A tree it returns is no
// deeper than the bound, evaluates to the same value every time and again after a fresh
// parse, and parses to the same value inside a pair of parentheses (unless that one level
// more is too deep). "rand" is the one operator whose value may change.
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yexpression && cp tests/fuzz/corpus/yexpression/* /tmp/yexpression/
//   build/fuzz/tests/fuzz/yexpression_fuzz -max_total_time=600 -timeout=10 /tmp/yexpression
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/yexception.h"
#include "core/yexpression.h"
#include "fuzz_util.h"

namespace {

bool SameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

bool MentionsRand(const YString& text) {
  // The parser drops whitespace and control units before it reads names.
  YString bare = text;
  bare.RemoveWhitespace();
  return bare.FindNoCase(YString("rand")) >= 0;
}

// Whether a text that parsed keeps its meaning inside parentheses: its own must pair up
// (a ")" that closes nothing would close the new one), and a symbol runs on to the next unit that can
// start an operand, so a text ending in one would take the closing parenthesis into it.
bool Wrappable(const YString& text) {
  YString bare = text;
  bare.RemoveWhitespace();
  int32_t open = 0;
  for (int32_t i = 0; i < bare.GetLength(); ++i) {
    if (bare.GetAt(i) == u'(') ++open;
    if (bare.GetAt(i) == u')' && --open < 0) return false;
  }
  if (open != 0) return false;
  const char16_t last = bare.GetAt(bare.GetLength() - 1);
  return (last >= u'0' && last <= u'9') || (last >= u'a' && last <= u'z') ||
         (last >= u'A' && last <= u'Z') || last == u')';
}

// The tree of the text, or null when the parser refused it properly.
std::unique_ptr<ExpressionNode> Compile(const YString& text, const ExpressionVariables& vars,
                                        bool* tooDeep) {
  try {
    return std::unique_ptr<ExpressionNode>(ExpressionEvaluator::Parse(text, vars));
  } catch (const YException& e) {
    fuzz::Check(e.code == kErrorGeneral, "a parse error has code 0");
    fuzz::Check(e.context.IsEmpty(), "a parse error has no context");
    fuzz::Check(!e.message.IsEmpty(), "a parse error says what is wrong");
    if (tooDeep != nullptr) *tooDeep = e.message == YString("Expression is nested too deeply.");
    return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  ExpressionVariables vars;
  vars.Add(YString("x"), 0.25);
  vars.Add(YString("gain"), -6.0);
  vars.Add(YString("q2"), 1e300);
  const YString text = fuzz::Latin1Text(data, size);

  std::unique_ptr<ExpressionNode> root = Compile(text, vars, nullptr);
  if (!root) return 0;
  fuzz::Check(root->GetHeight() >= 1 && root->GetHeight() <= kMaxExpressionDepth,
              "the tree is no deeper than the bound");

  const bool random = MentionsRand(text);
  const double value = root->Evaluate(vars);
  if (!random) {
    fuzz::Check(SameValue(value, root->Evaluate(vars)), "evaluation repeats its value");
    std::unique_ptr<ExpressionNode> again = Compile(text, vars, nullptr);
    fuzz::Check(again != nullptr, "a text that parsed once parses again");
    fuzz::Check(SameValue(value, again->Evaluate(vars)), "a fresh parse has the same value");
  }

  // Other variable values, and a list that lost its entries since parsing, read safely.
  vars.entries[0].value = -1e308;
  vars.entries[2].address = nullptr;
  root->Evaluate(vars);
  ExpressionVariables none;
  root->Evaluate(none);
  vars.entries[0].value = 0.25;
  vars.entries[2].address = &vars.entries[2].value;

  if (!Wrappable(text)) return 0;
  YString wrapped(u"(");
  wrapped.Append(text);
  wrapped.Append(YString(u")"));
  bool tooDeep = false;
  std::unique_ptr<ExpressionNode> inner = Compile(wrapped, vars, &tooDeep);
  fuzz::Check(inner != nullptr || tooDeep, "parentheses around a valid text keep it valid");
  if (inner && !random) {
    fuzz::Check(SameValue(value, inner->Evaluate(vars)), "parentheses keep the value");
  }
  return 0;
}
