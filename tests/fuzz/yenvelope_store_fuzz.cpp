// libFuzzer target for the stored form of envelopes (the Store operation read from an item
// tree). The first byte chooses the owner's options (StoreRanges, UseModulatedPoints, the
// preset mark on the tree, the range, validation), the rest is the tree in any form the
// item loader reads. Loading never throws. A validated load gives finite points in X order
// inside the ranges, and finite values wherever the curve is evaluated. Load, store, load
// gives the same envelope (to within 1e-9).
//
// A longer run by hand, say ten minutes over a scratch copy of the seeds:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yenvelope_store && cp tests/fuzz/corpus/yenvelope_store/* /tmp/yenvelope_store/
//   build/fuzz/tests/fuzz/yenvelope_store_fuzz -max_total_time=600 -timeout=10 /tmp/yenvelope_store
#include <cmath>
#include <cstdint>
#include <memory>

#include "dsp/envelope/yenvelope.h"
#include "fuzz_util.h"
#include "io/yarchive.h"

namespace {

struct Options {
  bool storeRanges;
  bool modulated;
  bool presetMark;
  bool validate;
  double minX, maxX, minY, maxY;
};

Options OptionsOf(uint8_t bits) {
  static constexpr double kRanges[4][4] = {
      {0, 1, 0, 1}, {-1, 1, -24, 24}, {20, 20000, 0, 1}, {0.5, 0.5, 0, 0}};
  const double* r = kRanges[(bits >> 3) & 3];
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 32) == 0,
          r[0], r[1], r[2], r[3]};
}

std::unique_ptr<YEnvelope> Fresh(const Options& o) {
  auto e = std::make_unique<YEnvelope>();
  e->StoreRanges = o.storeRanges;
  e->UseModulatedPoints = o.modulated;
  e->MinX = o.minX;
  e->MaxX = o.maxX;
  e->MinY = o.minY;
  e->MaxY = o.maxY;
  return e;
}

void Load(YEnvelope& e, YXmlItem& item, const Options& o) {
  if (o.presetMark) item.flags |= YArchive::PresetMark;
  YArchive archive{0, &item};
  e.Store(archive, o.validate);
}

void Save(YEnvelope& e, YXmlItem& item) {
  YArchive archive{YArchive::Storing, &item};
  e.Store(archive, true);
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(a)); }

bool SamePoints(const YEnvelope& a, const YEnvelope& b) {
  if (a.GetPointCount() != b.GetPointCount()) return false;
  for (int32_t i = 0; i < a.GetPointCount(); ++i) {
    const YEnvelopePoint& p = a.GetPoint(i);
    const YEnvelopePoint& q = b.GetPoint(i);
    if (!Near(p.x, q.x) || !Near(p.y, q.y) || !Near(p.c, q.c) || !Near(p.cx, q.cx) ||
        !Near(p.SmoothX1, q.SmoothX1) || !Near(p.SmoothX2, q.SmoothX2) || p.Flags != q.Flags ||
        p.Type != q.Type || p.SmoothingType != q.SmoothingType) {
      return false;
    }
  }
  return a.MinX == b.MinX && a.MaxX == b.MaxX && a.MinY == b.MinY && a.MaxY == b.MaxY &&
         a.Assignable == b.Assignable && a.DrawingMode == b.DrawingMode &&
         a.SnapToGridX == b.SnapToGridX && a.SnapToGridY == b.SnapToGridY &&
         a.OverrideUnitsX == b.OverrideUnitsX && a.OverrideUnitsY == b.OverrideUnitsY;
}

void CheckValidated(const YEnvelope& e) {
  const double slack = 1e-9 * (1 + std::fabs(e.MaxX) + std::fabs(e.MinX));
  for (int32_t i = 0; i < e.GetPointCount(); ++i) {
    const YEnvelopePoint& p = e.GetPoint(i);
    fuzz::Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.c) &&
                    std::isfinite(p.cx) && std::isfinite(p.SmoothX1) && std::isfinite(p.SmoothX2),
                "loaded points are finite");
    // A stored range may be reversed; the points then sit at its lower bound.
    if (e.MinX <= e.MaxX) {
      fuzz::Check(p.x >= e.MinX - slack && p.x <= e.MaxX + slack, "loaded x lies in the range");
    }
    if (e.MinY <= e.MaxY) fuzz::Check(p.y >= e.MinY && p.y <= e.MaxY, "loaded y lies in the range");
    if (i > 0) fuzz::Check(p.x >= e.GetPoint(i - 1).x - slack, "loaded points are in X order");
  }
  for (int k = -1; k <= 9; ++k) {
    const double x = e.MinX + (e.MaxX - e.MinX) * k / 8.0;
    fuzz::Check(std::isfinite(e.Evaluate(x)), "the loaded curve has finite values");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Options o = OptionsOf(data[0]);
  YXmlItem tree;
  if (!fuzz::LoadTree(tree, data + 1, size - 1)) return 0;

  std::unique_ptr<YEnvelope> first = Fresh(o);
  Load(*first, tree, o);
  if (o.validate) CheckValidated(*first);

  YXmlItem stored;
  Save(*first, stored);
  std::unique_ptr<YEnvelope> second = Fresh(o);
  Load(*second, stored, o);
  // Not the stored trees themselves: the ordering passes keep a movable point 1e-10 clear of
  // an immovable neighbour, and a value that close to its default is left out, so a reload
  // may move a point by 1e-10 and drop or add its attribute.
  fuzz::Check(SamePoints(*first, *second), "load-store-load gives the same envelope");
  return 0;
}
