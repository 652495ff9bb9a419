// The XML form of envelopes and their points: one two-way routine per object, so the writer
// and the reader cannot drift apart. Absent attributes mean the defaults; older forms of the
// flags are still read; a straight line between range levels has a one-attribute form.
#include <cmath>
#include <cstdint>

#include "core/yfold.h"
#include "core/ylock.h"
#include "core/yvariant.h"
#include "dsp/envelope/yenvelope.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

const YXmlKey kKeyX("x");
const YXmlKey kKeyY("y");
const YXmlKey kKeyC("c");
const YXmlKey kKeyCx("cx");
const YXmlKey kKeyType("Type");
const YXmlKey kKeyFlagsB("FlagsB");
const YXmlKey kKeyFlags("Flags");
const YXmlKey kKeyFixed("fixed");
const YXmlKey kKeySmoothingType("SmoothingType");
const YXmlKey kKeySmoothX1("SmoothX1");
const YXmlKey kKeySmoothX2("SmoothX2");

const YXmlKey kKeyAssignable("Assignable");
const YXmlKey kKeyPreset("ENVPRESET");
const YXmlKey kKeyDrawingMode("DrawingMode");
const YXmlKey kKeySnapToGridX("SnapToGridX");
const YXmlKey kKeySnapToGridY("SnapToGridY");
const YXmlKey kKeyOverrideUnitsX("OverrideUnitsX");
const YXmlKey kKeyOverrideUnitsY("OverrideUnitsY");
const YXmlKey kKeyMinX("MinX");
const YXmlKey kKeyMinY("MinY");
const YXmlKey kKeyMaxX("MaxX");
const YXmlKey kKeyMaxY("MaxY");

constexpr double kTiny = 1e-10;
// How close a compact line's points must be to the range values.
constexpr double kLevelTolerance = 1e-8;

void WriteInt8(YXmlItem& item, const YXmlKey& key, int8_t value) {
  YVariant v;
  v.SetInt8(value);
  item.SetAttribute(key, v);
}

// Written only away from its default.
void WriteIfApart(YXmlItem& item, const YXmlKey& key, double value, double fallback) {
  if (std::fabs(value - fallback) >= kTiny) SetDoubleAttribute(item, key, value);
}

// The attribute as a number, or fallback when it is missing or no finite number: a NaN or an
// infinity from a damaged file would break the X order and every value computed after it.
double ReadNumber(const YXmlItem& item, const YXmlKey& key, double fallback) {
  if (!item.HasAttribute(key)) return fallback;
  const double v = item.GetAttribute().ToDouble();
  return std::isfinite(v) ? v : fallback;
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

int32_t DefaultTypeFor(double c) { return std::fabs(c) >= kTiny ? kCurveMode3 : kCurveMode2; }

// The level of a compact line's point: 0 at MinY, 2 at MaxY, 1 in the middle (tested in that
// order), or -1 for any other value.
int32_t LevelOf(double y, double minY, double maxY) {
  if (std::fabs(y - minY) <= kLevelTolerance) return 0;
  if (std::fabs(y - maxY) <= kLevelTolerance) return 2;
  if (std::fabs(y - (minY + maxY) * 0.5) <= kLevelTolerance) return 1;
  return -1;
}

double LevelValue(int32_t level, double minY, double maxY) {
  if (level == 2) return maxY;
  if (level == 0) return minY;
  return (minY + maxY) * 0.5;
}

// The one-attribute form of a straight line, or -1 when the envelope needs the full form.
int32_t CompactForm(const YEnvelope& e) {
  if (e.StoreRanges || e.GetPointCount() != 2) return -1;
  if (e.DrawingMode || e.SnapToGridX || e.SnapToGridY) return -1;
  if (e.OverrideUnitsX != 0 || e.OverrideUnitsY != 0) return -1;
  const YEnvelopePoint& a = e.GetPoint(0);
  const YEnvelopePoint& b = e.GetPoint(1);
  // Loading recreates both points as SetLine makes them, so only points with exactly those
  // flags (selection aside) may take this form; a locked or Y-fixed line keeps its flags.
  constexpr uint8_t kLineFlags = YEnvelopePoint::FixedX | YEnvelopePoint::DefaultFlags;
  constexpr uint8_t kIgnored = YEnvelopePoint::Selected;
  if ((a.Flags & ~kIgnored) != kLineFlags || (b.Flags & ~kIgnored) != kLineFlags) return -1;
  if (!(std::fabs(a.x - e.MinX) <= kLevelTolerance)) return -1;
  if (!(std::fabs(a.cx) < kTiny && std::fabs(a.c) < kTiny && std::fabs(a.SmoothX1) < kTiny &&
        std::fabs(a.SmoothX2) < kTiny)) {
    return -1;
  }
  if (a.Type != kCurveMode2 || a.SmoothingType != 0) return -1;
  if (!a.HasAll(YEnvelopePoint::Proportional | YEnvelopePoint::IntegralCurvature)) return -1;
  if (!(std::fabs(b.x - e.MaxX) <= kLevelTolerance)) return -1;
  if (!(std::fabs(b.SmoothX1) < kTiny && std::fabs(b.SmoothX2) < kTiny)) return -1;
  if (b.SmoothingType != 0 || !b.Has(YEnvelopePoint::Proportional)) return -1;
  const int32_t first = LevelOf(a.y, e.MinY, e.MaxY);
  const int32_t second = LevelOf(b.y, e.MinY, e.MaxY);
  if (first < 0 || second < 0) return -1;
  return first + 4 * second;
}

}  // namespace

// ---- points ----

void YEnvelopePoint::Store(YArchive& archive) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    WriteIfApart(item, kKeyX, x, 0.0);
    WriteIfApart(item, kKeyY, y, 0.0);
    WriteIfApart(item, kKeyC, c, 0.0);
    WriteIfApart(item, kKeyCx, cx, 0.0);
    // A type without a name is not written: it loads as the default of its curvature.
    if (Type != DefaultTypeFor(c) && Type >= 0 && Type < kCurveTypeCount) {
      SetTextAttribute(item, kKeyType, kCurveTypeNames[Type]);
    }
    WriteInt8(item, kKeyFlagsB, static_cast<int8_t>(Flags));
    if (SmoothingType != 0) SetTextAttribute(item, kKeySmoothingType, kSmoothingTypeNames[1]);
    WriteIfApart(item, kKeySmoothX1, SmoothX1, 0.0);
    if (!Has(LockSides)) WriteIfApart(item, kKeySmoothX2, SmoothX2, 0.0);
    return;
  }

  x = ReadNumber(item, kKeyX, 0.0);
  y = ReadNumber(item, kKeyY, 0.0);
  c = Clamp(ReadNumber(item, kKeyC, 0.0), -1.0, 1.0);
  cx = Clamp(ReadNumber(item, kKeyCx, 0.0), -1.0, 1.0);
  if (item.HasAttribute(kKeyType)) {
    const int32_t found = FindCurveType(item.GetAttribute().ToString());
    Type = found >= 0 ? found : kCurveMode2;
  } else {
    Type = DefaultTypeFor(c);
  }
  if (item.HasAttribute(kKeyFlagsB)) {
    Flags = static_cast<uint8_t>(item.GetAttribute().ToInt() & 0xFF);
  } else if (item.HasAttribute(kKeyFlags)) {
    Flags = static_cast<uint8_t>((item.GetAttribute().ToInt() & 0xFF) | IntegralCurvature);
  } else if (item.HasAttribute(kKeyFixed)) {
    Flags =
        static_cast<uint8_t>((item.GetAttribute().ToInt16() & 0xFF) | LockSides | Proportional);
  } else {
    Flags = LockSides | Proportional;
  }
  SmoothingType = 0;
  if (item.HasAttribute(kKeySmoothingType)) {
    SmoothingType = FindSmoothingType(item.GetAttribute().ToString()) == 1 ? 1 : 0;
  }
  // Every editor keeps the smoothing widths within 0 to 1; wider ones would carry a corner's
  // rounding past its neighbours' and break the order of the evaluator's segments.
  SmoothX1 = Clamp(ReadNumber(item, kKeySmoothX1, 0.0), 0.0, 1.0);
  SmoothX2 = Has(LockSides) ? SmoothX1 : Clamp(ReadNumber(item, kKeySmoothX2, 0.0), 0.0, 1.0);
}

// ---- envelopes ----

void YEnvelope::StorePoints(YArchive& archive, const YString& elementName, bool clearFirst) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    for (YEnvelopePoint* p : Points) {
      YArchive child = archive.ForChild(item.AppendSubItem(elementName));
      p->Store(child);
    }
    return;
  }
  if (clearFirst) DeletePoints(true);
  for (YXmlItem* sub = item.subItems.first; sub != nullptr; sub = sub->next) {
    if (CompareFoldedTexts(sub->name, elementName) != 0) continue;
    YEnvelopePoint point(0.0, 0.0, 0.0);
    YArchive child = archive.ForChild(sub);
    point.Store(child);
    AddPoint(point);
  }
}

void YEnvelope::LoadRanges(const YArchive& archive) {
  const YXmlItem& item = *archive.item;
  MinX = ReadNumber(item, kKeyMinX, 0.0);
  MinY = ReadNumber(item, kKeyMinY, 0.0);
  MaxX = ReadNumber(item, kKeyMaxX, 1.0);
  MaxY = ReadNumber(item, kKeyMaxY, 1.0);
}

void YEnvelope::RescaleFromPreset(const YArchive& archive) {
  const YXmlItem& item = *archive.item;
  const double storedMinX = ReadNumber(item, kKeyMinX, MinX);
  const double storedMaxX = ReadNumber(item, kKeyMaxX, MaxX);
  const double storedMinY = ReadNumber(item, kKeyMinY, MinY);
  const double storedMaxY = ReadNumber(item, kKeyMaxY, MaxY);
  // A stored range without width maps nothing: that axis keeps its values.
  const double widthX = storedMaxX - storedMinX;
  const double widthY = storedMaxY - storedMinY;
  const bool mapX = std::fabs(widthX) >= kTiny;
  const bool mapY = std::fabs(widthY) >= kTiny;
  const double kx = mapX ? (MaxX - MinX) / widthX : 1.0;
  const double ky = mapY ? (MaxY - MinY) / widthY : 1.0;
  for (YEnvelopePoint* p : Points) {
    if (mapX) p->x = (p->x - storedMinX) * kx + MinX;
    if (mapY) p->y = (p->y - storedMinY) * ky + MinY;
  }
}

void YEnvelope::JoinSqueezedPoints() {
  for (int32_t i = 1; i < Points.count; ++i) {
    YEnvelopePoint& p = *Points[i];
    const double before = Points[i - 1]->x;
    if (p.x < before && !p.Has(YEnvelopePoint::Immovable)) p.x = before;
  }
}

void YEnvelope::RemoveRepeatedPoints() {
  constexpr uint8_t kFixedBits = YEnvelopePoint::FixedX | YEnvelopePoint::FixedY;
  int32_t reference = 0;
  int32_t i = 1;
  while (i < Points.count) {
    const YEnvelopePoint& ref = *Points[reference];
    const YEnvelopePoint& p = *Points[i];
    if (std::fabs(p.x - ref.x) <= kTiny && std::fabs(p.y - ref.y) <= kTiny &&
        (p.Flags & kFixedBits) == (ref.Flags & kFixedBits)) {
      RemovePoint(i, false, true);
    } else {
      reference = i;
      ++i;
    }
  }
}

void YEnvelope::Store(YArchive& archive, bool validate) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    YLock lock(Lock, true, false);
    if (!Assignable) WriteInt8(item, kKeyAssignable, 0);
    const int32_t compact = CompactForm(*this);
    if (compact >= 0) {
      SetIntAttribute(item, kKeyPreset, compact);
      return;
    }
    if (DrawingMode) WriteInt8(item, kKeyDrawingMode, 1);
    if (SnapToGridX) WriteInt8(item, kKeySnapToGridX, 1);
    if (SnapToGridY) WriteInt8(item, kKeySnapToGridY, 1);
    if (OverrideUnitsX != 0) SetIntAttribute(item, kKeyOverrideUnitsX, OverrideUnitsX);
    if (OverrideUnitsY != 0) SetIntAttribute(item, kKeyOverrideUnitsY, OverrideUnitsY);
    if (StoreRanges) {
      WriteIfApart(item, kKeyMinX, MinX, 0.0);
      WriteIfApart(item, kKeyMinY, MinY, 0.0);
      WriteIfApart(item, kKeyMaxX, MaxX, 1.0);
      WriteIfApart(item, kKeyMaxY, MaxY, 1.0);
    }
    StorePoints(archive, YString("Point"), true);
    return;
  }

  YLock lock(Lock, true, true);
  Assignable = yxml::ReadBool(item, kKeyAssignable, true);
  if (item.HasAttribute(kKeyPreset)) {
    const int32_t v = item.GetAttribute().ToInt();
    const double first = LevelValue(v & 3, MinY, MaxY);
    const double second = LevelValue((v >> 2) & 3, MinY, MaxY);
    DeletePoints(true);
    BumpChangeCounter();
    SetLine(first, second);
    DrawingMode = false;
    SnapToGridX = false;
    SnapToGridY = false;
    OverrideUnitsX = 0;
    OverrideUnitsY = 0;
  } else {
    DrawingMode = yxml::ReadBool(item, kKeyDrawingMode, false);
    SnapToGridX = yxml::ReadBool(item, kKeySnapToGridX, false);
    SnapToGridY = yxml::ReadBool(item, kKeySnapToGridY, false);
    OverrideUnitsX = yxml::ReadInt(item, kKeyOverrideUnitsX, 0);
    OverrideUnitsY = yxml::ReadInt(item, kKeyOverrideUnitsY, 0);
    if (StoreRanges) LoadRanges(archive);
    StorePoints(archive, YString("Point"), true);
    if (!StoreRanges && archive.HasPresetMark()) RescaleFromPreset(archive);
  }
  if (validate) {
    // The ordering passes read each point's list neighbours as its X neighbours, which is
    // what an editor's drag wants; a stored list out of X order (damaged or edited by hand,
    // never one this class wrote) would otherwise have points pulled across the range to a
    // fixed point listed after them. Repeats also go before the passes: a locked point
    // that pushes free ones 1e-10 aside would afterwards be taken for a repeat of one of
    // them, and the next load, without it, would join the free ones and lose a segment's
    // shape. So what a validated load saves loads back the same.
    if (ClampPoints()) Sort();
    if (!UseModulatedPoints) RemoveRepeatedPoints();
    Constrain();
    JoinSqueezedPoints();
    RefreshModulatedPoints();
    BumpChangeCounter();
  }
  if (!UseModulatedPoints) RemoveRepeatedPoints();
  BumpChangeCounter();
}
