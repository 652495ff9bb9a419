#pragma once
// The edits that the envelope graph's menu makes to an envelope: on a list of its points
// (the menu's targets) or on all of them. Each takes the envelope's lock exclusively for the
// edit and releases it before returning; telling the listeners is the caller's.
//
// Locked points are edited like any other (the flag guards against dragging, not these
// edits); only FixedX and FixedY keep a coordinate where they say.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/envelope/yenvelope.h"

using YEnvelopePointRefs = YArray<YEnvelopePoint*>;

// Equal X spacing between the first and the last target, whatever their flags (FixedX and
// Locked points move too). The points are sorted afterwards, also with fewer than three
// targets.
void DistributeEnvelopePoints(YEnvelope& envelope, const YEnvelopePointRefs& targets);
// Every point without FixedY (Locked or not) moves by up to a tenth of the Y range, drawn
// from the shared generator, and is clamped back into the range.
void RandomizeEnvelopePoints(YEnvelope& envelope);
// Mirrors X inside the range (FixedX points stay; when the first and last targets both have
// FixedX their Y values swap), then sorts and normalises.
void MirrorEnvelopePointsX(YEnvelope& envelope, const YEnvelopePointRefs& targets);
// Mirrors Y inside the range; FixedY points stay.
void MirrorEnvelopePointsY(YEnvelope& envelope, const YEnvelopePointRefs& targets);

// The point settings the menu's curvature and smoothing panels set.
enum class YEnvelopePointSetting : int32_t {
  kCurveType,          // Type := value (0..12)
  kClearCurvature,     // cx, c := 0
  kIntegralCurvature,  // the flag := value != 0
  kLockSides,
  kProportional,
  kFasterSmoothing,    // SmoothingType := value != 0
  kClearSmoothing,     // SmoothX1, SmoothX2 := 0
  kLocked,             // the Locked flag := value != 0, on locked points too
};
void SetEnvelopePointSetting(YEnvelope& envelope, const YEnvelopePointRefs& targets, YEnvelopePointSetting setting,
                             int32_t value);

// Deletes the targets that have neither FixedX nor FixedY (locked ones too: the user asked
// for all of them to go); the list is emptied, since it would name deleted points. The
// number of points deleted.
int32_t ClearEnvelopePoints(YEnvelope& envelope, YEnvelopePointRefs& targets);
