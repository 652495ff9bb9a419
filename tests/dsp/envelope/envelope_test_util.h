/*
 * Turns short tables of rows into envelope points, writes an envelope as JSON for the reference
 * model, and supplies a lock whose use a test can check. SetPoints replaces the points by way of
 * MakePoint, while EnvelopeJson reads them from the envelope itself, so the model gets what the
 * envelope holds, not what the table said. The lock shares no state with the other helpers.
 */
#pragma once
// Building envelopes from short point tables in the envelope tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/ylock.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelope_reference.h"

namespace testutil {

// Tables fill rows by position, so the field order matters: {0, 1, 0.5} sets x, y and c and leaves
// the rest at their defaults.
struct PointRow {
  double x;
  double y;
  double c = 0.0;
  double cx = 0.0;
  int32_t type = kCurveMode2;
  uint8_t flags = YEnvelopePoint::DefaultFlags;
  double s1 = 0.0;
  double s2 = 0.0;
  int32_t smoothing = 0;
};

inline YEnvelopePoint MakePoint(const PointRow& s) {
  YEnvelopePoint p(s.x, s.y, s.c);
  p.cx = s.cx;
  p.Type = s.type;
  p.Flags = s.flags;
  p.SmoothX1 = s.s1;
  p.SmoothX2 = s.s2;
  p.SmoothingType = s.smoothing;
  return p;
}

inline void SetPoints(YEnvelope& e, const std::vector<PointRow>& points) {
  e.DeletePoints(true);
  for (const PointRow& s : points) e.AddPoint(MakePoint(s));
  e.BumpChangeCounter();
}

// The envelope as the reference model reads it.
inline std::string EnvelopeJson(const YEnvelope& e) {
  std::string json =
      "{\"miny\":" + Number(e.MinY) + ",\"maxy\":" + Number(e.MaxY) + ",\"points\":[";
  for (int32_t i = 0; i < e.GetPointCount(); ++i) {
    const YEnvelopePoint& p = e.GetPoint(i);
    if (i > 0) json += ",";
    json += "[" + Number(p.x) + "," + Number(p.y) + "," + Number(p.c) + "," + Number(p.cx) + "," +
            std::to_string(p.Type) + "," + std::to_string(p.Flags) + "," + Number(p.SmoothX1) +
            "," + Number(p.SmoothX2) + "," + std::to_string(p.SmoothingType) + "]";
  }
  return json + "]}";
}

// A lock that records how it was taken and can refuse.
class RecordingLock final : public YLockable {
 public:
  bool Lock(bool wait, bool exclusive, bool) override {
    lastWait = wait;
    lastExclusive = exclusive;
    // Counted before the refusal, so a refused call raises locks but not held.
    ++locks;
    if (refuse) return false;
    ++held;
    return true;
  }
  void Unlock(bool exclusive) override {
    lastUnlockExclusive = exclusive;
    --held;
  }

  bool refuse = false;
  bool lastWait = false;
  bool lastExclusive = false;
  bool lastUnlockExclusive = false;
  int32_t locks = 0;
  int32_t held = 0;
};

}  // namespace testutil
