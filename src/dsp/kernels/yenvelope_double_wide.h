// The width-generic builds of the double-precision envelope segment kernels: the shapes of
// yenvelope_wide.h evaluated in double lanes and written as doubles, never rounded to float.
// Included inside a wide build's namespace after yenvelope_wide.h and the double vector
// approximations (ywide_math_double.h).
//
// Fills run their positions in double as the float kernels do (lane k of the first vector at
// start + k step, fused, each later vector adding its width of steps, each remaining element at
// start + i step); the pulses compute every vector's positions afresh. The power-curve and
// sine shapes take the double vector approximations in vectors of four and one of two, and
// the runtime's pow and sin for a last single element.
#pragma once

namespace {

using HD = HalfDoubleLanes;

// Whole passes of kVectors vectors when the count reaches one pass; returns the elements done.
template <int32_t kVectors, typename Vector>
inline __attribute__((always_inline)) int32_t DoubleVectorPasses(int32_t count, Vector vector) {
  constexpr int32_t kPass = D::kLanes * kVectors;
  const int32_t done = count - count % kPass;
  for (int32_t i = 0; i < done; i += D::kLanes) vector(i);
  return done;
}

template <template <typename> class Shape, int32_t kVectors>
void MapDoubleShape(const double* p, double* out, const double* in, int32_t count) {
  if (count <= 0) return;
  const Shape<D> shape(p);
  int32_t i = DoubleVectorPasses<kVectors>(count, [&](int32_t j) { D::Store(out + j, shape(D::Load(in + j))); });
  const Shape<One<double>> one(p);
  for (; i < count; ++i) out[i] = one(in[i]);
}

template <template <typename> class Shape, int32_t kVectors>
void FillDoubleShape(const double* p, double* out, double start, double step, int32_t count) {
  if (count <= 0) return;
  int32_t i = 0;
  if (count >= D::kLanes * kVectors) {
    const Shape<D> shape(p);
    D::V x = D::MulAdd(D::Set(step), D::Iota(0), D::Set(start));
    const D::V advance = D::Set(static_cast<double>(D::kLanes) * step);
    i = DoubleVectorPasses<kVectors>(count, [&](int32_t j) {
      D::Store(out + j, shape(x));
      x = D::Add(x, advance);
    });
  }
  const Shape<One<double>> one(p);
  for (; i < count; ++i) out[i] = one(Scalar::MulAdd(static_cast<double>(i), step, start));
}

// Vectors of four, then one of two, then a last element.
template <template <typename> class Shape>
void MapFourTwoOne(const double* p, double* out, const double* in, int32_t count) {
  if (count <= 0) return;
  int32_t i = 0;
  const Shape<D> shape(p);
  for (; i + D::kLanes <= count; i += D::kLanes) D::Store(out + i, shape(D::Load(in + i)));
  if (i + HD::kLanes <= count) {
    const Shape<HD> half(p);
    HD::Store(out + i, half(HD::Load(in + i)));
    i += HD::kLanes;
  }
  const Shape<One<double>> one(p);
  for (; i < count; ++i) out[i] = one(in[i]);
}

// The positions of a fill laid into out first, then mapped in place (see WritePositions).
inline void WriteDoublePositions(double* out, double start, double step, int32_t count) {
  if (step >= kSegmentRampMinStep || step <= -kSegmentRampMinStep) {
    YVectorKernels::FillRampDouble(out, count, start, step);
  } else {
    for (int32_t i = 0; i < count; ++i) out[i] = start;
  }
}

}  // namespace

void FillLinearSegmentDouble(const double* p, double* out, double start, double step,
                             int32_t count) {
  // The sum runs on the value: a start + b, then a step per element.
  if (count <= 0) return;
  const double first = Scalar::MulAdd(p[2], start, p[1]);
  const double delta = p[2] * step;
  int32_t i = 0;
  if (count >= 4 * D::kLanes) {
    D::V v = D::MulAdd(D::Set(delta), D::Iota(0), D::Set(first));
    const D::V advance = D::Set(static_cast<double>(D::kLanes) * delta);
    i = DoubleVectorPasses<4>(count, [&](int32_t j) {
      D::Store(out + j, v);
      v = D::Add(v, advance);
    });
  }
  double v = Scalar::MulAdd(static_cast<double>(i), delta, first);
  for (; i < count; ++i, v += delta) out[i] = v;
}

void MapLinearSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  if (count <= 0) return;
  YVectorKernels::ScaleOffsetDouble(out, in, count, p[2], p[1]);
}

void FillQuadraticSegmentDouble(const double* p, double* out, double start, double step,
                                int32_t count) {
  FillDoubleShape<Quadratic, 4>(p, out, start, step, count);
}

void MapQuadraticSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<Quadratic, 4>(p, out, in, count);
}

void FillBezierSegmentDouble(const double* p, double* out, double start, double step,
                             int32_t count) {
  FillDoubleShape<Bezier, 1>(p, out, start, step, count);
}

void MapBezierSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<Bezier, 1>(p, out, in, count);
}

void FillCubicSegmentDouble(const double* p, double* out, double start, double step,
                            int32_t count) {
  FillDoubleShape<Cubic, 4>(p, out, start, step, count);
}

void MapCubicSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<Cubic, 4>(p, out, in, count);
}

void FillQuarticSegmentDouble(const double* p, double* out, double start, double step,
                              int32_t count) {
  FillDoubleShape<Quartic, 2>(p, out, start, step, count);
}

void MapQuarticSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<Quartic, 2>(p, out, in, count);
}

void MapQuarticPairSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<QuarticPair, 1>(p, out, in, count);
}

void FillPowerSegmentDouble(const double* p, double* out, double start, double step,
                            int32_t count) {
  if (count <= 0) return;
  WriteDoublePositions(out, start, step, count);
  MapFourTwoOne<Power>(p, out, out, count);
}

void MapPowerSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapFourTwoOne<Power>(p, out, in, count);
}

void MapPowerPairSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = PowerPairAt(p, in[i]);
}

void FillStairsSegmentDouble(const double* p, double* out, double start, double step,
                             int32_t count) {
  if (count <= 0) return;
  WriteDoublePositions(out, start, step, count);
  MapFourTwoOne<Stairs>(p, out, out, count);
}

void MapStairsSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapFourTwoOne<Stairs>(p, out, in, count);
}

void FillPulsesSegmentDouble(const double* p, double* out, double start, double step,
                             int32_t count) {
  if (count <= 0) return;
  const Pulses<D> shape(p);
  const D::V offsets = D::Mul(D::Iota(0), D::Set(step));
  int32_t i = DoubleVectorPasses<1>(count, [&](int32_t j) {
    const double first = Scalar::MulAdd(static_cast<double>(j), step, start);
    D::Store(out + j, shape(D::Add(D::Set(first), offsets)));
  });
  const Pulses<One<double>> one(p);
  for (; i < count; ++i) out[i] = one(Scalar::MulAdd(static_cast<double>(i), step, start));
}

void MapPulsesSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<Pulses, 1>(p, out, in, count);
}

void FillSawSegmentDouble(const double* p, double* out, double start, double step,
                          int32_t count) {
  FillDoubleShape<Saw, 4>(p, out, start, step, count);
}

void MapSawSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<Saw, 4>(p, out, in, count);
}

void FillTrianglesSegmentDouble(const double* p, double* out, double start, double step,
                                int32_t count) {
  FillDoubleShape<Triangles, 4>(p, out, start, step, count);
}

void MapTrianglesSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapDoubleShape<Triangles, 4>(p, out, in, count);
}

void FillSinesSegmentDouble(const double* p, double* out, double start, double step,
                            int32_t count) {
  if (count <= 0) return;
  WriteDoublePositions(out, start, step, count);
  MapFourTwoOne<Sines>(p, out, out, count);
}

void MapSinesSegmentDouble(const double* p, double* out, const double* in, int32_t count) {
  MapFourTwoOne<Sines>(p, out, in, count);
}
