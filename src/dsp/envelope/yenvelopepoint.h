#pragma once
// One control point of an envelope: where it sits, the shape of the segment that starts at it,
// how its corner is rounded, and the editing flags; and the constant tables of the thirteen
// curve types a segment can take.
//
// The point is a plain record that is copied bytewise (the evaluator keeps arrays of copies),
// so it has no virtual operations and owns nothing.
#include <cstdint>

#include "core/ystring.h"

struct YArchive;

// The curve types, by the number stored in YEnvelopePoint::Type.
enum YCurveType : int32_t {
  kCurveMode1 = 0,
  kCurveMode2 = 1,
  kCurveMode3 = 2,
  kCurveFree1 = 3,
  kCurveDouble1 = 4,
  kCurveDouble2 = 5,
  kCurveSmooth1 = 6,
  kCurveSmooth2 = 7,
  kCurveStairs = 8,
  kCurvePulses = 9,
  kCurveSaw = 10,
  kCurveTriangles = 11,
  kCurveSines = 12,
};
inline constexpr int32_t kCurveTypeCount = 13;

// What a curve type uses of a point, and where the editor puts its curvature handle.
struct YCurveTypeInfo {
  static constexpr uint64_t UsesCx = 0x1;         // the horizontal curvature cx
  static constexpr uint64_t UsesC = 0x2;          // the curvature c
  static constexpr uint64_t HandleOnCurve = 0x4;  // handle on the curve at the middle X

  uint64_t Flags;
  const char* Description;
};

// Indexed by the type number.
extern const YCurveTypeInfo kCurveTypeInfo[kCurveTypeCount];
// The stored and displayed names, indexed by the type number; the last entry is empty and
// marks the end for code that walks the list.
extern const char* const kCurveTypeNames[kCurveTypeCount + 1];
// "Mode 1" (0) and "Mode 2" (1).
extern const char* const kSmoothingTypeNames[2];

// The type whose name equals text (case and accents ignored, whole names only), or -1.
int32_t FindCurveType(const YString& text);
// The same among the two smoothing names.
int32_t FindSmoothingType(const YString& text);

// The descriptor of a type, or null outside 0 to 12.
inline const YCurveTypeInfo* GetCurveTypeInfo(int32_t type) {
  return type >= 0 && type < kCurveTypeCount ? &kCurveTypeInfo[type] : nullptr;
}

// The repeat count of the repeated shapes (Stairs to Sines) for curvature c: R = 64 c^2,
// rounded to a whole count of at least 1 with integral curvature, else R itself, at least 0.5.
double GetRepeatCount(double c, bool integral);

struct YEnvelopePoint {
  // Bits of Flags.
  static constexpr uint8_t FixedX = 0x01;             // never moved in X
  static constexpr uint8_t FixedY = 0x02;             // never changed in Y by parameters
  static constexpr uint8_t LockSides = 0x04;          // SmoothX2 follows SmoothX1
  static constexpr uint8_t Proportional = 0x08;       // the smaller side sets the rounding
  static constexpr uint8_t Selected = 0x10;           // selected in an editor
  static constexpr uint8_t Locked = 0x40;             // neither moved nor changed
  static constexpr uint8_t IntegralCurvature = 0x80;  // whole repeat counts
  // The flags of a new point, and the two that make a point immovable for the ordering passes.
  static constexpr uint8_t DefaultFlags = LockSides | Proportional | IntegralCurvature;
  static constexpr uint8_t Immovable = FixedX | Locked;

  constexpr YEnvelopePoint() : YEnvelopePoint(0.0, 0.0, 0.0) {}
  constexpr YEnvelopePoint(double newX, double newY, double newC) : x(newX), y(newY), c(newC) {}

  // The shape back to a new point's (straight "Mode 2", no curvature, no smoothing, the three
  // default flags set, Locked cleared); position, FixedX, FixedY, Selected and bit 5 stay.
  void ResetShape();
  // Type, SmoothingType and the bits LockSides, Proportional and IntegralCurvature of other.
  void CopyShape(const YEnvelopePoint& other);
  // The short label of the segment that starts here ("-50%", "16 teeth", ...); empty for the
  // smooth types and unknown types.
  YString GetShapeText() const;
  // The point's XML transfer within its own element.
  void Store(YArchive& archive);

  bool Has(uint8_t mask) const { return (Flags & mask) != 0; }
  bool HasAll(uint8_t mask) const { return (Flags & mask) == mask; }

  double x = 0.0;
  double y = 0.0;
  uint8_t Flags = DefaultFlags;
  double cx = 0.0;
  double c = 0.0;
  double SmoothX1 = 0.0;
  double SmoothX2 = 0.0;
  int32_t Type = kCurveMode2;
  int32_t SmoothingType = 0;
};
