#pragma once
// ln and e^x over blocks of floats, in groups of four lanes, for the DSP blocks' per-sample gain
// paths, where the runtime's scalar functions cost more than everything around them. They run
// through the kernel table, whose AVX2 and AVX-512 builds take 8 or 16 lanes per step and give
// the baseline's bits (the grouping by four, which decides where the runtime's function runs,
// included). Each
// result is within 2 ulp of the runtime's (correctly rounded or nearly so) logf and expf; an
// input outside the lanes' range (not a positive normal float for ln, outside -87 .. 88 for
// e^x: zero, subnormals, infinities, NaN) takes the runtime's function, so special values come
// out exactly as std::log and std::exp give them. out may be x.
#include <cstdint>

void LogFloats(float* out, const float* x, int32_t n);
// ln(max(x, floor)) x scale in one pass: the maximum as the instruction gives it (a NaN input
// stays NaN), then LogFloats' bits of the floored values (its grouping by four included) times
// scale, rounded once. out may be x.
void FlooredLogFloats(float* out, const float* x, int32_t n, float floor, float scale);
void ExpFloats(float* out, const float* x, int32_t n);
// e^x in double precision, in groups of four, within 2 ulp of std::exp; outside -700 .. 700
// (and for NaN) std::exp itself. out may be x.
void ExpDoubles(double* out, const double* x, int32_t n);
// x clipped to -level .. level in place, NaN made 0 (what a host may receive of an output); a
// sample inside the range keeps its bits, a denormal too whatever the flush mode. The plug-in
// core is built for the baseline instruction set, where the compiler leaves the plain loop
// scalar with a branch per sample; here it runs through the kernel table, in groups of four
// lanes or, where the processor has them, eight or sixteen, every width giving the same bits.
void ClipSamples(float* x, int32_t n, float level);
// The largest magnitude of x[0 .. n) and peak, as a chain of "peak < |x| ? |x| : peak" gives
// it: a NaN never wins, and with denormals treated as zero a denormal does not either. Through
// the kernel table at the processor's width; the order does not change the result.
float PeakMagnitude(const float* x, int32_t n, float peak);
// ClipSamples(x, n, level), then PeakMagnitude(x, n, peak) of the clipped samples, in one pass
// over a block that needs no clip.
float ClipSamplesPeak(float* x, int32_t n, float level, float peak);
// ClipSamplesPeak of left, then of right from the peak that gave: the two channels of a
// stereo bus in one call. A peak of NaN comes back NaN, so a caller that wants only the clip
// passes one and drops the result.
float ClipPairPeak(float* left, float* right, int32_t n, float level, float peak);
// Every NaN and infinity of x[0 .. n) made 0, every other sample left with its bits (denormals
// and -0 included). Nearly every block holds none: it is only read, in vector lanes at the
// processor's width through the kernel table, and written only when it does.
void ZeroNonFiniteSamples(float* x, int32_t n);
// ZeroNonFiniteSamples of a copy of x in out, in one pass; out is x or lies apart from it.
void CopyFiniteSamples(float* out, const float* x, int32_t n);
// The angle of each of n complex values stored as (re, im) pairs, atan2(im, re) in [-pi, pi],
// in single precision by the steps of the runtime's atan2f (the classic one, within 1 ulp of
// the true angle), so that on this runtime it gives its bits; a pair with a zero, subnormal,
// infinite or NaN part, a real part of 1, or parts more than 2^58 apart takes the runtime's
// function itself. angle may not overlap pairs.
void BinAngles(float* angle, const float* pairs, int32_t n);
// sin x and cos x in double precision, within 2 ulp of the runtime's; |x| above 2^20 and NaN
// take the runtime's functions. sine and cosine may be x.
void SineCosineDoubles(double* sine, double* cosine, const double* x, int32_t n);
// ln x in double precision, within 2 ulp of std::log; zero, subnormals, negative numbers,
// infinities and NaN take std::log. out may be x.
void LogDoubles(double* out, const double* x, int32_t n);
// The phase-vocoder frequency in Hz of bins first .. first + n - 1 (arrays indexed from 0 for
// bin first) from the step of each bin's phase since the previous frame: the step beyond
// k x advance, brought into -pi .. pi by whole turns (NaN for a step of 1e15 or more, or NaN),
// over advance, plus k, times binWidth. previous takes the new phases. To the bit what the
// scalar steps give at every width.
void BinFrequencies(double* frequency, double* previous, const float* phase, int32_t n, int32_t first, double advance,
                    double binWidth);
// The magnitude of each of n (re, im) pairs, sqrt(re^2 + im^2) in double precision rounded to
// float, as the scalar steps give it at every width.
void BinMagnitudes(float* magnitude, const float* pairs, int32_t n);
// BinAngles(angle, pairs, n) and BinMagnitudes(magnitude, pairs, n) in one pass over the pairs,
// to the bit what the two give. angle and magnitude may not overlap pairs or each other.
// Returns the largest magnitude, PeakMagnitude(magnitude, n, 0).
float BinAnglesMagnitudes(float* angle, float* magnitude, const float* pairs, int32_t n);
// The sums of a spectrum's energy and of each bin times the conjugate of the one below, over
// bins 1, 2, ... of n (re, im) pairs while four more lie above the bin, in four interleaved
// parts formed in double precision: part p takes the bins 1 + p, 5 + p, ... in rising order,
// each adding re^2 + im^2 to sums[p], re' re + im' im to sums[4 + p] and im' re - re' im to
// sums[8 + p], where re', im' are the next bin's. Returns the first bin left out (1 when
// none is summed); the twelve sums are the same to the bit at every width.
int32_t LagProductSums(double* sums, const float* pairs, int32_t n);
// Adds to each of n (re, im) pairs magnitude x cosine and magnitude x sine, each product
// formed in double precision and rounded to float before it is added, the same to the bit at
// every width.
void AddPolarPairs(float* pairs, const double* magnitude, const double* cosine, const double* sine, int32_t n);
// For each of n bins, where magnitude x gain (in double precision) is larger than magnitudes[i]
// (a NaN never is), magnitudes[i] takes it and phases[i] takes phase + turn; elsewhere both
// keep their values. The same to the bit at every width. The float arrays may not overlap the
// double ones.
void MoveLouderBins(double* magnitudes, double* phases, const float* magnitude, const float* phase, double gain,
                    double turn, int32_t n);
// The entry of each of n generator draws in a table of 2^(32 - shift) entries by its top bits,
// table[d >> shift], where the largest draw, 2^32 - 1, counts as 0 (a unit draw wraps it to
// 0). shift is 1 to 31. Bit b of edges[w] is set where out[32 w + b] is negative (an entry
// that marks a cell an edge passes through), for the (n + 31) / 32 words, the last one's bits
// past n clear.
void DrawCells(int32_t* out, uint32_t* edges, const uint32_t* draws, const int32_t* table, int32_t n, int32_t shift);
// Each of n generator draws d (2^32 - 1 counting as 0) times top over 2^32, rounded to the
// nearest whole number, ties to even; top is 0 to 2^21.
void WholeSlots(int32_t* out, const uint32_t* draws, int32_t n, int32_t top);
// out[at + j] = in[at + j] x kept + rows[picked[j] x stride + at + j] x smeared for j below n,
// the smearing's reads of the frames its slots picked (rows of one block, stride floats apart)
// mixed with the input, as two float products and their sum; out may be in or one of the rows
// (each element is read before it is written). picked[j] x stride + at + j lies below 2^31.
void MixDrawnRows(float* out, const float* in, const float* rows, int32_t stride, const int32_t* picked, int32_t at,
                  int32_t n, float kept, float smeared);
// n steps of the 48-bit generator s = (s x 25214903917 + 11) mod 2^48 from state (below 2^48):
// out[i] holds bits 16 .. 47 of the state after step i + 1; returns the last state.
uint64_t GeneratorDraws(uint32_t* out, uint64_t state, int32_t n);
// GeneratorDraws of n draws from state followed by WholeSlots of them at top (0 to 2^21) into
// out, the same slots and last state, without the draws' own array.
uint64_t GeneratorSlots(int32_t* out, uint64_t state, int32_t n, int32_t top);
// The bins j of the groups of four from first (first, first + 4, ... below end) whose magnitude
// m[j] is strictly above m[j - 2], m[j - 1], m[j + 1] and m[j + 2], in order, into peaks; their
// number. m is read from first - 2 to end + 4; peaks needs room for ceil((end - first) / 3) + 4
// (two such bins lie three apart at least, so that many are never found).
int32_t PeakGroups(int32_t* peaks, const float* m, int32_t first, int32_t end);
// valleys[0] = 1, valleys[i] (0 < i < found) the first of the smallest bins between peaks[i - 1]
// and peaks[i] (the scan "if (m[b] < m[lowest]) lowest = b" from peaks[i - 1] + 1 on), and
// valleys[found] = count (valleys[0] too without a peak): peaks rising within 2 .. count - 3,
// each strictly above its two neighbours on each side, as the peak search finds them. valleys
// has room for found + 1.
void PeakValleys(int32_t* valleys, const float* m, const int32_t* peaks, int32_t found, int32_t count);
// MoveLouderBins, and where a bin takes the moved magnitude, re[i] and im[i] take the complex
// value (x, y) = (pairs[2i], pairs[2i + 1]) rotated and scaled by (c, s): x c - y s and
// x s + y c in double precision. The same to the bit at every width. The float arrays may not
// overlap the double ones.
void MoveLouderPairs(double* magnitudes, double* phases, double* re, double* im, const float* magnitude,
                     const float* phase, const float* pairs, double gain, double turn, double c, double s, int32_t n);
// MoveLouderPairs for each of count moves in their order (a later move meets what the earlier
// ones left), with each taken bin's rotated pair rounded to float and stored beside each other:
// move i takes moves[3i + 2] bins from bin moves[3i + 1] of magnitude, phase and pairs onto
// those from bin moves[3i] of magnitudes, phases and rotated (bin j's pair at rotated[2j] and
// rotated[2j + 1], float(x c - y s) and float(x s + y c) as MoveLouderPairs forms them), with
// the gain levels[i], the turn turns[i] and the rotation levels[i] x (cosines[i], sines[i]).
// One call for a frame's moves, which are a few bins each. rotated is written as bytes, so it
// may lie in storage that holds doubles at other times; it may not overlap the other arrays.
// Every array holds its rows from bin 0 on: a short move may read the bins just before it and
// write them back unchanged.
void MoveLouderPairList(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                        const float* phase, const float* pairs, const int32_t* moves, const double* levels,
                        const double* turns, const double* cosines, const double* sines, int32_t count);
// The output of n bins from the dry share and the rotated moves' values where a bin was taken
// (its magnitude is above 0): pairs[2i + p] = dry[2i + p] x scale + rotated[2i + p] there, and
// + (+0) elsewhere (rotated is not read as numbers there), a float product and a sum; copy
// gets the same values. pairs may be dry.
void AddTakenPairs(float* pairs, float* copy, const float* dry, float scale, const double* magnitudes,
                   const float* rotated, int32_t n);
// The magnitude of each of n complex values stored as (re, im) pairs, sqrt(re^2 + im^2) in
// single precision (the squares can overflow or underflow where the runtime's hypotf would
// not). magnitude may not overlap pairs.
void PairMagnitudes(float* magnitude, const float* pairs, int32_t n);
// PairMagnitudes times g: each magnitude as PairMagnitudes gives it, times g in single
// precision, the bits of the two passes. magnitude may not overlap pairs.
void PairMagnitudesScaled(float* magnitude, const float* pairs, int32_t n, float g);
// Each of n (re, im) pairs times its gain: out[2i] = pairs[2i] gain[i], out[2i + 1] =
// pairs[2i + 1] gain[i]. out may be pairs.
void ScalePairs(float* out, const float* pairs, const float* gain, int32_t n);
// The shares of bandCount (1 to 16) soft bands of each of n levels in dB: row d of gains (n
// floats from gains + d n) holds float(e_d) x float(1 / sum of e), where e_d = exp(scale x g_d) and
// g_d is the sum over j < d of min((level - upper_j) slope, 0) and over j = d .. bandCount - 2
// of min((lower_j - level) slope, 0), a NaN term counting as -6 (0 x infinity at a slope of 0
// or infinity); a sum that is not above 0 gives the shares e_d. The exponentials are those of
// ExpDoubles over the whole block, so each width gives the baseline's bits. Nothing for a
// count outside 1 to 16.
void BandShares(float* gains, const float* levelDb, const double* upper, const double* lower, int32_t n,
                int32_t bandCount, double slope, double scale);
// The same shares with band d's row at rows[d] (n floats); a null row is not written, its
// band's exponential still counting in the sum.
void BandShareRows(float* const* rows, const float* levelDb, const double* upper, const double* lower, int32_t n,
                   int32_t bandCount, double slope, double scale);
// One frame of n bins' transient detectors. Per bin k: the level x (0 when level[k] is not
// finite) replaces ring[k] (the level of L frames ago) in the running sum sum[k], the ratio of
// the new mean to the old (both times reciprocalLength and at least 1e-8) gives the rise
// min((ratio - 1) rateFactor, threshold) / threshold where it is above 1 (else 0), held[k]
// decays by decay and takes the rise where that is larger, drops to 0 below floor (or when it
// is NaN), and level[k] becomes min(held, 1). Each width gives the baseline's bits.
void TransientRise(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                   double rateFactor, double threshold, double decay, double floor);
// TransientRise, then FlooredLogFloats(level, level, n, logFloor, logScale), in one pass over
// the bins where the wide builds can: the same bits as the two calls.
void TransientRiseLogs(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                       double rateFactor, double threshold, double decay, double floor, float logFloor,
                       float logScale);
// x times h, both spectra of 2n doubles in the packed layout of a real transform (x[0] and
// x[1] the real values at 0 and at the Nyquist frequency, then bins 1 .. n - 1 as (re, im)
// pairs): the first two element by element, each bin by the complex product (re = a c - b d,
// im = a d + b c, no fused steps), so each width gives the baseline's bits. x may not overlap h.
void MultiplyPackedSpectraDouble(double* x, const double* h, int32_t n);
// The nearest whole number to x, ties to even, as nearbyint gives it in the default rounding
// mode, for |x| < 2^51: adding 1.5 * 2^52 leaves no fraction bits to keep, so the sum is the
// rounding, and taking it away again is exact. Beyond that the result stays beyond 2^50 on
// the same side (infinities and NaN pass), so a clamp to a narrower range after it gives what
// it gives after nearbyint. The core's instruction set has no rounding instruction, and the
// runtime's call per element costs more than the work around it.
inline double RoundToEven(double x) {
  constexpr double kShift = 6755399441055744.0;
  return (x + kShift) - kShift;
}
