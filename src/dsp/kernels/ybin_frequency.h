// The phase-vocoder frequency of one bin, included inside each build's namespace so that every
// build has its own copy (none compiled for a wider processor reaches the linker as shared).
// No include guard: each build's file includes it once (through ylag_sums_tail.h), in its own
// namespace.

// The frequency of bin k as the pitch detector's BinFrequencies gives it (the same steps), from
// its phase in this frame and the one before.
inline double BinFrequencyAt(double previous, float phase, int32_t k, double advance, double binWidth) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kTurn = 2.0 * kPi;
  const double d = phase - (previous + k * advance);
  double wrapped;
  if (!(std::fabs(d) < 1e15)) {
    wrapped = __builtin_nan("");
  } else if (d <= 0.0) {
    wrapped = d + kTurn * static_cast<double>((static_cast<int64_t>(-d / kPi) + 1) / 2);
  } else {
    wrapped = d - kTurn * static_cast<double>((static_cast<int64_t>(d / kPi) + 1) / 2);
  }
  return (wrapped / advance + k) * binWidth;
}
