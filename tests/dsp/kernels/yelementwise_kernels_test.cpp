// The element-wise kernels, called through the table, against float64 references computed by
// numpy, on unaligned arrays (one element past an allocation's start), odd lengths, in place,
// with NaN and infinities among the inputs.
//
// Tolerance: a reference value v with magnitude m (the sum of the absolute values of the
// terms of its formula, so that cancellation does not shrink the allowance) accepts
// |kernel - v| <= ulps * u * m, u being the unit roundoff of the kernel's precision (2^-24 for
// float, 2^-53 for double) and ulps stated per kernel (about one per rounding of the formula,
// which also leaves room for the fused multiply-adds of the wider builds). A magnitude of 0
// means exact; a NaN reference needs a NaN and an infinite one the same infinity.
#include "dsp/kernels/yelementwise_kernels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dsp/kernels/ykernels.h"
#include "noise.h"
#include "reference_script.h"
#include "temp_files.h"

namespace {

// Half the gap between 1 and the next float, so one rounding to nearest in float is off by at most
// this fraction of the value. Tolerances below are counts of these units times a reference
// magnitude.
constexpr double kFloatUnit = 5.9604644775390625e-08;   // 2^-24
constexpr double kDoubleUnit = 1.1102230246251565e-16;  // 2^-53
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lengths: scalar tails only, exact vector steps, vector steps with a tail, and a long block.
constexpr int32_t kLengths[] = {1, 3, 5, 7, 8, 17, 1003};

// A value given as float, for the single-precision scalar arguments.
double F(double v) { return static_cast<float>(v); }

// The size of T alone picks the unit, so an element type other than float or double would silently
// get one of these two tolerances.
template <typename T>
constexpr double Unit() {
  return sizeof(T) == sizeof(float) ? kFloatUnit : kDoubleUnit;
}

// ---- the numpy batch ----

// One reference computation: the formula (the kernel's name; a trailing "Double" is ignored),
// the count, the scalar arguments and the input arrays.
struct RefCase {
  // Written first on the case's line in cases.txt, so it must hold no spaces.
  std::string op;
  int32_t n = 0;
  std::vector<double> scalars;
  // An array need not have n elements: the pair kernels bring 2n values and the strided gathers
  // bring just the span they address. The writer therefore records the length of each array beside
  // n.
  std::vector<std::vector<double>> arrays;
};

// The numpy side of one case. value and magnitude run in parallel, one entry per output element,
// while result and resultMagnitude stand for what the kernel returns.
struct RefResult {
  std::vector<double> value;
  std::vector<double> magnitude;
  double result = 0;
  double resultMagnitude = 0;
};

// Runs the whole batch through one python process.
std::vector<RefResult> Reference(const std::vector<RefCase>& cases) {
  const testutil::TempFolder temp;
  if (temp.Path().empty()) {
    // ADD_FAILURE is used because an ASSERT macro returns without a value and can't stand in a
    // function that returns one. The empty list then fails the callers' ASSERT_EQ on the sizes,
    // which ends the test before any index is used.
    ADD_FAILURE() << "no temporary folder";
    return {};
  }
  const std::string& folder = temp.Path();
  {
    // The inner scope closes both streams, and so flushes them, before the script is started on
    // the files.
    std::ofstream text(folder + "/cases.txt");
    std::ofstream blob(folder + "/arrays.bin", std::ios::binary);
    // Room for the longest number: a blank, a sign, 17 digits, a point and an exponent such as
    // e-308 take 25 characters, and the terminator one more.
    char number[40];
    for (const RefCase& c : cases) {
      text << c.op << ' ' << c.n << ' ' << c.scalars.size();
      for (const double s : c.scalars) {
        // 17 significant digits bring a double back exactly, so the script computes with the very
        // scalars that the kernel gets.
        std::snprintf(number, sizeof(number), " %.17g", s);
        text << number;
      }
      // Only the lengths go into the text; the values follow one another in arrays.bin with
      // nothing between them. A reader finds an array by adding up the lengths before it, so both
      // files must be written in the same order. Negate with n 3 gives the line "Negate 3 0 3": no
      // scalars and one array of three values.
      for (const std::vector<double>& a : c.arrays) {
        text << ' ' << a.size();
        blob.write(reinterpret_cast<const char*>(a.data()),
                   static_cast<std::streamsize>(a.size() * sizeof(double)));
      }
      text << '\n';
    }
  }
  testutil::RunReference("elementwise_kernels.py", {folder});
  // Everything comes back as one run of doubles, counts included. A trailing fragment shorter than
  // a double fails the read and is dropped.
  std::vector<double> flat;
  {
    std::ifstream in(folder + "/out.bin", std::ios::binary);
    double v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof(v))) flat.push_back(v);
  }
  std::vector<RefResult> results;
  size_t at = 0;
  // A record is the count, the result and its magnitude, then count values and count magnitudes,
  // which makes 3 + 2 * count doubles. With a count of 5 the next record starts 13 further on. The
  // first test makes sure the three leading numbers are there before they are read.
  for (size_t k = 0; k < cases.size() && at + 3 <= flat.size(); ++k) {
    const size_t count = static_cast<size_t>(flat[at]);
    RefResult r;
    r.result = flat[at + 1];
    r.resultMagnitude = flat[at + 2];
    at += 3;
    // A record cut short ends the parsing, and what was read of it is discarded, so the list stays
    // shorter than cases and the check below reports it.
    if (at + 2 * count > flat.size()) break;
    r.value.assign(flat.begin() + static_cast<ptrdiff_t>(at),
                   flat.begin() + static_cast<ptrdiff_t>(at + count));
    r.magnitude.assign(flat.begin() + static_cast<ptrdiff_t>(at + count),
                       flat.begin() + static_cast<ptrdiff_t>(at + 2 * count));
    at += 2 * count;
    results.push_back(std::move(r));
  }
  // This records the failure but still returns the short list, so a caller has to compare the
  // sizes itself before it pairs results with cases.
  EXPECT_EQ(results.size(), cases.size()) << "short numpy output";
  return results;
}

// NaN and infinity are sorted out first because the subtraction can't judge them: infinity minus
// infinity is NaN, and a comparison with NaN is false. For the same reason a NaN from the kernel
// fails against a finite reference. With allowed at 0 the values must be equal, though -0 still
// passes for +0.
bool Matches(double got, double expected, double allowed) {
  if (std::isnan(expected)) return std::isnan(got);
  if (std::isinf(expected)) return got == expected;
  return std::fabs(got - expected) <= allowed;
}

// Every value within tolerance (see the top of the file); reports the first few misses.
void ExpectMatches(const std::vector<double>& got, const RefResult& ref, double perMagnitude) {
  // The sizes must agree before the loop indexes ref by got's positions. ASSERT leaves this helper
  // only, so the calling test goes on with its next check.
  ASSERT_EQ(got.size(), ref.value.size());
  int misses = 0;
  // Stopping at five misses keeps a kernel that is wrong everywhere from printing a line for each
  // of 1003 elements.
  for (size_t i = 0; i < got.size() && misses < 5; ++i) {
    const double allowed = perMagnitude * ref.magnitude[i];
    if (!Matches(got[i], ref.value[i], allowed)) {
      ++misses;
      ADD_FAILURE() << "element " << i << ": " << got[i] << " where numpy gives " << ref.value[i]
                    << " (allowed " << allowed << ")";
    }
  }
}

// The kernel's result: a double result (the ramps' next value) within a few double
// roundings of its magnitude, the counts and flags exactly.
void ExpectResult(double got, const RefResult& ref) {
  // A result magnitude of 0 brings the allowance to 0, which is how one formula covers both the
  // rounded ramp values and the exact counts.
  EXPECT_TRUE(Matches(got, ref.result, 16 * kDoubleUnit * ref.resultMagnitude))
      << "result " << got << " where numpy gives " << ref.result;
}

// ---- inputs and buffers ----

// Deterministic values in -2..2, exact in float.
std::vector<double> Noise(size_t count, uint32_t seed) {
  return testutil::Noise<double>(count, seed, 2.0);
}

// Noise with the kernel's own interesting values at the front and NaN, infinities and
// signed zeros in the vector part and in the scalar tail.
std::vector<double> Inputs(size_t count, int index, uint32_t seed,
                           const std::vector<double>& extras) {
  // The two multipliers keep the noise of neighbouring seeds and of the arrays within one case
  // apart. The arithmetic is unsigned, so overflow simply wraps.
  std::vector<double> v = Noise(count, seed * 7919u + static_cast<uint32_t>(index) * 104729u);
  // Only the first array receives the extras, cut off at count. The special values below are
  // written afterwards and win: with a count of 7 the fourth extra survives, with 17 a NaN
  // replaces it. Keep this in mind when the order of a kernel's extras is changed.
  if (index == 0) {
    for (size_t i = 0; i < extras.size() && i < count; ++i) v[i] = extras[i];
  }
  // Drops a position past the end, so a special value can't write outside the array.
  const auto put = [&](size_t at, double value) {
    if (at < count) v[at] = value;
  };
  // The two branches use different places so that special values also meet ordinary ones. At a
  // count of 17 the first array has NaN at 3 and 16, the others at 5. Some places do coincide: at
  // 13 a zero meets infinity and at 15 infinity meets -0, products that give NaN. With a count of
  // 1 neither branch writes anything.
  if (index == 0) {
    if (count >= 17) {
      put(3, kNaN);
      put(8, kInf);
      put(11, -kInf);
      put(12, -0.0);
      put(13, 0.0);
    }
    if (count >= 3) {
      put(count - 1, kNaN);
      put(count - 2, kInf);
      put(count - 3, -0.0);
    }
  } else {
    if (count >= 17) {
      put(5, kNaN);
      put(9, -kInf);
      put(15, -0.0);
    }
    if (count >= 4) put(count - 4, kInf);
  }
  return v;
}

// Values one element past the allocation's start, so no vector load is aligned. An output
// buffer has a guard element on either side; an input ends exactly where its allocation
// does, so that the address sanitizer sees a read past the end.
template <typename T>
class Buffer {
 public:
  // Exact in float as well as in double, and outside the -2..2 range of the noise, so a stray
  // write of ordinary data shows as a changed guard.
  static constexpr T kGuard = static_cast<T>(-1234.5);

  // The storage is filled with guards first and the values are then laid over it from index 1.
  // What remains is the guard in front and, for an output, the one behind. Values are narrowed to
  // T here, so an input that T can't hold would differ from what numpy was given.
  Buffer(const std::vector<double>& values, bool output)
      : storage_(values.size() + (output ? 2 : 1), kGuard), size_(values.size()) {
    for (size_t i = 0; i < size_; ++i) storage_[i + 1] = static_cast<T>(values[i]);
  }
  // The 777 filling lies far from what the kernels should produce, so an element the kernel skips
  // turns up as a miss.
  static Buffer Output(size_t size) { return Buffer(std::vector<double>(size, 777.0), true); }

  T* data() { return storage_.data() + 1; }
  // Returns doubles so that float and double buffers share one set of checks; widening a float is
  // exact. The guards are left out. The default count means up to the end and is tested for on its
  // own, since adding first to SIZE_MAX could wrap round.
  std::vector<double> Values(size_t first = 0, size_t count = SIZE_MAX) const {
    const size_t end = count == SIZE_MAX ? size_ : first + count;
    return std::vector<double>(storage_.begin() + static_cast<ptrdiff_t>(first + 1),
                               storage_.begin() + static_cast<ptrdiff_t>(end + 1));
  }
  // An input buffer has size_ + 1 elements and no guard behind. Its last element is data, so the
  // back is compared only when the extra element exists.
  bool GuardsIntact() const {
    return storage_.front() == kGuard &&
           (storage_.size() == size_ + 1 || storage_.back() == kGuard);
  }

 private:
  std::vector<T> storage_;
  size_t size_;
};

// Exactly equal values, NaN matching NaN.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The == test covers infinities but takes -0 and +0 as equal, so a flipped zero sign would not
    // be noticed here.
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  }
  return true;
}

// ---- the element-wise table ----

// How the output relates to the inputs: Writes kernels write out from the inputs; Updates
// kernels read and write their first array (y, or x of Negate).
enum class Form { Writes, Updates };
// In place: none; the output is the first array it can share (input 0 of a Writes kernel,
// x beside y of an Updates kernel); or every array is the output.
enum class Alias { None, First, All };

// One row of a table that CheckKernels works through. The row describes the arrays to build, the
// places they may share and the tolerance, and run adapts the kernel's own signature to a common
// one.
template <typename T>
struct Kernel {
  // Also goes to the numpy script as the formula to compute, so two rows may share a name when
  // only their scalars differ.
  const char* name;
  Form form;
  int inputs;  // arrays of n * width values, y counted for Updates kernels
  int width;   // values per element: 2 for the pair kernels
  std::vector<double> scalars;
  double ulps;
  // For an Updates kernel in[0] is the same pointer as out, which is why those lambdas take their
  // sources from in[1] on. What the kernel returns is widened to double for ExpectResult.
  std::function<double(T* out, T* const* in, int32_t n, const std::vector<double>& s)> run;
  // For a float kernel these must be exact in float, by themselves or through F. Otherwise numpy
  // would work on another number than the kernel, and the unchanged-input check, which compares
  // with the doubles, would fail.
  std::vector<double> extras = {};
};

// Works in two passes: the first builds every case and hands them to numpy in one batch, so that
// python starts once; the second runs the kernels and compares. Entry r of runs, cases and refs
// belongs to the same call, so the lists must grow together.
template <typename T>
void CheckKernels(const std::vector<Kernel<T>>& kernels) {
  struct Run {
    // Points into the caller's table, which outlives this function's use of it.
    const Kernel<T>* kernel;
    int32_t n;
    Alias alias;
  };
  std::vector<Run> runs;
  std::vector<RefCase> cases;
  uint32_t seed = 1;
  for (const Kernel<T>& k : kernels) {
    // The number of arrays decides which forms of sharing are distinct. MultiplyScaledAdd, with y
    // and two sources, is run in all three; MultiplyAdd, with y and one source, in None and First;
    // Negate in None alone, as it works in place anyway. FillRamp has no input to share and also
    // runs once per length.
    const int shareable = k.form == Form::Writes ? 1 : 2;  // arrays needed for First
    for (const int32_t n : kLengths) {
      for (const Alias alias : {Alias::None, Alias::First, Alias::All}) {
        if (alias == Alias::First && k.inputs < shareable) continue;
        if (alias == Alias::All && k.inputs <= shareable) continue;  // the same as First
        const size_t count = static_cast<size_t>(n) * static_cast<size_t>(k.width);
        RefCase c{k.name, n, k.scalars, {}};
        for (int j = 0; j < k.inputs; ++j) c.arrays.push_back(Inputs(count, j, seed, k.extras));
        // Arrays that will share memory must hold the same numbers in the reference too. For All
        // each one becomes a copy of the first, and for an Updates kernel under First x becomes a
        // copy of y. A Writes kernel under First needs no change: its output overwrites input 0
        // and has no values of its own.
        if (alias == Alias::All) {
          for (auto& a : c.arrays) a = c.arrays[0];
        } else if (alias == Alias::First && k.form == Form::Updates) {
          c.arrays[1] = c.arrays[0];
        }
        ++seed;
        runs.push_back({&k, n, alias});
        cases.push_back(std::move(c));
      }
    }
  }
  const std::vector<RefResult> refs = Reference(cases);
  ASSERT_EQ(refs.size(), cases.size());

  for (size_t r = 0; r < runs.size(); ++r) {
    const Kernel<T>& k = *runs[r].kernel;
    const int32_t n = runs[r].n;
    const Alias alias = runs[r].alias;
    const std::vector<std::vector<double>>& arrays = cases[r].arrays;
    SCOPED_TRACE(testing::Message() << k.name << " n " << n << " in place "
                                    << (alias == Alias::None    ? "no"
                                        : alias == Alias::First ? "first"
                                                                : "all"));
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(k.width);
    // The output buffer must begin with array 0 whenever the kernel is to read it from there;
    // otherwise it begins with the 777 filling.
    const bool outFromInput = k.form == Form::Updates || alias != Alias::None;
    Buffer<T> out = outFromInput ? Buffer<T>(arrays[0], true) : Buffer<T>::Output(count);
    std::vector<Buffer<T>> separate;
    // Reserving up front keeps the buffers in place while further ones are added, as in collects
    // pointers into them.
    separate.reserve(arrays.size());
    std::vector<T*> in;
    for (size_t j = 0; j < arrays.size(); ++j) {
      // True for the arrays that live in the output buffer: y of an Updates kernel in any case,
      // every array under All, and under First input 0 of a Writes kernel or x of an Updates one.
      // The pointer handed over is then out's own, so the memory is really shared.
      const bool shared = (k.form == Form::Updates && j == 0) || alias == Alias::All ||
                          (alias == Alias::First && j == (k.form == Form::Writes ? 0u : 1u));
      if (shared) {
        in.push_back(out.data());
      } else {
        separate.emplace_back(arrays[j], false);
        in.push_back(separate.back().data());
      }
    }
    const double result = k.run(out.data(), in.data(), n, k.scalars);
    ExpectMatches(out.Values(), refs[r], k.ulps * Unit<T>());
    ExpectResult(result, refs[r]);
    EXPECT_TRUE(out.GuardsIntact()) << "wrote outside the output";
    // j counts all the arrays but s only those with a buffer of their own, so s moves on just when
    // an array is not shared. Shared ones are skipped because the kernel was meant to overwrite
    // them.
    for (size_t j = 0, s = 0; j < arrays.size(); ++j) {
      if (in[j] == out.data()) continue;
      EXPECT_TRUE(SameValues(separate[s++].Values(), arrays[j])) << "changed input " << j;
    }
  }
}

// Besides the noise, the rows aim at places where rounding changes character. FractionalPart's
// extras lie around 2^23 = 8388608, from where on a float has no fractional bits: 8388607.5 still
// has a half to return, 1e9 has none.
TEST(ElementwiseKernelsTest, FloatKernelsMatchNumpy) {
  namespace K = YVectorKernels;
  using In = float* const*;
  using S = const std::vector<double>&;
  // Scalars that float can't hold exactly pass through F in the table, so narrowing them again
  // here changes nothing and numpy sees the kernel's number. The ramps take start and step as
  // doubles and therefore skip both.
  const auto f = [](double v) { return static_cast<float>(v); };
  const std::vector<Kernel<float>> kernels = {
      {"Negate",
       Form::Updates,
       1,
       1,
       {},
       0,
       [](float* out, In, int32_t n, S) { return double(K::Negate(out, n)); }},
      {"FillRamp",
       Form::Writes,
       0,
       1,
       {1.0, 0.5},
       2,
       [](float* out, In, int32_t n, S s) { return K::FillRamp(out, n, s[0], s[1]); }},
      {"FillRamp",
       Form::Writes,
       0,
       1,
       {0.9, -1.7e-3},
       2,  // through zero near element 529
       [](float* out, In, int32_t n, S s) { return K::FillRamp(out, n, s[0], s[1]); }},
      {"FillRamp",
       Form::Writes,
       0,
       1,
       {4096.1, 1e-4},
       2,  // steps below a float's spacing
       [](float* out, In, int32_t n, S s) { return K::FillRamp(out, n, s[0], s[1]); }},
      {"FractionalPart",
       Form::Writes,
       1,
       1,
       {},
       2,
       [](float* out, In in, int32_t n, S) { return double(K::FractionalPart(out, in[0], n)); },
       {-1.25, 3.0, -0.25, 1e9, -8388609.0, 8388607.5, -8388607.5, F(-1e-10), -0.5,
        0.99999994039535522, -16777215.0, 2.5, -3.0}},
      {"SubtractFromConstant",
       Form::Writes,
       1,
       1,
       {1.0},
       2,
       [=](float* out, In in, int32_t n, S s) {
         return double(K::SubtractFromConstant(out, in[0], n, f(s[0])));
       }},
      {"Clamp",
       Form::Writes,
       1,
       1,
       {F(-0.5), F(0.75)},
       0,
       [=](float* out, In in, int32_t n, S s) {
         return double(K::Clamp(out, in[0], n, f(s[0]), f(s[1])));
       },
       {-0.5, 0.75, -0.0, 2.0, -2.0, F(0.7500001), F(-0.5000001)}},
      {"Clamp",
       Form::Writes,
       1,
       1,
       {1.0, 0.0},
       0,  // lo above hi: every output is lo
       [=](float* out, In in, int32_t n, S s) {
         return double(K::Clamp(out, in[0], n, f(s[0]), f(s[1])));
       }},
      {"MultiplyRamp",
       Form::Writes,
       1,
       1,
       {0.9, -1.7e-3},
       3,
       [](float* out, In in, int32_t n, S s) {
         // The return value is the ramp's next gain, which ExpectResult holds to a few double
         // roundings, while the output has float tolerance.
         return K::MultiplyRamp(out, in[0], n, s[0], s[1]);
       }},
      {"MultiplyAdd",
       Form::Updates,
       2,
       1,
       {F(-0.7)},
       3,
       [=](float* y, In in, int32_t n, S s) {
         K::MultiplyAdd(y, in[1], n, f(s[0]));
         // No return value is taken from MultiplyAdd, so 0 is put in its place to meet the common
         // signature.
         return 0.0;
       }},
      {"MultiplyRampAdd",
       Form::Updates,
       2,
       1,
       {-0.25, 1.3e-3},
       4,
       [](float* y, In in, int32_t n, S s) {
         // Unlike MultiplyRamp, the return value is no ramp value to continue from: for a count of
         // 0 this kernel is expected to give 0 whatever its start, and MultiplyRamp its start.
         return double(K::MultiplyRampAdd(y, in[1], n, s[0], s[1]));
       }},
      {"OffsetScale",
       Form::Writes,
       1,
       1,
       {F(0.3), F(-1.5)},
       3,
       [=](float* out, In in, int32_t n, S s) {
         return double(K::OffsetScale(out, in[0], n, f(s[0]), f(s[1])));
       }},
      {"OffsetScaleClamp",
       Form::Writes,
       1,
       1,
       {F(0.25), F(-1.5), -1.0, 0.5},
       3,
       [=](float* out, In in, int32_t n, S s) {
         // The offset is added before the scaling, and the limits act last. With these scalars an
         // input of 2 gives 2.25 * -1.5 = -3.375, held to -1.
         return double(K::OffsetScaleClamp(out, in[0], n, f(s[0]), f(s[1]), f(s[2]), f(s[3])));
       }},
      {"ScaleOffset",
       Form::Writes,
       1,
       1,
       {F(1.7), F(-0.6)},
       3,
       [=](float* out, In in, int32_t n, S s) {
         return double(K::ScaleOffset(out, in[0], n, f(s[0]), f(s[1])));
       }},
      {"MultiplyScaled",
       Form::Writes,
       2,
       1,
       {F(0.45)},
       3,
       [=](float* out, In in, int32_t n, S s) {
         return double(K::MultiplyScaled(out, in[0], in[1], n, f(s[0])));
       }},
      {"MultiplyScaledAdd",
       Form::Updates,
       3,
       1,
       {F(-1.3)},
       4,
       [=](float* y, In in, int32_t n, S s) {
         return double(K::MultiplyScaledAdd(y, in[1], in[2], n, f(s[0])));
       }},
      {"MultiplyConjugate",
       Form::Writes,
       2,
       2,
       {},
       3,
       [](float* out, In in, int32_t n, S) {
         // n counts complex pairs and the width of 2 makes each array 2n floats, so a length of 17
         // stands for 34 values in memory.
         return double(K::MultiplyConjugate(out, in[0], in[1], n));
       }},
      {"PowerFour",
       Form::Writes,
       1,
       1,
       {},
       4,
       [](float* out, In in, int32_t n, S) { return double(K::PowerFour(out, in[0], n)); }},
      {"Add",
       Form::Updates,
       2,
       1,
       {},
       2,
       [](float* y, In in, int32_t n, S) { return double(K::Add(y, in[1], n)); }},
      {"MultiplyGeometric",
       Form::Writes,
       1,
       1,
       {0.9993},
       2,
       [](float* out, In in, int32_t n, S s) {
         return double(K::MultiplyGeometric(out, in[0], n, s[0]));
       }},
  };
  CheckKernels(kernels);
}

// The same procedure as for the float kernels, with the double unit roundoff. The scalars need no
// F because the kernels take them as doubles.
TEST(ElementwiseKernelsTest, DoubleKernelsMatchNumpy) {
  namespace K = YVectorKernels;
  using In = double* const*;
  using S = const std::vector<double>&;
  const std::vector<Kernel<double>> kernels = {
      {"NegateDouble",
       Form::Updates,
       1,
       1,
       {},
       0,
       [](double* out, In, int32_t n, S) { return double(K::NegateDouble(out, n)); }},
      // The vector accumulators add one rounding per step of four, so over 1003 elements
      // the ramp may drift by a few hundred roundings of its magnitude.
      {"FillRampDouble",
       Form::Writes,
       0,
       1,
       {0.9, -1.7e-3},
       1024,
       [](double* out, In, int32_t n, S s) { return K::FillRampDouble(out, n, s[0], s[1]); }},
      {"ClampDouble",
       Form::Writes,
       1,
       1,
       {-0.5, 0.75},
       0,
       [](double* out, In in, int32_t n, S s) {
         // The last two extras are the doubles next to the limits on their outer sides, so a
         // comparison that is off by a single step, or made in float, shows up as a miss.
         return double(K::ClampDouble(out, in[0], n, s[0], s[1]));
       },
       {-0.5, 0.75, -0.0, 2.0, -2.0, 0.75000000000000011, -0.50000000000000011}},
      {"ClampDouble",
       Form::Writes,
       1,
       1,
       {1.0, 0.0},
       0,
       [](double* out, In in, int32_t n, S s) {
         return double(K::ClampDouble(out, in[0], n, s[0], s[1]));
       }},
      {"OffsetScaleDouble",
       Form::Writes,
       1,
       1,
       {0.3, -1.5},
       3,
       [](double* out, In in, int32_t n, S s) {
         return double(K::OffsetScaleDouble(out, in[0], n, s[0], s[1]));
       }},
      {"ScaleOffsetDouble",
       Form::Writes,
       1,
       1,
       {1.7, -0.6},
       3,
       [](double* out, In in, int32_t n, S s) {
         return double(K::ScaleOffsetDouble(out, in[0], n, s[0], s[1]));
       }},
      {"Normalize2D",
       Form::Writes,
       1,
       2,
       {},
       6,
       [](double* out, In in, int32_t n, S) { return double(K::Normalize2D(out, in[0], n)); },
       {3.0, 4.0, 0.0, 0.0, 1e-6, -1e-6, -0.0, 2.0}},
      {"Perpendicular2D",
       Form::Writes,
       1,
       2,
       {},
       0,
       [](double* out, In in, int32_t n, S) { return double(K::Perpendicular2D(out, in[0], n)); }},
      {"CubeDouble",
       Form::Writes,
       1,
       1,
       {},
       5,
       [](double* out, In in, int32_t n, S) { return double(K::CubeDouble(out, in[0], n)); }},
      {"PowerFourDouble",
       Form::Writes,
       1,
       1,
       {},
       6,
       [](double* out, In in, int32_t n, S) { return double(K::PowerFourDouble(out, in[0], n)); }},
  };
  CheckKernels(kernels);
}

// ---- gathers, deinterleaving and swaps ----

TEST(ElementwiseKernelsTest, DataMovementMatchesNumpy) {
  // These kernels don't fit the common table, so each run is a closure that builds its own
  // buffers, calls the kernel and returns the output to compare. The closures run after the loops
  // that create them have ended, so they capture inputs and counts by value.
  struct Run {
    std::string what;
    std::function<std::vector<double>(std::vector<Buffer<float>>&, std::vector<Buffer<double>>&)>
        run;
  };
  std::vector<Run> runs;
  std::vector<RefCase> cases;
  uint32_t seed = 500;

  // Every dedicated stride, a few others, zero and negative ones; the input holds exactly
  // the addressed elements, so an over-read reaches past the allocation.
  const int32_t strides[] = {1, 2, 3, 4, 5, 7, 8, 16, 32, 64, 128, 256, 0, -1, -3, -4};
  for (const int32_t stride : strides) {
    const int32_t magnitude = stride < 0 ? -stride : stride;
    for (const int32_t n : kLengths) {
      // With 1003 elements a stride of 256 would need 1002 * 256 + 1 = 256513 input values, so the
      // large strides run at the short lengths only.
      if (n > 100 && magnitude > 16) continue;  // keeps the input small
      // The distance from the first to the last element read, counting both. For n 5 and stride 3
      // the span is 13. With stride -3 it is the same, but base is 12 and the kernel reads 12, 9,
      // 6, 3, 0. Stride 0 leaves one element, read n times.
      const size_t span = static_cast<size_t>(n - 1) * static_cast<size_t>(magnitude) + 1;
      const int32_t base = stride < 0 ? (n - 1) * magnitude : 0;
      const std::vector<double> input = Inputs(span, 0, seed++, {});
      const std::vector<double> y = Inputs(static_cast<size_t>(n), 1, seed++, {});
      const std::string what = " stride " + std::to_string(stride) + " n " + std::to_string(n);
      // The script gets the base too, since for a negative stride the first element read is the
      // last of the array.
      const std::vector<double> scalars = {double(stride), double(base)};

      cases.push_back({"GatherStrided", n, scalars, {input}});
      runs.push_back({"GatherStrided" + what, [=](auto& floats, auto&) {
                        floats.emplace_back(input, false);
                        Buffer<float> out = Buffer<float>::Output(static_cast<size_t>(n));
                        EXPECT_EQ(YVectorKernels::GatherStrided(
                                      out.data(), floats.back().data() + base, n, stride),
                                  0);
                        EXPECT_TRUE(out.GuardsIntact());
                        return out.Values();
                      }});
      // y comes before the input because it is the array being updated, the order the Updates
      // kernels use as well.
      cases.push_back({"GatherStridedAdd", n, scalars, {y, input}});
      runs.push_back({"GatherStridedAdd" + what, [=](auto& floats, auto&) {
                        floats.emplace_back(input, false);
                        Buffer<float> out(y, true);
                        EXPECT_EQ(YVectorKernels::GatherStridedAdd(
                                      out.data(), floats.back().data() + base, n, stride),
                                  0);
                        EXPECT_TRUE(out.GuardsIntact());
                        return out.Values();
                      }});
      // With a positive stride, output i is written at or before the place input i is read from, i
      // * stride, so an element is not overwritten before its turn in a front-to-back pass.
      if (stride >= 1 && stride <= 4) {
        // Decimation in place: out is the input's own start.
        cases.push_back({"GatherStrided", n, scalars, {input}});
        runs.push_back({"GatherStrided in place" + what, [=](auto& floats, auto&) {
                          floats.emplace_back(input, false);
                          EXPECT_EQ(YVectorKernels::GatherStrided(floats.back().data(),
                                                                  floats.back().data(), n, stride),
                                    0);
                          // Just the first n elements are output; what follows is left over from
                          // the input.
                          return floats.back().Values(0, static_cast<size_t>(n));
                        }});
      }
    }
  }

  // n counts single floats and not pairs, so an odd n leaves the last one without a partner and it
  // must not be copied: 5 floats give two outputs of 2.
  for (const int32_t n : {2, 3, 5, 8, 9, 16, 17, 1003, 2006}) {
    const std::vector<double> input = Inputs(static_cast<size_t>(n), 0, seed++, {});
    const size_t pairs = static_cast<size_t>(n / 2);
    for (const bool inPlace : {false, true}) {
      cases.push_back({"DeinterleavePair", n, {}, {input}});
      runs.push_back({"DeinterleavePair n " + std::to_string(n) + (inPlace ? " in place" : ""),
                      [=](auto& floats, auto&) {
                        floats.emplace_back(input, false);
                        Buffer<float>& in = floats.back();
                        Buffer<float> out0 = Buffer<float>::Output(pairs);
                        Buffer<float> out1 = Buffer<float>::Output(pairs);
                        // Only the first output can lie on the input's start; the second has its
                        // own buffer in both variants. In place, out0 is unused and its guards
                        // hold trivially.
                        float* const first = inPlace ? in.data() : out0.data();
                        EXPECT_EQ(
                            YVectorKernels::DeinterleavePair(first, out1.data(), in.data(), n), 0);
                        EXPECT_TRUE(out0.GuardsIntact() && out1.GuardsIntact());
                        std::vector<double> v = inPlace ? in.Values(0, pairs) : out0.Values();
                        const std::vector<double> second = out1.Values();
                        // The reference is one array, so both outputs are joined: the even
                        // positions first, then the odd ones.
                        v.insert(v.end(), second.begin(), second.end());
                        return v;
                      }});
    }
  }

  for (const int32_t n : kLengths) {
    const std::vector<double> a = Inputs(static_cast<size_t>(n), 0, seed++, {});
    const std::vector<double> b = Inputs(static_cast<size_t>(n), 1, seed++, {});
    for (const bool wide : {false, true}) {
      cases.push_back({wide ? "SwapDouble" : "Swap", n, {}, {a, b}});
      runs.push_back({std::string(wide ? "SwapDouble" : "Swap") + " n " + std::to_string(n),
                      [=](auto& floats, auto& doubles) {
                        // Generic over the buffer type, so the float and the double swap share the
                        // same checks. Both arrays are read and written, hence both get guards on
                        // either side.
                        const auto both = [&](auto& list, auto swap) {
                          list.emplace_back(a, true);
                          list.emplace_back(b, true);
                          // References are taken only after both buffers have been added, so
                          // adding the second can't leave the first reference dangling.
                          auto& x = list[list.size() - 2];
                          auto& y = list[list.size() - 1];
                          EXPECT_EQ(swap(x.data(), y.data(), n), 0);
                          EXPECT_TRUE(x.GuardsIntact() && y.GuardsIntact());
                          // x is followed by y, which after the swap means b's values and then
                          // a's.
                          std::vector<double> v = x.Values();
                          const std::vector<double> w = y.Values();
                          v.insert(v.end(), w.begin(), w.end());
                          return v;
                        };
                        return wide ? both(doubles, YVectorKernels::SwapDouble)
                                    : both(floats, YVectorKernels::Swap);
                      }});
    }
  }

  const std::vector<RefResult> refs = Reference(cases);
  ASSERT_EQ(refs.size(), cases.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE(runs[r].what);
    // Each run starts with empty lists. The reserved room covers the at most two buffers a run
    // adds, so references to them stay valid.
    std::vector<Buffer<float>> floats;
    std::vector<Buffer<double>> doubles;
    floats.reserve(4);
    doubles.reserve(4);
    // Exact but for the additions of GatherStridedAdd (one float rounding).
    ExpectMatches(runs[r].run(floats, doubles), refs[r], 2 * kFloatUnit);
  }
}

// ---- sums of squares ----

TEST(ElementwiseKernelsTest, SumsOfSquaresMatchNumpy) {
  struct Run {
    int32_t channels, n;
    bool scaled;
    float g;
    int out;  // -1 a separate array, else the channel it shares
  };
  std::vector<Run> runs;
  std::vector<RefCase> cases;
  uint32_t seed = 900;
  for (const int32_t c : {1, 2, 3, 4, 5}) {
    for (const int32_t n : kLengths) {
      // The pair tells whether the scaled kernel is called; in the unscaled entry the 1.0f is a
      // filler that reaches neither the kernel nor numpy.
      std::vector<std::pair<bool, float>> gains = {{false, 1.0f}, {true, 0.5f}};
      if (n == 1003) {
        // The gains the detectors use, and the exact 1 and 0 of the third rule.
        gains.insert(gains.end(),
                     {{true, 1.0f / static_cast<float>(c)}, {true, 1.0f}, {true, 0.0f}});
      }
      for (const auto& [scaled, g] : gains) {
        for (const int out : {-1, 0, c - 1}) {
          if (out == c - 1 && c == 1) continue;
          RefCase rc{scaled ? "SumOfSquaresScaled" : "SumOfSquares", n, {}, {}};
          // The gain is widened from float, which is exact, so numpy uses the rounded 1/3 that the
          // kernel gets and not a closer one.
          if (scaled) rc.scalars.push_back(g);
          for (int32_t k = 0; k < c; ++k) {
            // The first channel takes the special values of index 0 and the others those of index
            // 1, while the seeds, 31 apart, give the channels different noise.
            rc.arrays.push_back(Inputs(static_cast<size_t>(n), k == 0 ? 0 : 1, seed + k * 31u, {}));
          }
          ++seed;
          runs.push_back({c, n, scaled, g, out});
          cases.push_back(std::move(rc));
        }
      }
    }
  }
  const std::vector<RefResult> refs = Reference(cases);
  ASSERT_EQ(refs.size(), cases.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    SCOPED_TRACE(testing::Message() << run.channels << " channels n " << run.n << " scaled "
                                    << run.scaled << " g " << run.g << " out " << run.out);
    std::vector<Buffer<float>> channels;
    // pointers and, when the output is shared, out refer to these buffers, so the vector must not
    // reallocate while it is being filled.
    channels.reserve(static_cast<size_t>(run.channels));
    std::vector<const float*> pointers;
    for (const std::vector<double>& a : cases[r].arrays) {
      // Any channel may turn out to be the output, so all of them get the guard behind as well.
      channels.emplace_back(a, true);
      pointers.push_back(channels.back().data());
    }
    Buffer<float> separate = Buffer<float>::Output(static_cast<size_t>(run.n));
    // When the output lies on a channel, the kernel overwrites that channel while still summing.
    // The reference isn't affected, as it was computed from the copies in cases.
    Buffer<float>& out = run.out < 0 ? separate : channels[static_cast<size_t>(run.out)];
    const int32_t result =
        run.scaled ? YVectorKernels::SumOfSquaresScaled(out.data(), pointers.data(), run.channels,
                                                        run.n, run.g)
                   : YVectorKernels::SumOfSquares(out.data(), pointers.data(), run.channels, run.n);
    EXPECT_EQ(result, 0);
    // One rounding per square and per addition, and one for the gain.
    ExpectMatches(out.Values(), refs[r], (run.channels + 2) * kFloatUnit);
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// ---- the silence test ----

TEST(ElementwiseKernelsTest, AnyAbsAtLeastMatchesNumpy) {
  const float t = 1e-8f;
  struct Case {
    std::string what;
    std::vector<double> x;
    float threshold;
    // Worked out here independently of numpy, so the kernel is checked against two sources.
    bool expected;
  };
  // The hand-made entries settle the edges of the comparison: it includes equality, so zeros reach
  // a threshold of 0, and -infinity reaches an infinite one; it is false for NaN on either side,
  // so NaNs in the data don't count as sound.
  std::vector<Case> list = {
      {"zeros", std::vector<double>(1003, 0.0), t, false},
      {"NaNs", std::vector<double>(1003, kNaN), t, false},
      {"zeros with threshold 0", std::vector<double>(17, 0.0), 0.0f, true},
      {"NaN threshold", Noise(17, 3), std::numeric_limits<float>::quiet_NaN(), false},
      {"infinite threshold and element",
       {0.0, 1.0, -kInf, 2.0, 0.0},
       std::numeric_limits<float>::infinity(),
       true},
  };
  // One element at or just below the threshold, in the vector part and in the tail.
  for (const int32_t n : {1, 3, 7, 8, 17, 1003}) {
    for (const int32_t at : {0, 5, 7, 8, 15, 16, 1000, 1002}) {
      if (at >= n) continue;
      // The threshold with either sign must be found, and the next float below it must not, which
      // pins down both the absolute value and the inclusive comparison.
      for (const double value : {double(t), -double(t), double(std::nextafter(t, 0.0f))}) {
        std::vector<double> x(static_cast<size_t>(n), 0.0);
        for (size_t i = 0; i < x.size(); i += 3) x[i] = kNaN;
        // Written after the NaNs, as some of the positions, such as 0 and 15, are multiples of 3
        // and would otherwise lose the value.
        x[static_cast<size_t>(at)] = value;
        list.push_back({"n " + std::to_string(n) + " at " + std::to_string(at) + " value " +
                            std::to_string(value),
                        x, t, std::fabs(value) >= t});
      }
    }
  }
  std::vector<RefCase> cases;
  for (const Case& c : list) {
    cases.push_back({"AnyAbsAtLeast", static_cast<int32_t>(c.x.size()), {c.threshold}, {c.x}});
  }
  const std::vector<RefResult> refs = Reference(cases);
  ASSERT_EQ(refs.size(), cases.size());
  for (size_t r = 0; r < list.size(); ++r) {
    SCOPED_TRACE(list[r].what);
    // An input buffer ends with its allocation, so reading a whole vector across the tail would
    // leave it.
    Buffer<float> x(list[r].x, false);
    const bool got = YVectorKernels::AnyAbsAtLeast(x.data(), static_cast<int32_t>(list[r].x.size()),
                                                   list[r].threshold);
    // The answer is the return value, so the script's result is compared and its value array is
    // not used.
    EXPECT_EQ(got ? 1.0 : 0.0, refs[r].result);
    EXPECT_EQ(got, list[r].expected);
  }
}

// ---- the behaviour the callers rely on, value by value ----

TEST(ElementwiseKernelsTest, NamedValuesAndSigns) {
  namespace K = YVectorKernels;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    std::vector<float> ramp(4, 9.0f);
    // 2.5 is 1 + 3 * 0.5, the value a fourth element would have had and the start for a following
    // block. The 9 behind the three elements shows that the kernel stops at n.
    EXPECT_EQ(K::FillRamp(ramp.data(), 3, 1.0, 0.5), 2.5);
    EXPECT_EQ(ramp, (std::vector<float>{1.0f, 1.5f, 2.0f, 9.0f}));
  }
  {
    const std::vector<float> x = {-0.5f, 2.0f, nan, 0.25f, -0.0f};
    std::vector<float> out(x.size());
    // NaN comes out as the upper limit, here 1. That fits taking the minimum with hi first and the
    // maximum with lo after it, and the same order explains why, with the limits crossed in the
    // next call, every output is lo.
    K::Clamp(out.data(), x.data(), 5, 0.0f, 1.0f);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 1.0f, 1.0f, 0.25f, 0.0f}));
    K::Clamp(out.data(), x.data(), 5, 1.0f, 0.0f);
    EXPECT_EQ(out, std::vector<float>(5, 1.0f));
    // The kernel works out (x + 1) * 2 and holds it to -1..3: -0.5 gives 1, 0.25 gives 2.5, 2
    // gives 6 and is held to 3, and NaN again takes the upper limit.
    K::OffsetScaleClamp(out.data(), x.data(), 5, 1.0f, 2.0f, -1.0f, 3.0f);
    EXPECT_EQ(out, (std::vector<float>{1.0f, 3.0f, 3.0f, 2.5f, 2.0f}));
    std::vector<double> xd(x.begin(), x.end());
    std::vector<double> outd(5);
    K::ClampDouble(outd.data(), xd.data(), 5, 0.0, 1.0);
    EXPECT_EQ(outd, (std::vector<double>{0.0, 1.0, 1.0, 0.25, 0.0}));
  }
  {
    // A tiny negative value lands on 1 itself: 1 - 1e-10 rounds up in float.
    // -0 minus its floor (-0) is +0, in the vector part and in the tail.
    const std::vector<float> x = {-1.25f, 3.0f, -0.25f, -1e-10f, -0.0f, 0, 0, 0, -0.0f};
    std::vector<float> out(x.size());
    K::FractionalPart(out.data(), x.data(), 9);
    EXPECT_EQ(out, (std::vector<float>{0.75f, 0.0f, 0.75f, 1.0f, 0, 0, 0, 0, 0}));
    // The comparison above treats -0 and +0 as equal, so the sign has to be asked for separately.
    EXPECT_FALSE(std::signbit(out[4]) || std::signbit(out[8]));
  }
  {
    // The sign bit flips, for zeros and NaN too, in the vector part and in the tail.
    std::vector<float> x = {0.0f, -0.0f, 0.0f, nan, -nan, -0.0f, 0.0f, -0.0f, 0.0f, -nan, nan};
    K::Negate(x.data(), 11);
    const bool negative[] = {true, false, true, true, false, false, true, false, true, false, true};
    // NaN equals nothing, not even itself, so the sign bits are compared instead of the values.
    for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(std::signbit(x[i]), negative[i]) << i;
    std::vector<double> d = {0.0, -0.0, 0.0, -0.0, 0.0, -kNaN};
    K::NegateDouble(d.data(), 6);
    EXPECT_TRUE(std::signbit(d[0]) && !std::signbit(d[1]) && std::signbit(d[4]));
    EXPECT_TRUE(std::isnan(d[5]) && !std::signbit(d[5]));
  }
  {
    std::vector<float> y = {1, 1, 1, 1, 1};
    const std::vector<float> in = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    K::GatherStridedAdd(y.data(), in.data(), 5, 1);
    EXPECT_EQ(y, (std::vector<float>{1, 2, 3, 4, 5}));
    // The second call adds to the sums of the first. Elements 0, 3, 6, 9 and 12 go onto 1 to 5,
    // which gives 1, 5, 9, 13 and 17 and uses the last of the 13 inputs.
    K::GatherStridedAdd(y.data(), in.data(), 5, 3);
    EXPECT_EQ(y, (std::vector<float>{1, 5, 9, 13, 17}));
  }
  {
    const std::vector<float> in = {1, 2, 3, 4, 5};
    std::vector<float> a(3, 0.0f);
    std::vector<float> b(3, 0.0f);
    K::DeinterleavePair(a.data(), b.data(), in.data(), 5);
    EXPECT_EQ(a, (std::vector<float>{1, 3, 0}));
    EXPECT_EQ(b, (std::vector<float>{2, 4, 0}));
    // One float makes no pair, so nothing is written and a keeps the values of the previous call.
    K::DeinterleavePair(a.data(), b.data(), in.data(), 1);
    EXPECT_EQ(a, (std::vector<float>{1, 3, 0}));
  }
  {
    const std::vector<float> ch0 = {1, 2};
    const std::vector<float> ch1 = {3, 4};
    const float* channels[] = {ch0.data(), ch1.data()};
    std::vector<float> out(2);
    // The gain applies to the sum of the squares: (1 + 9) * 0.5 = 5 and (4 + 16) * 0.5 = 10.
    K::SumOfSquaresScaled(out.data(), channels, 2, 2, 0.5f);
    EXPECT_EQ(out, (std::vector<float>{5, 10}));
    // From three channels on a gain of exactly 0 gives zeros, even for an infinite sum.
    const std::vector<float> loud = {std::numeric_limits<float>::infinity(), nan};
    const float* three[] = {ch0.data(), ch1.data(), loud.data()};
    // Infinity times 0 is NaN in floating point, so multiplying the sum by the gain alone would
    // not give these zeros.
    K::SumOfSquaresScaled(out.data(), three, 3, 2, 0.0f);
    EXPECT_EQ(out, (std::vector<float>{0, 0}));
  }
  {
    // The power spectrum: out, x and y one array.
    std::vector<float> z = {3, 4, -1, 2, 0.5f, -0.5f, 2, 0, 1, 1};
    // A number times its own conjugate: 3 + 4i gives 9 + 16 = 25 and an imaginary part of 0. The
    // kernel must read both parts of a pair before it writes either.
    K::MultiplyConjugate(z.data(), z.data(), z.data(), 5);
    EXPECT_EQ(z, (std::vector<float>{25, 0, 5, 0, 0.5f, 0, 4, 0, 2, 0}));
  }
  {
    std::vector<double> v = {3, 4, 0, 0, 1, 2};
    // The return value counts the doubles written, 4 for two vectors. The first has length 5 and
    // becomes (0.6, 0.8); the zero vector stays zero instead of turning into NaN by a division by
    // its length. The third pair is outside the count and serves the next call.
    EXPECT_EQ(K::Normalize2D(v.data(), v.data(), 2), 4);
    EXPECT_NEAR(v[0], 0.6, 1e-15);
    EXPECT_NEAR(v[1], 0.8, 1e-15);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 0.0);
    EXPECT_EQ(K::Perpendicular2D(v.data() + 4, v.data() + 4, 1), 2);
    EXPECT_EQ(v[4], -2.0);
    EXPECT_EQ(v[5], 1.0);
    // Perpendicular flips the sign bit: (x, 0) becomes (-0, x).
    std::vector<double> w = {5, 0, 1, -0.0};
    K::Perpendicular2D(w.data(), w.data(), 2);
    // Both zeros compare equal to 0, so only the sign bits tell that the second component was
    // negated by its sign.
    EXPECT_TRUE(std::signbit(w[0]) && w[1] == 5 && !std::signbit(w[2]) && w[3] == 1);
  }
}

// ---- ramps across blocks ----

TEST(ElementwiseKernelsTest, RampsContinueAcrossBlocks) {
  namespace K = YVectorKernels;
  const double start = 0.8;
  const double step = -1.3e-3;
  const std::vector<double> x = Noise(1003, 77);
  const std::vector<float> xf(x.begin(), x.end());
  // Splits of 0 and 1003 leave one of the two parts empty, so they also require that an empty
  // block returns its start unchanged. The odd splits make the second part begin off any vector
  // step.
  for (const int32_t split : {0, 1, 8, 13, 500, 1003}) {
    SCOPED_TRACE(testing::Message() << "split at " << split);
    std::vector<float> whole(1003);
    std::vector<float> parts(1003);
    const double end = K::MultiplyRamp(whole.data(), xf.data(), 1003, start, step);
    const double middle = K::MultiplyRamp(parts.data(), xf.data(), split, start, step);
    // After 500 steps the ramp should stand at 0.8 - 0.65 = 0.15; it crosses zero near element
    // 615, so the longer part also covers negative gains.
    EXPECT_NEAR(middle, start + split * step, 1e-15);
    const double end2 =
        K::MultiplyRamp(parts.data() + split, xf.data() + split, 1003 - split, middle, step);
    // Within double rounding: the same float gains but where a gain sits on a rounding tie.
    EXPECT_NEAR(end2, end, 1e-14);
    for (size_t i = 0; i < whole.size(); ++i) {
      ASSERT_NEAR(parts[i], whole[i], 4 * kFloatUnit * std::fabs(whole[i])) << i;
    }

    std::vector<double> fill(1003);
    std::vector<double> fillParts(1003);
    const double fillEnd = K::FillRampDouble(fill.data(), 1003, start, step);
    const double fillMiddle = K::FillRampDouble(fillParts.data(), split, start, step);
    const double fillEnd2 =
        K::FillRampDouble(fillParts.data() + split, 1003 - split, fillMiddle, step);
    // Looser than for MultiplyRamp, because FillRampDouble accumulates its steps and the split
    // moves where the roundings fall.
    EXPECT_NEAR(fillEnd2, fillEnd, 1e-13);
    for (size_t i = 0; i < fill.size(); ++i) ASSERT_NEAR(fillParts[i], fill[i], 1e-13) << i;
  }
}

// ---- counts of zero and below ----

TEST(ElementwiseKernelsTest, NothingIsTouchedForCountsOfZeroAndBelow) {
  namespace K = YVectorKernels;
  for (const int32_t n : {0, -1, -1000}) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    std::vector<float> a(8, 3.0f);
    std::vector<float> b(8, 3.0f);
    std::vector<float> c(8, 3.0f);
    std::vector<double> p(8, 3.0);
    std::vector<double> q(8, 3.0);
    const float* channels[] = {b.data(), c.data(), b.data()};
    // Collecting the results in a braced list of integers lets one comparison check them all. Such
    // a list rejects a double, so the ramps that return their next value are checked separately
    // below. The threshold of 0 for AnyAbsAtLeast would be met by any element, so its false shows
    // that none was looked at.
    const std::vector<int64_t> results = {
        K::AnyAbsAtLeast(a.data(), n, 0.0f),
        K::Negate(a.data(), n),
        K::FractionalPart(a.data(), b.data(), n),
        K::SubtractFromConstant(a.data(), b.data(), n, 1.0f),
        K::Clamp(a.data(), b.data(), n, 0.0f, 1.0f),
        K::DeinterleavePair(a.data(), b.data(), c.data(), n),
        K::GatherStrided(a.data(), b.data(), n, 1),
        K::GatherStrided(a.data(), b.data(), n, 3),
        K::GatherStridedAdd(a.data(), b.data(), n, 1),
        K::GatherStridedAdd(a.data(), b.data(), n, 2),
        K::MultiplyRampAdd(a.data(), b.data(), n, 1.0, 1.0),
        K::OffsetScale(a.data(), b.data(), n, 1.0f, 2.0f),
        K::OffsetScaleClamp(a.data(), b.data(), n, 1.0f, 2.0f, 0.0f, 1.0f),
        K::ScaleOffset(a.data(), b.data(), n, 1.0f, 2.0f),
        K::MultiplyScaled(a.data(), b.data(), c.data(), n, 2.0f),
        K::MultiplyScaledAdd(a.data(), b.data(), c.data(), n, 2.0f),
        K::MultiplyConjugate(a.data(), b.data(), c.data(), n),
        K::PowerFour(a.data(), b.data(), n),
        K::SumOfSquares(a.data(), channels, 3, n),
        K::SumOfSquaresScaled(a.data(), channels, 2, n, 0.0f),
        K::SumOfSquaresScaled(a.data(), channels, 0, 5, 1.0f),  // no channels: nothing to sum
        K::Add(a.data(), b.data(), n),
        K::Swap(a.data(), b.data(), n),
        K::MultiplyGeometric(a.data(), b.data(), n, 2.0),
        K::NegateDouble(p.data(), n),
        K::ClampDouble(p.data(), q.data(), n, 0.0, 1.0),
        K::OffsetScaleDouble(p.data(), q.data(), n, 1.0, 2.0),
        K::ScaleOffsetDouble(p.data(), q.data(), n, 1.0, 2.0),
        K::Normalize2D(p.data(), q.data(), n),
        K::Perpendicular2D(p.data(), q.data(), n),
        K::CubeDouble(p.data(), q.data(), n),
        K::PowerFourDouble(p.data(), q.data(), n),
        K::SwapDouble(p.data(), q.data(), n),
    };
    K::MultiplyAdd(a.data(), b.data(), n, 2.0f);
    EXPECT_EQ(results, std::vector<int64_t>(results.size(), 0));
    // The ramps give back their start.
    EXPECT_EQ(K::FillRamp(a.data(), n, 0.25, 1.0), 0.25);
    // With an infinite step, start + 0 * step would be NaN, so giving back 0.5 requires that the
    // step isn't applied at all for an empty count.
    EXPECT_EQ(K::MultiplyRamp(a.data(), b.data(), n, 0.5, std::numeric_limits<double>::infinity()),
              0.5);
    EXPECT_EQ(K::FillRampDouble(p.data(), n, -2.0, 1.0), -2.0);
    // The sources are compared along with the outputs, since Swap and SwapDouble could write to
    // either.
    for (const auto* v : {&a, &b, &c}) EXPECT_EQ(*v, std::vector<float>(8, 3.0f));
    for (const auto* v : {&p, &q}) EXPECT_EQ(*v, std::vector<double>(8, 3.0));
  }
}

}  // namespace
