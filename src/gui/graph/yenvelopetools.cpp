// The envelope menu's tool windows: the step sequencer, the expression window and the audio
// level window, each run modally over the menu.
#include <algorithm>

#include "core/yexception.h"
#include "core/ylock.h"
#include "gui/graph/yaudiolevelwindow.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "gui/graph/yexpressionwindow.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ystepsequencer.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymessagebox.h"

namespace {

constexpr int32_t kFirstStepCount = 8;

YCaptionHandle MessageCaption(const YString& text) {
  YCaptionHandle caption(text, YCaptionHandle::kValueFlags);
  caption.Edit().fontId = 24;
  return caption;
}

}  // namespace

void YEnvelopeGraphMenu::OnStepSequencer(YControlPositionArgs* args) {
  static_cast<void>(args);
  GuardedCall<int>(
      "YEnvelopeGraphMenu::OnStepSequencer", 0,
      [&]() {
        if (envelope == nullptr) return 0;
        if (graph->StepCount < 0) {
          graph->StepCount = kFirstStepCount;
          std::fill(graph->StepValues, graph->StepValues + YStepSequencer::kSteps,
                    static_cast<double>(static_cast<float>(envelope->BaseLevel)));
        }
        YStepSequencerWindow toolWindow(this, YString("EnvelopeStepSequencerEditor"), YString("Step sequencer"),
                                        &graph->StepCount, graph->StepValues, nullptr, nullptr);
        toolWindow.Sequencer->Graph.Minimum = envelope->MinY;
        toolWindow.Sequencer->Graph.Maximum = envelope->MaxY;
        toolWindow.Sequencer->Graph.Default = envelope->BaseLevel;
        if (ycontrolwindow::ShowModal(&toolWindow) != kModalAccepted) return 0;
        ApplyStepSequence();
        CloseWindow(kModalAccepted);
        return 0;
      },
      [](const YException&) { return 0; });
}

void YEnvelopeGraphMenu::ApplyStepSequence() {
  if (envelope == nullptr) return;
  // The list holds 32 steps; a count from elsewhere is held to what it can give.
  const int32_t n = std::clamp(graph->StepCount, 2, YStepSequencer::kSteps);
  {
    YLock lock(envelope->Lock, true, true);
    const int32_t count = envelope->GetPointCount();
    const bool firstFixed = count > 0 && envelope->Points[0]->Has(YEnvelopePoint::FixedX);
    const bool lastFixed = count > 1 && envelope->Points[count - 1]->Has(YEnvelopePoint::FixedX);
    envelope->DeletePoints(true);
    envelope->BumpChangeCounter();
    const double span = envelope->MaxX - envelope->MinX;
    for (int32_t i = 0; i <= n; ++i) {
      YEnvelopePoint point(i * span / n + envelope->MinX, graph->StepValues[std::min(i, n - 1)], 0.0);
      point.Type = kCurveStairs;
      envelope->AddPoint(point);
    }
    auto setFixed = [](YEnvelopePoint* point, bool fixed) {
      if (fixed) {
        point->Flags |= YEnvelopePoint::FixedX;
      } else {
        point->Flags &= static_cast<uint8_t>(~YEnvelopePoint::FixedX);
      }
    };
    setFixed(envelope->Points[0], firstFixed);
    setFixed(envelope->Points[n], lastFixed);
    // Steps kept from a preset may lie outside this envelope's Y range.
    envelope->Normalize();
  }
  // The points the menu was opened for are gone.
  targets.Clear();
  Notify();
}

void YEnvelopeGraphMenu::OnToolWindowChanged(YEventArgs* args) {
  static_cast<void>(args);
  YEventArgs change;
  change.sender = this;
  changeEvent.Post(&GlobalEventQueue, &change);
}

void YEnvelopeGraphMenu::OnExpressionEvaluator(YControlPositionArgs* args) {
  static_cast<void>(args);
  try {
    YExpressionWindow toolWindow(this, graph);
    toolWindow.changeEvent.AddHandler(this, &YEnvelopeGraphMenu::OnToolWindowChanged);
    ycontrolwindow::ShowModal(&toolWindow);
  } catch (const YException& e) {
    ErrorBox(this, MessageCaption(e.message));
  }
  // The window replaced the points the menu was opened for.
  graph->CollectMenuPoints(targets);
}

void YEnvelopeGraphMenu::OnAnalyseAudio(YControlPositionArgs* args) {
  static_cast<void>(args);
  try {
    YAudioLevelWindow toolWindow(this, graph);
    ycontrolwindow::ShowModal(&toolWindow);
  } catch (const YException& e) {
    ErrorBox(this, MessageCaption(e.message));
  }
  graph->CollectMenuPoints(targets);
}
