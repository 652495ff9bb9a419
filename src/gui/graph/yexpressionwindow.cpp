#include "gui/graph/yexpressionwindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/yexception.h"
#include "core/yexpression.h"
#include "core/ylock.h"
#include "dsp/envelope/yenvelope.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ytracker.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/ygrapheditor.h"

YExpressionWindow::YExpressionWindow(YControl* owner, YEnvelopeGraph* envelopeGraph)
    : YEditDialogWindow(owner, YString("GraphExpression"), YString("Expression evaluator"), YString(), false, nullptr,
                        false, kSingleLine, false),
      pointCountValue(&pointCount, 16, 2, 256),
      graph(envelopeGraph) {
  pointCountValue.def = 16;
  pointCountValue.inc = 1;
  pointCountValue.maxinc = 10;
  changeEvent.AddHandler(this, &YExpressionWindow::OnTextChanged);
  textEvent.AddHandler(this, &YExpressionWindow::OnAccepted);
  YControl* panel = GetExtraPanel() != nullptr ? GetExtraPanel() : this;
  YKnob* knob = AddKnob(panel, YCaptionHandle(YString("Number of points"), YCaptionHandle::kValueFlags),
                        YString("Count"), &pointCountValue, false);
  if (knob != nullptr) knob->changeEvent.AddHandler(this, &YExpressionWindow::OnTextChanged);
}

YExpressionWindow::~YExpressionWindow() = default;

void YExpressionWindow::OnTextChanged(YEventArgs* args) {
  static_cast<void>(args);
  Rebuild();
}

void YExpressionWindow::OnAccepted(YEditDialogTextArgs* args) {
  static_cast<void>(args);
  Rebuild();
}

void YExpressionWindow::Rebuild() {
  YEnvelope* envelope = graph != nullptr ? graph->GetEnvelope() : nullptr;
  if (envelope == nullptr) return;
  try {
    ExpressionVariables variables;
    const int32_t xIndex = variables.Add(YString("x"), 0.0);
    std::unique_ptr<ExpressionNode> expression(ExpressionEvaluator::Parse(GetEditText(), variables));
    if (expression == nullptr) {
      throw YException(YString("YExpressionWindow::Rebuild"),
                       YString("Expression couldn't be parsed. Please check your syntax."), 0);
    }
    const int32_t n = std::clamp(pointCount, 2, 256);
    {
      YLock lock(envelope->Lock, true, true);
      const double span = envelope->MaxX - envelope->MinX;
      envelope->DeletePoints(false);
      envelope->BumpChangeCounter();
      for (int32_t i = 0; i < n; ++i) {
        const double x = i * span * (1.0 / (n - 1)) + envelope->MinX;
        variables.entries[xIndex].value = x;
        const double result = expression->Evaluate(variables);
        // A result that is no number would break the X order evaluation relies on.
        const double y = std::isnan(result) ? envelope->MinY : std::max(envelope->MinY, std::min(envelope->MaxY, result));
        envelope->AddPoint(YEnvelopePoint(x, y, 0.0));
      }
      envelope->Sort();
      envelope->Normalize();
      envelope->BumpChangeCounter();
    }
    // Owners refresh what they derive from the points only on Changed.
    YEnvelopeChangeArgs changed;
    changed.sender = graph->Owner != nullptr ? static_cast<void*>(graph->Owner) : static_cast<void*>(this);
    changed.pointIndex = -1;
    envelope->Changed.ExecuteImmediately(&changed);
    if (graph->Owner != nullptr) graph->Owner->Invalidate();
  } catch (const YException&) {
    // The envelope keeps its points; the user sees the curve stay and corrects the text.
  }
}
