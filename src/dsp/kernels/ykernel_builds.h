#pragma once
// Which wide builds of the kernels exist. Every slot has a baseline build; a slot has an AVX2
// or AVX-512 build of its own only when its name is listed here, next to the definition of
// ykernels::avx2::<name> (in a file ending in _avx2.cpp) or ykernels::avx512::<name> (in a
// file ending in _avx512.cpp). The binders fall back to the baseline build when the build
// that the level asks for is not listed, so adding a wide build is adding its file and one
// line here, X(<name>).
//
// Not listed, whatever their files hold: `ModulateAdd` (its wide builds are those of
// `MultiplyAdd`) and `FixedPositionRamp` (one build at every level); never in the AVX-512
// list: `MapLinearSegment`, `MapLinearSegmentDouble`, `ComputeBiquadMatrix`, `LagProductSums`,
// `AddPolarPairs`, `DrawCells`, `WholeSlots`, `MoveLouderPairs`, `AmpLoopPair`, `GeneratorDraws`,
// `DestroyerTailPair`, `StraightGains`, `PeakLevels`, `GateDetector`,
// `RoughLagSums`, `PeakFrequencies`, `PeakValleys`, `MixDrawnRows`,
// `MixGeneratedRows` (level 9 takes their AVX2 build) and `ScrambleBytes` (level 9 takes its
// baseline build).
// ykernels.h checks this at compile time.

// clang-format off
#define YKERNEL_WIDE_BUILDS(X) \
  /* wavetable reads and oscillators */ \
  X(WavetableReadLinear) \
  X(WavetableReadCubic) \
  X(PhaseRamp) \
  X(WavetableOscillatorLinear) \
  X(WavetableOscillatorCubic) \
  /* shape transforms of the signal generator */ \
  X(ShapeSkew) \
  X(ShapeBend) \
  X(ShapeSqueeze) \
  X(ShapeMultiply) \
  X(ShapeMultiplyEdgeFade) \
  X(ShapeMultiplyHann) \
  X(ShapeSineRing) \
  X(ShapeChirp) \
  X(ShapeChirpEdgeFade) \
  X(ShapeChirpHann) \
  X(ShapeSymmetricBend) \
  X(ShapePhaseOffset) \
  X(ShapeDoubleSkew) \
  X(ShapeMirrorSkew) \
  X(ShapeMirrorBend) \
  X(ShapeReverseAfter) \
  X(ShapeReverseBlend) \
  X(ShapeInvertAfter) \
  X(ShapeFlipAbove) \
  X(ShapeFloor) \
  X(ShapeGate) \
  X(ShapePower) \
  X(ShapeQuantizePhase) \
  X(ShapeRingOffset) \
  X(ShapeRingReverse) \
  X(ShapeSelfLookup) \
  X(ShapeSelfLookupTwice) \
  X(ShapeSelfModulate) \
  X(ShapeSelfModulateTwice) \
  /* element-wise float */ \
  X(AnyAbsAtLeast) \
  X(Negate) \
  X(FillRamp) \
  X(FractionalPart) \
  X(SubtractFromConstant) \
  X(Clamp) \
  X(DeinterleavePair) \
  X(GatherStrided) \
  X(GatherStridedAdd) \
  X(MultiplyRamp) \
  X(MultiplyAdd) \
  X(MultiplyRampAdd) \
  X(OffsetScale) \
  X(OffsetScaleClamp) \
  X(ScaleOffset) \
  X(MultiplyScaled) \
  X(MultiplyScaledAdd) \
  X(MultiplyConjugate) \
  X(PowerFour) \
  X(SumOfSquares) \
  X(SumOfSquaresScaled) \
  X(Add) \
  X(MultiplyGeometric) \
  /* FIR, matrix product, moving average, swap */ \
  X(FirAccumulate) \
  X(Swap) \
  X(MatrixMultiply) \
  X(MovingAverage) \
  /* single-precision envelope segments */ \
  X(FillLinearSegment) \
  X(FillQuadraticSegment) \
  X(MapQuadraticSegment) \
  X(FillBezierSegment) \
  X(MapBezierSegment) \
  X(FillCubicSegment) \
  X(MapCubicSegment) \
  X(FillQuarticSegment) \
  X(MapQuarticSegment) \
  X(MapQuarticPairSegment) \
  X(FillPowerSegment) \
  X(MapPowerSegment) \
  X(MapPowerPairSegment) \
  X(FillStairsSegment) \
  X(MapStairsSegment) \
  X(FillPulsesSegment) \
  X(MapPulsesSegment) \
  X(FillSawSegment) \
  X(MapSawSegment) \
  X(FillTrianglesSegment) \
  X(MapTrianglesSegment) \
  X(FillSinesSegment) \
  X(MapSinesSegment) \
  /* double-precision envelope segments */ \
  X(FillLinearSegmentDouble) \
  X(FillQuadraticSegmentDouble) \
  X(MapQuadraticSegmentDouble) \
  X(FillBezierSegmentDouble) \
  X(MapBezierSegmentDouble) \
  X(FillCubicSegmentDouble) \
  X(MapCubicSegmentDouble) \
  X(FillQuarticSegmentDouble) \
  X(MapQuarticSegmentDouble) \
  X(MapQuarticPairSegmentDouble) \
  X(FillPowerSegmentDouble) \
  X(MapPowerSegmentDouble) \
  X(MapPowerPairSegmentDouble) \
  X(FillStairsSegmentDouble) \
  X(MapStairsSegmentDouble) \
  X(FillPulsesSegmentDouble) \
  X(MapPulsesSegmentDouble) \
  X(FillSawSegmentDouble) \
  X(MapSawSegmentDouble) \
  X(FillTrianglesSegmentDouble) \
  X(MapTrianglesSegmentDouble) \
  X(FillSinesSegmentDouble) \
  X(MapSinesSegmentDouble) \
  /* element-wise double */ \
  X(NegateDouble) \
  X(FillRampDouble) \
  X(ClampDouble) \
  X(OffsetScaleDouble) \
  X(ScaleOffsetDouble) \
  X(Normalize2D) \
  X(Perpendicular2D) \
  X(CubeDouble) \
  X(PowerFourDouble) \
  X(SwapDouble) \
  /* mixing and mid/side */ \
  X(CopyScaledToPair) \
  X(AddScaledToPair) \
  X(CopyProductToPair) \
  X(AddProductToPair) \
  X(MixTwo) \
  X(MixInto) \
  X(MixTwoVarying) \
  X(MixIntoVarying) \
  X(MixTwoRamp) \
  X(CrossMix) \
  X(Interpolate) \
  X(EncodeMidSide) \
  X(DecodeMidSide) \
  /* stereo pan and width */ \
  X(Balance) \
  X(BalanceRamp) \
  X(BalanceCompensated) \
  X(BalanceCompensatedRamp) \
  X(WidthBalance) \
  X(Width) \
  X(WidthRamp) \
  /* modulation combine */ \
  X(ModulateAddConstant) \
  X(ModulateSubtractConstant) \
  X(ModulateMaxConstant) \
  X(ModulateMinConstant) \
  X(ModulateMultiply) \
  X(ModulateSubtract) \
  X(ModulateMax) \
  X(ModulateMin) \
  /* resampling and spectral tilt */ \
  X(ResampleCubic) \
  X(SpectralTilt) \
  /* byte scrambler */ \
  /* waveshaper kernel selection */ \
  X(GetWaveshaperKernel) \
  /* biquad sections, pairs, smoother and cascades */ \
  X(ProcessBiquadDouble) \
  X(ProcessBiquadStage) \
  X(ProcessBiquad) \
  X(OnePoleSmooth) \
  X(ProcessBiquadPair) \
  X(CombineBiquads) \
  X(ComputeCombinedMatrix) \
  X(ProcessBiquadCascade) \
  X(ProcessBiquadCascadeIndirect) \
  X(ProcessBiquadCascadeDouble) \
  X(ProcessBiquadCascadeIndirectDouble) \
  X(ProcessBiquadCascadeIndirectPair) \
  /* block logarithm and exponentials */ \
  X(LogFloats) \
  X(FlooredLogFloats) \
  X(ExpFloats) \
  X(ExpDoubles) \
  /* output clipping and peak meters */ \
  X(ClipSamples) \
  X(PeakMagnitude) \
  /* angles, sines and cosines and the double logarithm of the spectral frames */ \
  X(BinAngles) \
  X(SineCosineDoubles) \
  X(LogDoubles) \
  /* phase-vocoder frequencies and magnitudes */ \
  X(BinFrequencies) \
  X(BinMagnitudes) \
  /* magnitudes, band shares and transient rises of the spectral frames' bins */ \
  X(PairMagnitudes) \
  X(ScalePairs) \
  X(BandShares) \
  X(BandShareRows) \
  X(TransientRise) \
  X(TransientRiseLogs) \
  /* the spectrum product of the double-precision FFT convolution */ \
  X(MultiplyPackedSpectraDouble) \
  /* the output clip with its peak meter */ \
  X(ClipSamplesPeak) \
  X(ClipPairPeak) \
  /* the host entry's NaN and infinity check of its inputs */ \
  X(ZeroNonFiniteSamples) \
  /* the level followers' paired ballistics */ \
  X(LevelFollowerPair) \
  /* the spectral transformer's move of a partial's bins */ \
  X(MoveLouderBins) \
  /* the short-time frames' overlap-add */ \
  X(OverlapAddFrame) \
  /* the level matcher's gains, mean powers and amplitudes */ \
  X(LevelMatchGains) \
  X(MeanSquarePair) \
  X(PowerAmplitudes) \
  X(PowerAmplitudeLogs) \
  X(LevelFollowerPowerPair) \
  X(MoveLouderPairList) \
  X(AddTakenPairs) \
  X(GeneratorSlots) \
  X(BinAnglesMagnitudes) \
  X(CopyFiniteSamples) \
  X(PairMagnitudesScaled) \
  X(PeakMoves) \
  X(WidenClearingPlain) \
  X(PeakGroups)

// Both wide lists: the slots built at both widths, and the AVX2 builds that level 9 uses too
// (or, for the scrambler, passes over).
#define YKERNEL_AVX2_BUILDS(X) \
  YKERNEL_WIDE_BUILDS(X) \
  X(MapLinearSegment) \
  X(MapLinearSegmentDouble) \
  X(ScrambleBytes) \
  X(ComputeBiquadMatrix) \
  X(LagProductSums) \
  X(AddPolarPairs) \
  X(DrawCells) \
  X(WholeSlots) \
  X(MoveLouderPairs) \
  X(AmpLoopPair) \
  X(GeneratorDraws) \
  X(DestroyerTailPair) \
  X(StraightGains) \
  X(PeakLevels) \
  X(GateDetector) \
  X(RoughLagSums) \
  X(PeakFrequencies) \
  X(PeakValleys) \
  X(MixDrawnRows) \
  X(MixGeneratedRows)

#define YKERNEL_AVX512_BUILDS(X) YKERNEL_WIDE_BUILDS(X)
// clang-format on
