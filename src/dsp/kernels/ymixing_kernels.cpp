// Baseline (SSE2) builds of the mixing, mid/side and modulation-combine kernels.
//
// Every kernel reads the inputs of a sample (or of a group of four) before it writes that
// sample's outputs, so an output may be the very array of an input. The vector loop and the
// scalar tail evaluate the same expression in the same order, so a sample's value does not
// depend on where it falls in the block.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
namespace {

// Runs `vector` on groups of four from index i, two groups per step, then `scalar` on the rest.
template <typename Vector, typename Scalar>
inline void RunEight(int32_t n, Vector vector, Scalar scalar) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    vector(i);
    vector(i + 4);
  }
  for (; i < n; ++i) scalar(i);
}

// The same, one group of four per step (the kernels with two outputs).
template <typename Vector, typename Scalar>
inline void RunFour(int32_t n, Vector vector, Scalar scalar) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) vector(i);
  for (; i < n; ++i) scalar(i);
}

// Double to float with the processor's conversion (round to nearest, infinity beyond the
// float range), the same conversion the vector loop makes with _mm_cvtpd_ps.
inline float ToFloat(double value) { return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value))); }

// Four doubles held in two registers, rounded to one register of floats.
inline __m128 ToFloat4(__m128d low, __m128d high) {
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

inline __m128 Load(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, __m128 v) { _mm_storeu_ps(p, v); }

// The modulation kernels' move toward a target: (target - y) * d + y.
inline __m128 MoveToward(__m128 target, __m128 y, __m128 d) {
  return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(target, y), d), y);
}
inline float MoveToward(float target, float y, float d) { return (target - y) * d + y; }

// The larger and the smaller of s and y as the modulators compare them: s only when the
// comparison s > y (s < y) holds, so a tie or a NaN on either side keeps y. MAXPS and MINPS
// answer exactly that with s as the first operand.
inline float Larger(float s, float y) { return s > y ? s : y; }
inline float Smaller(float s, float y) { return s < y ? s : y; }

}  // namespace

// ---- a mono signal into a channel pair ----

int32_t CopyScaledToPair(float* out0, float* out1, const float* x, int32_t n, float g) {
  const __m128 g4 = _mm_set1_ps(g);
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 v = _mm_mul_ps(Load(x + i), g4);
        Store(out0 + i, v);
        Store(out1 + i, v);
      },
      [&](int32_t i) {
        const float v = x[i] * g;
        out0[i] = v;
        out1[i] = v;
      });
  return 0;
}

int32_t AddScaledToPair(float* y0, float* y1, const float* x, int32_t n, float g) {
  const __m128 g4 = _mm_set1_ps(g);
  RunFour(
      n,
      [&](int32_t i) {
        const __m128 v = _mm_mul_ps(Load(x + i), g4);
        const __m128 a = _mm_add_ps(Load(y0 + i), v);
        const __m128 b = _mm_add_ps(Load(y1 + i), v);
        Store(y0 + i, a);
        Store(y1 + i, b);
      },
      [&](int32_t i) {
        const float v = x[i] * g;
        const float a = y0[i] + v;
        const float b = y1[i] + v;
        y0[i] = a;
        y1[i] = b;
      });
  return 0;
}

int32_t CopyProductToPair(float* out0, float* out1, const float* x, const float* g, int32_t n) {
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 v = _mm_mul_ps(Load(g + i), Load(x + i));
        Store(out0 + i, v);
        Store(out1 + i, v);
      },
      [&](int32_t i) {
        const float v = g[i] * x[i];
        out0[i] = v;
        out1[i] = v;
      });
  return 0;
}

int32_t AddProductToPair(float* y0, float* y1, const float* x, const float* g, int32_t n) {
  RunFour(
      n,
      [&](int32_t i) {
        const __m128 v = _mm_mul_ps(Load(g + i), Load(x + i));
        const __m128 a = _mm_add_ps(Load(y0 + i), v);
        const __m128 b = _mm_add_ps(Load(y1 + i), v);
        Store(y0 + i, a);
        Store(y1 + i, b);
      },
      [&](int32_t i) {
        const float v = g[i] * x[i];
        const float a = y0[i] + v;
        const float b = y1[i] + v;
        y0[i] = a;
        y1[i] = b;
      });
  return 0;
}

// ---- mixes of two signals ----

int32_t MixTwo(float* out, const float* a, const float* b, int32_t n, float ga, float gb) {
  const __m128 ga4 = _mm_set1_ps(ga);
  const __m128 gb4 = _mm_set1_ps(gb);
  RunEight(
      n,
      [&](int32_t i) {
        Store(out + i, _mm_add_ps(_mm_mul_ps(Load(b + i), gb4), _mm_mul_ps(Load(a + i), ga4)));
      },
      [&](int32_t i) { out[i] = b[i] * gb + a[i] * ga; });
  return 0;
}

int32_t MixInto(float* y, const float* x, int32_t n, float gy, float gx) {
  const __m128 gy4 = _mm_set1_ps(gy);
  const __m128 gx4 = _mm_set1_ps(gx);
  RunEight(
      n,
      [&](int32_t i) {
        Store(y + i, _mm_add_ps(_mm_mul_ps(Load(x + i), gx4), _mm_mul_ps(Load(y + i), gy4)));
      },
      [&](int32_t i) { y[i] = x[i] * gx + y[i] * gy; });
  return 0;
}

int32_t MixTwoVarying(float* out, const float* a, const float* b, int32_t n, const float* ga,
                      const float* gb) {
  RunEight(
      n,
      [&](int32_t i) {
        Store(out + i, _mm_add_ps(_mm_mul_ps(Load(gb + i), Load(b + i)),
                                  _mm_mul_ps(Load(ga + i), Load(a + i))));
      },
      [&](int32_t i) { out[i] = gb[i] * b[i] + ga[i] * a[i]; });
  return 0;
}

int32_t MixIntoVarying(float* y, const float* x, int32_t n, const float* gy, const float* gx) {
  RunEight(
      n,
      [&](int32_t i) {
        Store(y + i, _mm_add_ps(_mm_mul_ps(Load(gx + i), Load(x + i)),
                                _mm_mul_ps(Load(gy + i), Load(y + i))));
      },
      [&](int32_t i) { y[i] = gx[i] * x[i] + gy[i] * y[i]; });
  return 0;
}

int32_t MixTwoRamp(float* out, const float* a, const float* b, int32_t n, double ga, double dga,
                   double gb, double dgb) {
  if (n <= 0) return 0;
  int32_t i = 0;
  if (n >= 4) {
    // Lane j starts at start + j * step; every step advances all four lanes by four steps.
    __m128d a01 = _mm_setr_pd(ga + 0.0 * dga, ga + 1.0 * dga);
    __m128d a23 = _mm_setr_pd(ga + 2.0 * dga, ga + 3.0 * dga);
    __m128d b01 = _mm_setr_pd(gb + 0.0 * dgb, gb + 1.0 * dgb);
    __m128d b23 = _mm_setr_pd(gb + 2.0 * dgb, gb + 3.0 * dgb);
    const __m128d aStep = _mm_set1_pd(4.0 * dga);
    const __m128d bStep = _mm_set1_pd(4.0 * dgb);
    for (; i + 4 <= n; i += 4) {
      const __m128 fa = ToFloat4(a01, a23);
      const __m128 fb = ToFloat4(b01, b23);
      Store(out + i, _mm_add_ps(_mm_mul_ps(fb, Load(b + i)), _mm_mul_ps(fa, Load(a + i))));
      a01 = _mm_add_pd(a01, aStep);
      a23 = _mm_add_pd(a23, aStep);
      b01 = _mm_add_pd(b01, bStep);
      b23 = _mm_add_pd(b23, bStep);
    }
  }
  // The tail starts afresh from its first index, so the lanes' accumulated drift stays there.
  double gainA = ga + static_cast<double>(i) * dga;
  double gainB = gb + static_cast<double>(i) * dgb;
  for (; i < n; ++i) {
    out[i] = ToFloat(gainB) * b[i] + ToFloat(gainA) * a[i];
    gainA += dga;
    gainB += dgb;
  }
  return 0;
}

int32_t CrossMix(float* out0, float* out1, const float* x0, const float* x1, int32_t n, double p,
                 double q) {
  const float pf = ToFloat(p);
  const float qf = ToFloat(q);
  const __m128 p4 = _mm_set1_ps(pf);
  const __m128 q4 = _mm_set1_ps(qf);
  RunFour(
      n,
      [&](int32_t i) {
        const __m128 u = Load(x0 + i);
        const __m128 v = Load(x1 + i);
        Store(out0 + i, _mm_add_ps(_mm_mul_ps(p4, u), _mm_mul_ps(q4, v)));
        Store(out1 + i, _mm_add_ps(_mm_mul_ps(q4, u), _mm_mul_ps(p4, v)));
      },
      [&](int32_t i) {
        const float u = x0[i];
        const float v = x1[i];
        out0[i] = pf * u + qf * v;
        out1[i] = qf * u + pf * v;
      });
  return 0;
}

int32_t Interpolate(float* out, const float* a, const float* b, int32_t n, const float* t) {
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 a4 = Load(a + i);
        Store(out + i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(Load(b + i), a4), Load(t + i)), a4));
      },
      [&](int32_t i) { out[i] = (b[i] - a[i]) * t[i] + a[i]; });
  return 0;
}

// ---- mid/side ----

int32_t EncodeMidSide(float* mid, float* side, const float* left, const float* right, int32_t n) {
  const __m128 half = _mm_set1_ps(0.5f);
  RunFour(
      n,
      [&](int32_t i) {
        const __m128 l = Load(left + i);
        const __m128 r = Load(right + i);
        Store(mid + i, _mm_mul_ps(_mm_add_ps(r, l), half));
        Store(side + i, _mm_mul_ps(_mm_sub_ps(l, r), half));
      },
      [&](int32_t i) {
        const float l = left[i];
        const float r = right[i];
        mid[i] = (r + l) * 0.5f;
        side[i] = (l - r) * 0.5f;
      });
  return 0;
}

int32_t DecodeMidSide(float* left, float* right, const float* mid, const float* side, int32_t n) {
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 m = Load(mid + i);
        const __m128 s = Load(side + i);
        Store(left + i, _mm_add_ps(s, m));
        Store(right + i, _mm_sub_ps(m, s));
      },
      [&](int32_t i) {
        const float m = mid[i];
        const float s = side[i];
        left[i] = s + m;
        right[i] = m - s;
      });
  return 0;
}

// ---- modulation combine ----

int32_t ModulateAddConstant(float* y, int32_t n, float v, float d) {
  const float product = v * d;
  const __m128 p4 = _mm_set1_ps(product);
  RunEight(
      n, [&](int32_t i) { Store(y + i, _mm_add_ps(Load(y + i), p4)); },
      [&](int32_t i) { y[i] = y[i] + product; });
  return 0;
}

int32_t ModulateSubtractConstant(float* y, int32_t n, float v, float d) {
  const float product = v * d;
  const __m128 p4 = _mm_set1_ps(product);
  RunEight(
      n, [&](int32_t i) { Store(y + i, _mm_sub_ps(Load(y + i), p4)); },
      [&](int32_t i) { y[i] = y[i] - product; });
  return 0;
}

int32_t ModulateMaxConstant(float* y, int32_t n, float v, float d) {
  const __m128 v4 = _mm_set1_ps(v);
  const __m128 d4 = _mm_set1_ps(d);
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 y4 = Load(y + i);
        Store(y + i, MoveToward(_mm_max_ps(v4, y4), y4, d4));
      },
      [&](int32_t i) { y[i] = MoveToward(Larger(v, y[i]), y[i], d); });
  return 0;
}

int32_t ModulateMinConstant(float* y, int32_t n, float v, float d) {
  const __m128 v4 = _mm_set1_ps(v);
  const __m128 d4 = _mm_set1_ps(d);
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 y4 = Load(y + i);
        Store(y + i, MoveToward(_mm_min_ps(v4, y4), y4, d4));
      },
      [&](int32_t i) { y[i] = MoveToward(Smaller(v, y[i]), y[i], d); });
  return 0;
}

int32_t ModulateMultiply(float* y, const float* s, int32_t n, float d) {
  const __m128 d4 = _mm_set1_ps(d);
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 y4 = Load(y + i);
        Store(y + i, MoveToward(_mm_mul_ps(Load(s + i), y4), y4, d4));
      },
      [&](int32_t i) { y[i] = MoveToward(s[i] * y[i], y[i], d); });
  return 0;
}

void ModulateAdd(float* y, const float* s, int32_t n, float d) {
  const __m128 d4 = _mm_set1_ps(d);
  RunEight(
      n, [&](int32_t i) { Store(y + i, _mm_add_ps(_mm_mul_ps(Load(s + i), d4), Load(y + i))); },
      [&](int32_t i) { y[i] = s[i] * d + y[i]; });
}

int32_t ModulateSubtract(float* y, const float* s, int32_t n, float d) {
  const __m128 d4 = _mm_set1_ps(d);
  RunEight(
      n, [&](int32_t i) { Store(y + i, _mm_sub_ps(Load(y + i), _mm_mul_ps(Load(s + i), d4))); },
      [&](int32_t i) { y[i] = y[i] - s[i] * d; });
  return 0;
}

int32_t ModulateMax(float* y, const float* s, int32_t n, float d) {
  const __m128 d4 = _mm_set1_ps(d);
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 y4 = Load(y + i);
        Store(y + i, MoveToward(_mm_max_ps(Load(s + i), y4), y4, d4));
      },
      [&](int32_t i) { y[i] = MoveToward(Larger(s[i], y[i]), y[i], d); });
  return 0;
}

int32_t ModulateMin(float* y, const float* s, int32_t n, float d) {
  const __m128 d4 = _mm_set1_ps(d);
  RunEight(
      n,
      [&](int32_t i) {
        const __m128 y4 = Load(y + i);
        Store(y + i, MoveToward(_mm_min_ps(Load(s + i), y4), y4, d4));
      },
      [&](int32_t i) { y[i] = MoveToward(Smaller(s[i], y[i]), y[i], d); });
  return 0;
}

}  // namespace ykernels::baseline
