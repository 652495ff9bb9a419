/*
 * Keeps the constant descriptions of the curve types and the operations on a point's shape:
 * resetting, copying and labelling. One list of names feeds both the public name table and the
 * lookup behind FindCurveType, so a type's number is its position in that list. The description
 * table and the word lists in GetShapeText follow the same order. The repeat count is worked out
 * in GetRepeatCount for computing and once more in GetShapeText, where it must become an integer
 * for the label.
 */
#include "dsp/envelope/yenvelopepoint.h"

#include <cmath>
#include <cstdint>

#include "core/yformatter.h"
#include "core/ykeywordtable.h"

namespace {

// The names once; the public table adds the end mark, the lookup table wants exactly 13.
constexpr const char* kNames[kCurveTypeCount] = {
    "Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Double 2", "Smooth 1",
    "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines",
};

constexpr uint64_t kC = YCurveTypeInfo::UsesC;
constexpr uint64_t kCx = YCurveTypeInfo::UsesCx;
constexpr uint64_t kOnCurve = YCurveTypeInfo::HandleOnCurve;

YKeywordTable<kCurveTypeCount> curveTypeTable(kNames);
// The smoothing names are defined further down, but as constant-initialized data they are in place
// before this constructor reads them.
YKeywordTable<2> smoothingTypeTable(kSmoothingTypeNames);

// Nearest integer, halves to even (the default rounding mode); saturated, NaN as 0, so that
// a curvature set to anything by code still gives a text.
int64_t NearestEven(double v) {
  if (!(v == v)) return 0;
  const double r = std::nearbyint(v);
  // The limits lie just inside the 64-bit range of about 9.22e18, because converting a double
  // beyond that range to an integer is undefined.
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(r);
}

int64_t Saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

}  // namespace

const char* const kCurveTypeNames[kCurveTypeCount + 1] = {
    kNames[0], kNames[1], kNames[2],  kNames[3],  kNames[4],  kNames[5],  kNames[6],
    kNames[7], kNames[8], kNames[9],  kNames[10], kNames[11], kNames[12], "",
};

const char* const kSmoothingTypeNames[2] = {"Mode 1", "Mode 2"};

const YCurveTypeInfo kCurveTypeInfo[kCurveTypeCount] = {
    {kC | kOnCurve, "Fastest, minimal curvature freedom."},
    {kC | kOnCurve, "Fast, average curvature freedom."},
    {kC | kOnCurve, "Very slow, very high curvature freedom."},
    {kCx | kC, "Normal speed, curvature adjustable in both axes."},
    {kC | kOnCurve, "Double curved shape."},
    {kC | kOnCurve, "Double curved shape with high curvature."},
    {kOnCurve, "Fast, no curvature, provides smooth connection between neighbouring segments."},
    {kOnCurve, "Fast, no curvature, provides smooth connection between neighbouring segments."},
    {kC, "Stairs-like image, curvature controls the number of stairs."},
    {kC, "Pulses, curvature controls the number of pulses."},
    {kC, "Saw, curvature controls the number of saw teeth."},
    {kC, "Triangles, curvature controls the number of triangles."},
    {kC, "Sines, curvature controls the number of waves."},
};

int32_t FindCurveType(const YString& text) { return curveTypeTable.Find(text); }

int32_t FindSmoothingType(const YString& text) { return smoothingTypeTable.Find(text); }

// The sign of c has no effect here: 0.5 and -0.5 both give 16. A curvature of 0.05 gives 0.16,
// which is raised to 1 with integral counts and to 0.5 without. NaN fails both comparisons and
// ends at the lower bound too.
double GetRepeatCount(double c, bool integral) {
  const double r = 64.0 * c * c;
  if (integral) {
    const double n = std::floor(r + 0.5);
    return n >= 1.0 ? n : 1.0;
  }
  return r >= 0.5 ? r : 0.5;
}

// ---- YEnvelopePoint ----

void YEnvelopePoint::ResetShape() {
  cx = 0.0;
  c = 0.0;
  SmoothX1 = 0.0;
  SmoothX2 = 0.0;
  Type = kCurveMode2;
  SmoothingType = 0;
  Flags = static_cast<uint8_t>((Flags | DefaultFlags) & ~Locked);
}

void YEnvelopePoint::CopyShape(const YEnvelopePoint& other) {
  Type = other.Type;
  SmoothingType = other.SmoothingType;
  // With own flags 0x11 and 0xC4 in the other point, 0x11 stays, 0x84 comes over and the result is
  // 0x95; the other point's Locked bit is left behind. The curvatures and rounding widths are not
  // copied.
  Flags = static_cast<uint8_t>((Flags & ~DefaultFlags) | (other.Flags & DefaultFlags));
}

YString YEnvelopePoint::GetShapeText() const {
  switch (Type) {
    case kCurveMode1:
    case kCurveMode2:
    case kCurveMode3:
    case kCurveDouble1:
    case kCurveDouble2: {
      YString text = YString::FromInteger(NearestEven(c * 100.0));
      text.Append("%");
      return text;
    }
    case kCurveFree1:
      return YFormatter("{0}% x {1}%")
          .ArgInt(NearestEven(cx * 100.0))
          .ArgInt(NearestEven(c * 100.0))
          .GetText();
    case kCurveStairs:
    case kCurvePulses:
    case kCurveSaw:
    case kCurveTriangles:
    case kCurveSines: {
      static const char* const kSingular[] = {"1 stair", "1 pulse", "1 tooth", "1 triangle",
                                              "1 wave"};
      static const char* const kPlural[] = {" stairs", " pulses", " teeth", " triangles",
                                            " waves"};
      const double r = 64.0 * c * c;
      int64_t n;
      if (Has(IntegralCurvature)) {
        n = Saturate(std::floor(r + 0.5));
        if (n < 1) n = 1;
      } else {
        // The label rounds a fractional count: c = 0.1 repeats 0.64 times and gives 1, while the
        // lower bound 0.5 rounds to the even 0 and takes the singular text below.
        n = NearestEven(r >= 0.5 ? r : 0.5);
      }
      // Relies on the five repeated types being numbered consecutively, in the order of the two
      // word lists.
      const int32_t k = Type - kCurveStairs;
      YString text;
      if (n < 2) {
        text.SetLiteral(kSingular[k]);
      } else {
        text = YString::FromInteger(n);
        YString suffix;
        suffix.SetLiteral(kPlural[k]);
        text.Append(suffix);
      }
      return text;
    }
    default:
      return YString();
  }
}
