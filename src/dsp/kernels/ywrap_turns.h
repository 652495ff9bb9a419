// A phase into the range -pi to pi by whole turns, shared by the transformer's partial loop and
// the builds of its move list kernel (PeakMoves), so that a turn wrapped in either place has the
// same bits. Included inside an anonymous namespace (the wide builds are compiled with other
// instruction sets, so each file gets its own copy).
#pragma once

// The half turns counted as the truncated p / pi. The product by 1 / pi is within two units of
// the last place of the quotient, so it truncates to the same count unless a whole number lies
// that close to it; there the quotient is formed.
inline double WrapToPi(double p) {
  constexpr double kHalfTurn = 3.14159265358979323846;
  const double q = std::fabs(p) * (1 / kHalfTurn);
  const double whole = std::trunc(q);
  const double margin = q * 0x1p-50;
  if (q - whole > margin && whole + 1 - q > margin && q < 0x1p52) {
    const double turns = static_cast<double>((static_cast<int64_t>(whole) + 1) / 2);
    return p > 0 ? p - 2 * kHalfTurn * turns : p + 2 * kHalfTurn * turns;
  }
  if (p > 0) {
    const int64_t k = static_cast<int64_t>(p / kHalfTurn);
    return p - 2 * kHalfTurn * static_cast<double>((k + 1) / 2);
  }
  const int64_t k = static_cast<int64_t>(-p / kHalfTurn);
  return p + 2 * kHalfTurn * static_cast<double>((k + 1) / 2);
}
