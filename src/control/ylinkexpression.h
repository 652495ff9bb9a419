#pragma once
// The compiled formula of a parameter link: x is the link's input, pN the normalized value
// of the target of the controller's N-th link, mpN the value of the plug-in's N-th
// multiparameter. Compiled once when the link loads, evaluated on every propagation.
// The parsed tree of a formula text is shared, read-only, by the expressions of the process
// compiled from that text: an instance's links repeat a few formulas dozens of times, and
// every instance loads the same ones. Compiling is never done on the audio thread.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yexpression.h"
#include "core/ystring.h"

class YAudioPlugin;
class YParameterController;

struct LinkIdentifier {
  int32_t Start = 0;
  int32_t Length = 0;
  // Zero-based; -1 when no number follows the "p".
  int32_t Index = -1;
  int32_t IsMultiparameter = 0;
  double Value = 0;
};

class YLinkExpression {
 public:
  YLinkExpression() = default;
  ~YLinkExpression() = default;
  YLinkExpression(const YLinkExpression&) = delete;
  YLinkExpression& operator=(const YLinkExpression&) = delete;

  // Never throws: a text that does not parse leaves the expression failed, as does "x".
  void Compile(const YString& text);
  void Reset();
  // Refreshes every identifier from the controller's link targets and the multiparameters.
  void UpdateVariables(YParameterController* controller, YAudioPlugin* plugin);
  // Callers test IsUsable first.
  double Evaluate(double x) {
    X = x;
    return Root->Evaluate(*Variables);
  }
  bool IsUsable() const { return !Failed && Root != nullptr; }

  std::unique_ptr<ExpressionVariables> Variables;
  YArray<LinkIdentifier, 0, YArrayHeap::kAligned32> Identifiers;
  double X = 0;
  YString SourceText;
  // Immutable once parsed; its variable nodes read Variables by index, which the text alone
  // lays out (x first, then the identifiers in the order they first appear).
  std::shared_ptr<const ExpressionNode> Root;
  bool Failed = true;

 private:
  void FindIdentifiers(const YString& text);
};
