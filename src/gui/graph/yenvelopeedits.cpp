#include "gui/graph/yenvelopeedits.h"

#include <utility>

#include "core/ylock.h"
#include "core/yrandom.h"

namespace {

void SetFlag(YEnvelopePoint& point, uint8_t bit, bool on) {
  point.Flags = on ? static_cast<uint8_t>(point.Flags | bit) : static_cast<uint8_t>(point.Flags & ~bit);
}

}  // namespace

void DistributeEnvelopePoints(YEnvelope& envelope, const YEnvelopePointRefs& targets) {
  YLock lock(envelope.Lock, true, true);
  const int32_t n = targets.GetCount();
  if (n >= 3) {
    const double x0 = targets[0]->x;
    const double x1 = targets[n - 1]->x;
    const double k = 1.0 / (n - 1);
    // Every target takes its place, FixedX and Locked ones too: the user asked for these
    // points to be spread, and the sort afterwards keeps the list in X order.
    for (int32_t i = 1; i < n - 1; ++i) targets[i]->x = (i * (x1 - x0)) * k + x0;
  }
  envelope.Sort();
}

void RandomizeEnvelopePoints(YEnvelope& envelope) {
  YLock lock(envelope.Lock, true, true);
  const double reach = (envelope.MaxY - envelope.MinY) * 0.1;
  for (int32_t i = 0; i < envelope.GetPointCount(); ++i) {
    YEnvelopePoint& point = envelope.GetPoint(i);
    // Only a fixed level is kept; a Locked point moves with the rest.
    if (point.Has(YEnvelopePoint::FixedY)) continue;
    const double r = YRandom::ToUniform(YRandom::DrawOf(YRandom::AdvanceShared()), 2.0) - 1.0;
    point.y += r * reach;
  }
  envelope.Sort();
  envelope.Normalize();
}

void MirrorEnvelopePointsX(YEnvelope& envelope, const YEnvelopePointRefs& targets) {
  YLock lock(envelope.Lock, true, true);
  // Only FixedX holds a point's place. Locked guards against dragging, not against an
  // operation the user chose for these very points.
  for (YEnvelopePoint* point : targets) {
    if (point->Has(YEnvelopePoint::FixedX)) continue;
    point->x = envelope.MaxX - point->x + envelope.MinX;
  }
  const int32_t n = targets.GetCount();
  if (n >= 2) {
    YEnvelopePoint& first = *targets[0];
    YEnvelopePoint& last = *targets[n - 1];
    if (first.Has(YEnvelopePoint::FixedX) && last.Has(YEnvelopePoint::FixedX)) {
      std::swap(first.y, last.y);
    }
  }
  envelope.Sort();
  envelope.Normalize();
}

void MirrorEnvelopePointsY(YEnvelope& envelope, const YEnvelopePointRefs& targets) {
  YLock lock(envelope.Lock, true, true);
  for (YEnvelopePoint* point : targets) {
    if (point->Has(YEnvelopePoint::FixedY)) continue;
    point->y = envelope.MaxY - point->y + envelope.MinY;
  }
}

void SetEnvelopePointSetting(YEnvelope& envelope, const YEnvelopePointRefs& targets, YEnvelopePointSetting setting,
                             int32_t value) {
  YLock lock(envelope.Lock, true, true);
  const bool on = value != 0;
  // Every target takes the setting, Locked or not: the flag keeps a point from being dragged,
  // and these are the points the menu was opened for.
  for (YEnvelopePoint* point : targets) {
    switch (setting) {
      case YEnvelopePointSetting::kCurveType:
        point->Type = value < 0 ? 0 : (value >= kCurveTypeCount ? kCurveTypeCount - 1 : value);
        break;
      case YEnvelopePointSetting::kClearCurvature:
        point->cx = 0.0;
        point->c = 0.0;
        break;
      case YEnvelopePointSetting::kIntegralCurvature:
        SetFlag(*point, YEnvelopePoint::IntegralCurvature, on);
        break;
      case YEnvelopePointSetting::kLockSides:
        SetFlag(*point, YEnvelopePoint::LockSides, on);
        break;
      case YEnvelopePointSetting::kProportional:
        SetFlag(*point, YEnvelopePoint::Proportional, on);
        break;
      case YEnvelopePointSetting::kFasterSmoothing:
        point->SmoothingType = on ? 1 : 0;
        break;
      case YEnvelopePointSetting::kClearSmoothing:
        point->SmoothX1 = 0.0;
        point->SmoothX2 = 0.0;
        break;
      case YEnvelopePointSetting::kLocked:
        SetFlag(*point, YEnvelopePoint::Locked, on);
        break;
    }
  }
}

int32_t ClearEnvelopePoints(YEnvelope& envelope, YEnvelopePointRefs& targets) {
  int32_t deleted = 0;
  {
    YLock lock(envelope.Lock, true, true);
    for (YEnvelopePoint* point : targets) {
      if (point->Has(YEnvelopePoint::FixedX | YEnvelopePoint::FixedY)) continue;
      for (int32_t i = 0; i < envelope.GetPointCount(); ++i) {
        if (&envelope.GetPoint(i) != point) continue;
        envelope.RemovePoint(i, false, false);
        ++deleted;
        break;
      }
    }
  }
  targets.Clear();
  return deleted;
}
