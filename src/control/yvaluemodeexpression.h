#pragma once
// The "Expression" display mode of a multiparameter: a text template whose placeholders in
// braces hold a formula of x (the normalized value) and SR (the sample rate) with an optional
// number format, and a formula that turns a typed number back into a value.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/yarray.h"
#include "core/yexpression.h"
#include "core/ystring.h"

class YMultiParameter;

struct ValuePlaceholder {
  std::unique_ptr<ExpressionNode> Expression;
  int32_t Position = 0;
  int32_t Decimals = 2;
  int32_t Kind = 0;
};

class YValueModeExpression {
 public:
  YValueModeExpression();

  YString Format(YMultiParameter& multi, double x);
  double ToValue(YMultiParameter& multi, const YString& text);
  void ClearPlaceholders() { Placeholders.clear(); }

  YString TemplateSource;
  YString ToValueSource;
  ExpressionVariables Variables;
  YString Template;
  std::vector<ValuePlaceholder> Placeholders;
  std::unique_ptr<ExpressionNode> ToValueExpression;

 private:
  void Parse(const YString& source);
  void SetVariables(YMultiParameter& multi, double x);
  bool parsed = false;
  bool compiled = false;
  // Text and parse requests come from different threads under different guards of the
  // multiparameter and share the variables.
  std::mutex lock;
};
