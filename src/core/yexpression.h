#pragma once
// Arithmetic expressions over named variables: compiled once into a tree of nodes, then
// evaluated as often as a parameter link or an envelope needs them. Values are doubles;
// truth values are 1 and 0, and a value is true when its magnitude is at least 1e-10.
#include <cstdint>

#include "core/yarray.h"
#include "core/yobject.h"
#include "core/ystring.h"

class ExpressionVariables;

// One row of the operator table. Operands are passed by address, a, b, c in written order.
struct ExpressionOperator {
  int32_t arity;       // 0 (only "?"), 1, 2 or 3
  int32_t precedence;  // lower binds tighter
  int64_t isFunction;  // 1 for names called with parentheses
  const char* name;
  double (*unary)(const double* a);
  double (*binary)(const double* a, const double* b);
  double (*ternary)(const double* a, const double* b, const double* c);
};

inline constexpr int32_t kExpressionOperatorCount = 52;
// Searched in this order; rows 0 and 1 are the prefix "-" and "!".
extern const ExpressionOperator kExpressionOperators[kExpressionOperatorCount];

// The deepest tree and the deepest nesting of parentheses and function calls that the
// parser accepts. Parsing, evaluation and destruction all recurse over the tree, so a
// bound here keeps a hostile or garbled preset from exhausting a host thread's stack.
inline constexpr int32_t kMaxExpressionDepth = 256;

class ExpressionNode : public YObject {
 public:
  ExpressionNode() = default;
  ExpressionNode(const ExpressionNode&) = delete;
  ExpressionNode& operator=(const ExpressionNode&) = delete;
  ~ExpressionNode() override;

  virtual double Evaluate(const ExpressionVariables& variables) const = 0;

  // Levels of nodes from this one down to its deepest leaf (a leaf is 1).
  int32_t GetHeight() const { return height_; }

 protected:
  friend class ExpressionEvaluator;
  int32_t height_ = 1;
};

class ExpressionConstantNode : public ExpressionNode {
 public:
  explicit ExpressionConstantNode(double newValue) : value(newValue) {}
  double Evaluate(const ExpressionVariables& variables) const override;

  double value;
};

class ExpressionVariableNode : public ExpressionNode {
 public:
  explicit ExpressionVariableNode(int32_t newIndex) : index(newIndex) {}
  // A variable the caller's list does not hold (the list changed since parsing) reads 0.
  double Evaluate(const ExpressionVariables& variables) const override;

  int32_t index;
};

// The nodes of operator rows. While parsing they wait on the operator list without
// operands; once reduced they own their operands.
class ExpressionOperatorNode : public ExpressionNode {
 public:
  explicit ExpressionOperatorNode(const ExpressionOperator* newRow) : row(newRow) {}

  const ExpressionOperator* row;
};

class ExpressionUnaryNode : public ExpressionOperatorNode {
 public:
  using ExpressionOperatorNode::ExpressionOperatorNode;
  ~ExpressionUnaryNode() override;
  double Evaluate(const ExpressionVariables& variables) const override;

  ExpressionNode* operand = nullptr;
};

class ExpressionBinaryNode : public ExpressionOperatorNode {
 public:
  using ExpressionOperatorNode::ExpressionOperatorNode;
  ~ExpressionBinaryNode() override;
  // The second operand is evaluated before the first.
  double Evaluate(const ExpressionVariables& variables) const override;

  ExpressionNode* first = nullptr;
  ExpressionNode* second = nullptr;
};

class ExpressionTernaryNode : public ExpressionOperatorNode {
 public:
  using ExpressionOperatorNode::ExpressionOperatorNode;
  ~ExpressionTernaryNode() override;
  // Evaluated third, second, first: every operand, also of the choice operator.
  double Evaluate(const ExpressionVariables& variables) const override;

  ExpressionNode* first = nullptr;
  ExpressionNode* second = nullptr;
  ExpressionNode* third = nullptr;
};

// One variable: its own value, the address evaluation reads (the own value unless the
// caller points it elsewhere) and a word that stays 0.
struct ExpressionVariable {
  double value;
  double* address;
  uint64_t reserved;
};

// Built by the caller: names for parsing, and in the same order one entry per name for
// evaluation. A variable node keeps the index of its name, so the order must not change
// between parsing and evaluation.
class ExpressionVariables {
 public:
  ExpressionVariables() = default;
  ExpressionVariables(const ExpressionVariables&) = delete;
  ExpressionVariables& operator=(const ExpressionVariables&) = delete;

  // Appends a name and its entry, which reads its own value; returns the index. Entries that
  // read their own value keep doing so when the entries move to a larger block.
  int32_t Add(const YString& name, double value = 0.0);

  YStringArray names;
  YArray<ExpressionVariable, 16> entries;
};

class ExpressionEvaluator {
 public:
  using NodeList = YOwnedPointerArray<ExpressionNode>;

  // Compiles text (whitespace and control units are ignored). The caller owns the result.
  // Errors throw YException with code 0 and an empty context; nothing built is leaked.
  static ExpressionNode* Parse(YString text, const ExpressionVariables& variables);

  // Parses from position to the end of text, or up to and including the next ")" or "," at
  // its own level, and leaves position after what it consumed.
  static ExpressionNode* ParseSubexpression(const YString& text,
                                            const ExpressionVariables& variables,
                                            int32_t& position);

  // Builds the waiting operators whose precedence is not above `precedence` into nodes,
  // from the last one back. With pushing, a prefix operator that has no operand yet stops
  // the reduction instead of failing.
  static void ReduceOperators(const YString& text, NodeList& operands, NodeList& operators,
                              bool pushing, int32_t precedence);

 private:
  static ExpressionNode* ParseNested(const YString& text, const ExpressionVariables& variables,
                                     int32_t& position, int32_t depth);
};
