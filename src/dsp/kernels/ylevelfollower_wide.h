// The wide form of the level followers' paired ballistics (the dynamics module's two level
// followers, "Fast" both ways): the linear attack and the logarithmic release of two chains,
// stepped side by side in the two lanes of a register. Included inside a wide build's namespace
// after the lane policies.
//
// The products and sums round as the baseline's do (the kernels are built without
// contraction); e^x and ln x come from the approximations below (within a few units in the last
// place), taken where the baseline calls the runtime's, and every step takes the choice of the
// baseline (h < X) from the level itself.
//
// The level matcher's gains follow: the baseline's selections and roundings over a full
// register of double lanes.
#pragma once

#include "dsp/kernels/yblocklog_lanes.h"
#include "dsp/kernels/ylevelmatch_tails.h"
#include "dsp/kernels/ysign_blend.h"
#include "dsp/kernels/ywide_loops.h"

namespace {

// e^x and ln x through tables of 128 entries (2^(j/128), and the reciprocals and logarithms of
// the centres of 128 mantissa intervals) and short polynomials of the small remainders: some
// two units in the last place, with no division and no test for special values, which the
// chains never meet (every ln x they take is of a level plus 1e-15, every e^x of a logarithm
// above -710 and below the logarithm of the largest float, on the path a step follows and on
// the one it leaves alike).
struct LevelFollowerTables {
  double powers[128];
  double reciprocals[128];
  double logarithms[128];
};

// The entries as literals, each the correctly rounded 2^(j/128), 1 / (1 + (j + 1/2) / 128) and
// minus the logarithm of that reciprocal (every compiler of the project reads them alike; a
// constant evaluation of the runtime's functions is not one every compiler makes).
inline constexpr LevelFollowerTables kLevelFollowerTables = {
  // 2^(j/128)
  {
      0x1p+0, 0x1.0163da9fb3335p+0, 0x1.02c9a3e778061p+0, 0x1.04315e86e7f85p+0,
      0x1.059b0d3158574p+0, 0x1.0706b29ddf6dep+0, 0x1.0874518759bc8p+0, 0x1.09e3ecac6f383p+0,
      0x1.0b5586cf9890fp+0, 0x1.0cc922b7247f7p+0, 0x1.0e3ec32d3d1a2p+0, 0x1.0fb66affed31bp+0,
      0x1.11301d0125b51p+0, 0x1.12abdc06c31ccp+0, 0x1.1429aaea92dep+0, 0x1.15a98c8a58e51p+0,
      0x1.172b83c7d517bp+0, 0x1.18af9388c8deap+0, 0x1.1a35beb6fcb75p+0, 0x1.1bbe084045cd4p+0,
      0x1.1d4873168b9aap+0, 0x1.1ed5022fcd91dp+0, 0x1.2063b88628cd6p+0, 0x1.21f49917ddc96p+0,
      0x1.2387a6e756238p+0, 0x1.251ce4fb2a63fp+0, 0x1.26b4565e27cddp+0, 0x1.284dfe1f56381p+0,
      0x1.29e9df51fdee1p+0, 0x1.2b87fd0dad99p+0, 0x1.2d285a6e4030bp+0, 0x1.2ecafa93e2f56p+0,
      0x1.306fe0a31b715p+0, 0x1.32170fc4cd831p+0, 0x1.33c08b26416ffp+0, 0x1.356c55f929ff1p+0,
      0x1.371a7373aa9cbp+0, 0x1.38cae6d05d866p+0, 0x1.3a7db34e59ff7p+0, 0x1.3c32dc313a8e5p+0,
      0x1.3dea64c123422p+0, 0x1.3fa4504ac801cp+0, 0x1.4160a21f72e2ap+0, 0x1.431f5d950a897p+0,
      0x1.44e086061892dp+0, 0x1.46a41ed1d0057p+0, 0x1.486a2b5c13cdp+0, 0x1.4a32af0d7d3dep+0,
      0x1.4bfdad5362a27p+0, 0x1.4dcb299fddd0dp+0, 0x1.4f9b2769d2ca7p+0, 0x1.516daa2cf6642p+0,
      0x1.5342b569d4f82p+0, 0x1.551a4ca5d920fp+0, 0x1.56f4736b527dap+0, 0x1.58d12d497c7fdp+0,
      0x1.5ab07dd485429p+0, 0x1.5c9268a5946b7p+0, 0x1.5e76f15ad2148p+0, 0x1.605e1b976dc09p+0,
      0x1.6247eb03a5585p+0, 0x1.6434634ccc32p+0, 0x1.6623882552225p+0, 0x1.68155d44ca973p+0,
      0x1.6a09e667f3bcdp+0, 0x1.6c012750bdabfp+0, 0x1.6dfb23c651a2fp+0, 0x1.6ff7df9519484p+0,
      0x1.71f75e8ec5f74p+0, 0x1.73f9a48a58174p+0, 0x1.75feb564267c9p+0, 0x1.780694fde5d3fp+0,
      0x1.7a11473eb0187p+0, 0x1.7c1ed0130c132p+0, 0x1.7e2f336cf4e62p+0, 0x1.80427543e1a12p+0,
      0x1.82589994cce13p+0, 0x1.8471a4623c7adp+0, 0x1.868d99b4492edp+0, 0x1.88ac7d98a6699p+0,
      0x1.8ace5422aa0dbp+0, 0x1.8cf3216b5448cp+0, 0x1.8f1ae99157736p+0, 0x1.9145b0b91ffc6p+0,
      0x1.93737b0cdc5e5p+0, 0x1.95a44cbc8520fp+0, 0x1.97d829fde4e5p+0, 0x1.9a0f170ca07bap+0,
      0x1.9c49182a3f09p+0, 0x1.9e86319e32323p+0, 0x1.a0c667b5de565p+0, 0x1.a309bec4a2d33p+0,
      0x1.a5503b23e255dp+0, 0x1.a799e1330b358p+0, 0x1.a9e6b5579fdbfp+0, 0x1.ac36bbfd3f37ap+0,
      0x1.ae89f995ad3adp+0, 0x1.b0e07298db666p+0, 0x1.b33a2b84f15fbp+0, 0x1.b59728de5593ap+0,
      0x1.b7f76f2fb5e47p+0, 0x1.ba5b030a1064ap+0, 0x1.bcc1e904bc1d2p+0, 0x1.bf2c25bd71e09p+0,
      0x1.c199bdd85529cp+0, 0x1.c40ab5fffd07ap+0, 0x1.c67f12e57d14bp+0, 0x1.c8f6d9406e7b5p+0,
      0x1.cb720dcef9069p+0, 0x1.cdf0b555dc3fap+0, 0x1.d072d4a07897cp+0, 0x1.d2f87080d89f2p+0,
      0x1.d5818dcfba487p+0, 0x1.d80e316c98398p+0, 0x1.da9e603db3285p+0, 0x1.dd321f301b46p+0,
      0x1.dfc97337b9b5fp+0, 0x1.e264614f5a129p+0, 0x1.e502ee78b3ff6p+0, 0x1.e7a51fbc74c83p+0,
      0x1.ea4afa2a490dap+0, 0x1.ecf482d8e67f1p+0, 0x1.efa1bee615a27p+0, 0x1.f252b376bba97p+0,
      0x1.f50765b6e454p+0, 0x1.f7bfdad9cbe14p+0, 0x1.fa7c1819e90d8p+0, 0x1.fd3c22b8f71f1p+0,
  },
  // 1 / c_j
  {
      0x1.fe01fe01fe02p-1, 0x1.fa11caa01fa12p-1, 0x1.f6310aca0dbb5p-1, 0x1.f25f644230ab5p-1,
      0x1.ee9c7f8458e02p-1, 0x1.eae807aba01ebp-1, 0x1.e741aa59750e4p-1, 0x1.e3a9179dc1a73p-1,
      0x1.e01e01e01e01ep-1, 0x1.dca01dca01dcap-1, 0x1.d92f2231e7f8ap-1, 0x1.d5cac807572b2p-1,
      0x1.d272ca3fc5b1ap-1, 0x1.cf26e5c44bfc6p-1, 0x1.cbe6d9601cbe7p-1, 0x1.c8b265afb8a42p-1,
      0x1.c5894d10d4986p-1, 0x1.c26b5392ea01cp-1, 0x1.bf583ee868d8bp-1, 0x1.bc4fd65883e7bp-1,
      0x1.b951e2b18ff23p-1, 0x1.b65e2e3beee05p-1, 0x1.b37484ad806cep-1, 0x1.b094b31d922a4p-1,
      0x1.adbe87f94905ep-1, 0x1.aaf1d2f87ebfdp-1, 0x1.a82e65130e159p-1, 0x1.a574107688a4ap-1,
      0x1.a2c2a87c51cap-1, 0x1.a01a01a01a01ap-1, 0x1.9d79f176b682dp-1, 0x1.9ae24ea5510dap-1,
      0x1.9852f0d8ec0ffp-1, 0x1.95cbb0be377aep-1, 0x1.934c67f9b2ce6p-1, 0x1.90d4f120190d5p-1,
      0x1.8e6527af1373fp-1, 0x1.8bfce8062ff3ap-1, 0x1.899c0f601899cp-1, 0x1.87427bcc092b9p-1,
      0x1.84f00c2780614p-1, 0x1.82a4a0182a4ap-1, 0x1.8060180601806p-1, 0x1.7e225515a4f1dp-1,
      0x1.7beb3922e017cp-1, 0x1.79baa6bb6398bp-1, 0x1.77908119ac60dp-1, 0x1.756cac201756dp-1,
      0x1.734f0c541fe8dp-1, 0x1.713786d9c7c09p-1, 0x1.6f26016f26017p-1, 0x1.6d1a62681c861p-1,
      0x1.6b1490aa31a3dp-1, 0x1.691473a88d0cp-1, 0x1.6719f3601671ap-1, 0x1.6524f853b4aa3p-1,
      0x1.63356b88ac0dep-1, 0x1.614b36831ae94p-1, 0x1.5f66434292dfcp-1, 0x1.5d867c3ece2a5p-1,
      0x1.5babcc647fa91p-1, 0x1.59d61f123ccaap-1, 0x1.580560158056p-1, 0x1.56397ba7c52e2p-1,
      0x1.54725e6bb82fep-1, 0x1.52aff56a8054bp-1, 0x1.50f22e111c4c5p-1, 0x1.4f38f62dd4c9bp-1,
      0x1.4d843bedc2c4cp-1, 0x1.4bd3edda68fe1p-1, 0x1.4a27fad76014ap-1, 0x1.488052201488p-1,
      0x1.46dce34596066p-1, 0x1.453d9e2c776cap-1, 0x1.43a2730abee4dp-1, 0x1.420b5265e5951p-1,
      0x1.40782d10e6566p-1, 0x1.3ee8f42a5af07p-1, 0x1.3d5d991aa75c6p-1, 0x1.3bd60d9232955p-1,
      0x1.3a524387ac822p-1, 0x1.38d22d366088ep-1, 0x1.3755bd1c945eep-1, 0x1.35dce5f9f2af8p-1,
      0x1.34679ace01346p-1, 0x1.32f5ced6a1dfap-1, 0x1.3187758e9ebb6p-1, 0x1.301c82ac4026p-1,
      0x1.2eb4ea1fed14bp-1, 0x1.2d50a012d50ap-1, 0x1.2bef98e5a3711p-1, 0x1.2a91c92f3c105p-1,
      0x1.293725bb804a5p-1, 0x1.27dfa38a1ce4dp-1, 0x1.268b37cd60127p-1, 0x1.2539d7e9177b2p-1,
      0x1.23eb79717605bp-1, 0x1.22a0122a0122ap-1, 0x1.21579804855e6p-1, 0x1.2012012012012p-1,
      0x1.1ecf43c7fb84cp-1, 0x1.1d8f5672e4abdp-1, 0x1.1c522fc1ce059p-1, 0x1.1b17c67f2bae3p-1,
      0x1.19e0119e0119ep-1, 0x1.18ab083902bdbp-1, 0x1.1778a191bd684p-1, 0x1.1648d50fc3201p-1,
      0x1.151b9a3fdd5c9p-1, 0x1.13f0e8d344724p-1, 0x1.12c8b89edc0acp-1, 0x1.11a3019a74826p-1,
      0x1.107fbbe01108p-1, 0x1.0f5edfab325a2p-1, 0x1.0e40655826011p-1, 0x1.0d24456359e3ap-1,
      0x1.0c0a7868b4171p-1, 0x1.0af2f722eecb5p-1, 0x1.09ddba6af836p-1, 0x1.08cabb37565e2p-1,
      0x1.07b9f29b8eae2p-1, 0x1.06ab59c7912fbp-1, 0x1.059eea0727586p-1, 0x1.04949cc1664c5p-1,
      0x1.038c6b78247fcp-1, 0x1.02864fc7729e9p-1, 0x1.0182436517a37p-1, 0x1.008040201008p-1,
  },
  // ln c_j
  {
      0x1.ff00aa2b10bap-9, 0x1.7dc475f810a69p-7, 0x1.3cea44346a584p-6, 0x1.b9fc027af919ap-6,
      0x1.1b0d98923d97fp-5, 0x1.58a5bafc8e4d3p-5, 0x1.95c830ec8e3f2p-5, 0x1.d276b8adb0b56p-5,
      0x1.075983598e471p-4, 0x1.253f62f0a1417p-4, 0x1.42edcbea646eep-4, 0x1.60658a93750c4p-4,
      0x1.7da766d7b12dp-4, 0x1.9ab42462033aep-4, 0x1.b78c82bb0edap-4, 0x1.d4313d66cb35dp-4,
      0x1.f0a30c01162a4p-4, 0x1.0671512ca596fp-3, 0x1.14785846742acp-3, 0x1.2266f190a5acdp-3,
      0x1.303d718e47fd5p-3, 0x1.3dfc2b0ecc62ap-3, 0x1.4ba36f39a55e5p-3, 0x1.59338d9982085p-3,
      0x1.66acd4272ad51p-3, 0x1.740f8f54037a3p-3, 0x1.815c0a14357e9p-3, 0x1.8e928de886d41p-3,
      0x1.9bb362e7dfb85p-3, 0x1.a8becfc882f19p-3, 0x1.b5b519e8fb5a6p-3, 0x1.c2968558c18c2p-3,
      0x1.cf6354e09c5ddp-3, 0x1.dc1bca0abec7bp-3, 0x1.e8c0252aa5a6p-3, 0x1.f550a564b7b37p-3,
      0x1.00e6c45ad501dp-2, 0x1.071b85fcd590dp-2, 0x1.0d46b579ab74bp-2, 0x1.136870293a8bp-2,
      0x1.1980d2dd4236fp-2, 0x1.1f8ff9e48a2f3p-2, 0x1.2596010df763ap-2, 0x1.2b9303ab89d25p-2,
      0x1.31871c9544185p-2, 0x1.3772662bfd85cp-2, 0x1.3d54fa5c1f71p-2, 0x1.432ef2a04e813p-2,
      0x1.49006804009dp-2, 0x1.4ec9732600269p-2, 0x1.548a2c3add263p-2, 0x1.5a42ab0f4cfe2p-2,
      0x1.5ff3070a793d4p-2, 0x1.659b57303e1f2p-2, 0x1.6b3bb2235943dp-2, 0x1.70d42e2789236p-2,
      0x1.7664e1239dbcfp-2, 0x1.7bede0a37afbfp-2, 0x1.816f41da0d495p-2, 0x1.86e919a330ba1p-2,
      0x1.8c5b7c858b48bp-2, 0x1.91c67eb45a83ep-2, 0x1.972a341135159p-2, 0x1.9c86b02dc0862p-2,
      0x1.a1dc064d5b995p-2, 0x1.a72a4966bd9e9p-2, 0x1.ac718c258b0e5p-2, 0x1.b1b1e0ebdfc5ap-2,
      0x1.b6eb59d3cf35cp-2, 0x1.bc1e08b0dad0ap-2, 0x1.c149ff115f027p-2, 0x1.c66f4e3ff6ff9p-2,
      0x1.cb8e0744d7acap-2, 0x1.d0a63ae721e64p-2, 0x1.d5b7f9ae2c684p-2, 0x1.dac353e2c5955p-2,
      0x1.dfc859906d5b5p-2, 0x1.e4c71a8687704p-2, 0x1.e9bfa659861f5p-2, 0x1.eeb20c640ddf3p-2,
      0x1.f39e5bc811e5dp-2, 0x1.f884a36fe9ec1p-2, 0x1.fd64f20f61571p-2, 0x1.011fab125ff8ap-1,
      0x1.0389eefce633cp-1, 0x1.05f14bd26459cp-1, 0x1.0855c884b450ep-1, 0x1.0ab76bece14d2p-1,
      0x1.0d163ccb9d6b8p-1, 0x1.0f7241c9b497dp-1, 0x1.11cb81787ccf8p-1, 0x1.1422025243d45p-1,
      0x1.1675cababa60ep-1, 0x1.18c6e0ff5cf07p-1, 0x1.1b154b57da29ep-1, 0x1.1d610fe677003p-1,
      0x1.1faa34b87094cp-1, 0x1.21f0bfc65beecp-1, 0x1.2434b6f483934p-1, 0x1.26762013430ep-1,
      0x1.28b500df60783p-1, 0x1.2af15f02640acp-1, 0x1.2d2b4012edc9dp-1, 0x1.2f62a99509546p-1,
      0x1.3197a0fa7fe6ap-1, 0x1.33ca2ba328994p-1, 0x1.35fa4edd36eap-1, 0x1.38280fe58797fp-1,
      0x1.3a5373e7ebdf9p-1, 0x1.3c7c7fff73206p-1, 0x1.3ea33936b2f5bp-1, 0x1.40c7a4880dceap-1,
      0x1.42e9c6ddf80bfp-1, 0x1.4509a5133bb0ap-1, 0x1.472743f33aaadp-1, 0x1.4942a83a2fc07p-1,
      0x1.4b5bd6956e273p-1, 0x1.4d72d3a39fd01p-1, 0x1.4f87a3f5026e9p-1, 0x1.519a4c0ba3446p-1,
      0x1.53aad05b99b7cp-1, 0x1.55b9354b40bcep-1, 0x1.57c57f336f191p-1, 0x1.59cfb25fae87fp-1,
      0x1.5bd7d30e71c73p-1, 0x1.5ddde57149923p-1, 0x1.5fe1edad18919p-1, 0x1.61e3efda46467p-1,
  },
};

// Each power's bits less j shifted by 45, as a double whose bits those are: e^x adds n shifted
// by 45, which carries j into those bits besides k into the exponent field, so the sum is the
// power's bits plus k in the exponent field without taking j off n first (the sums of bits wrap
// alike whichever is added first).
struct LevelFollowerScaleBits {
  double powers[128];
};

constexpr LevelFollowerScaleBits ScaleBitsOf(const LevelFollowerTables& t) {
  LevelFollowerScaleBits s{};
  for (int j = 0; j < 128; ++j) {
    s.powers[j] = __builtin_bit_cast(
        double, __builtin_bit_cast(long long, t.powers[j]) - (static_cast<long long>(j) << 45));
  }
  return s;
}

inline constexpr LevelFollowerScaleBits kLevelFollowerScaleBits =
    ScaleBitsOf(kLevelFollowerTables);

// The reciprocal and the logarithm of each interval's centre side by side, so that ln x takes
// both with one load of each lane (and two shuffles), where one table of each took two loads
// and two merges.
struct alignas(16) LevelFollowerCentres {
  double entries[128][2];
};

constexpr LevelFollowerCentres CentresOf(const LevelFollowerTables& t) {
  LevelFollowerCentres c{};
  for (int j = 0; j < 128; ++j) {
    c.entries[j][0] = t.reciprocals[j];
    c.entries[j][1] = t.logarithms[j];
  }
  return c;
}

inline constexpr LevelFollowerCentres kLevelFollowerCentres = CentresOf(kLevelFollowerTables);

// The constants of e^x, ln x and the steps, each in both lanes. The steps read them through a
// pointer the compiler cannot follow (see LevelFollowerStep), so that they stay operands in
// memory: held in registers for the whole kernel, most of them were spilled to the stack and
// read from there all the same, after a copy at every call.
struct alignas(16) LevelFollowerConstants {
  double expScale[2] = {184.6649652337873, 184.6649652337873};
  double expHigh[2] = {0.693145751953125 / 128.0, 0.693145751953125 / 128.0};
  double expLow[2] = {1.4286068203094173e-06 / 128.0, 1.4286068203094173e-06 / 128.0};
  double expShift[2] = {6755399441055744.0, 6755399441055744.0};
  double exp5[2] = {1.0 / 120.0, 1.0 / 120.0};
  double exp4[2] = {1.0 / 24.0, 1.0 / 24.0};
  double exp3[2] = {1.0 / 6.0, 1.0 / 6.0};
  double exp2[2] = {0.5, 0.5};
  long long logBig[2] = {0x4330000000000000LL, 0x4330000000000000LL};  // 2^52
  double logBiased[2] = {4503599627370496.0 + 1023.0, 4503599627370496.0 + 1023.0};
  double minusOne[2] = {-1.0, -1.0};
  double log3[2] = {1.0 / 3.0, 1.0 / 3.0};
  double log2[2] = {-0.5, -0.5};
  double log5[2] = {1.0 / 5.0, 1.0 / 5.0};
  double log4[2] = {-0.25, -0.25};
  double log6[2] = {-1.0 / 6.0, -1.0 / 6.0};
  double ln2High[2] = {0.693147180369123816490, 0.693147180369123816490};
  double ln2Low[2] = {1.90821492927058770002e-10, 1.90821492927058770002e-10};
  double offset[2] = {1e-15, 1e-15};
  long long mantissa[2] = {0x000FFFFFFFFFFFFFLL, 0x000FFFFFFFFFFFFFLL};
  long long one[2] = {0x3FF0000000000000LL, 0x3FF0000000000000LL};
};

inline constexpr LevelFollowerConstants kLevelFollowerConstants{};

// The two chains in the two lanes of a register, each step without a branch: both the attack
// and the release are worked out and the choice (h < X, taken from the level itself) selects
// the level and the logarithm a release would start from. An attack leaves ln(h + 1e-15) of its
// level there, which is what the next release would take; a release leaves its L. On noise the
// choice changes at about every other step of each chain, so a branch on it was mispredicted
// about once per step, which cost more than the exponential and logarithm a step now takes for
// the path it does not follow.
struct LevelFollowerLanes {
  // The tables' indices of the two lanes, (v >> kShift) & 127 of each lane's bits v, in the
  // general registers: the moves there are needed for the addresses anyway, and the shifts and
  // masks then run on units the steps leave idle instead of on the vector ones, which the
  // steps keep busy (faster here than the gather instruction).
  template <int kShift>
  static inline __attribute__((always_inline)) void Indices(__m128i v, uint64_t& j0,
                                                            uint64_t& j1) {
    j0 = (static_cast<uint64_t>(_mm_cvtsi128_si64(v)) >> kShift) & 127;
    j1 = (static_cast<uint64_t>(_mm_extract_epi64(v, 1)) >> kShift) & 127;
  }
  // b where the mask's sign is set, else a.
  static inline __attribute__((always_inline)) __m128d Select(__m128d a, __m128d b,
                                                              __m128d mask) {
    return SignBlend(a, b, mask);
  }
  // A constant of LevelFollowerConstants as a register.
  static inline __attribute__((always_inline)) __m128d D(const double (&c)[2]) {
    return _mm_load_pd(c);
  }
  static inline __attribute__((always_inline)) __m128i I(const long long (&c)[2]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(c));
  }
  // x = (128 k + j) ln 2 / 128 + r, |r| <= ln 2 / 256: e^x = 2^k 2^(j/128) e^r. The whole
  // number n = 128 k + j is read from the bits of n + 1.5 * 2^52 (exact for the chains' |x| <
  // 710), and 2^k is added to the exponent of the table's entry.
  //
  // finish(scale, p) returns the result from its last two terms, scale p + scale.
  template <typename Finish>
  static inline __attribute__((always_inline)) __m128d Exp(__m128d x,
                                                           const LevelFollowerConstants& q,
                                                           Finish finish) {
    const __m128d n = _mm_round_pd(_mm_mul_pd(x, D(q.expScale)),
                                   _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
    const __m128d r = _mm_fnmadd_pd(n, D(q.expLow), _mm_fnmadd_pd(n, D(q.expHigh), x));
    // Those bits are the bits of 1.5 * 2^52 plus n, and the former end in 51 zeros: j is in
    // the low seven bits, and the shift by 45 leaves nothing of the former, only k in the
    // exponent field and j below it, which kLevelFollowerScaleBits' entry takes off again.
    const __m128i sum = _mm_castpd_si128(_mm_add_pd(n, D(q.expShift)));
    uint64_t j0;
    uint64_t j1;
    Indices<0>(sum, j0, j1);
    const __m128d entry = _mm_loadh_pd(_mm_load_sd(kLevelFollowerScaleBits.powers + j0),
                                       kLevelFollowerScaleBits.powers + j1);
    const __m128d scale =
        _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(entry), _mm_slli_epi64(sum, 45)));
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d high = _mm_fmadd_pd(r, D(q.exp5), D(q.exp4));
    const __m128d low = _mm_fmadd_pd(r, D(q.exp3), D(q.exp2));
    const __m128d p = _mm_fmadd_pd(r2, _mm_fmadd_pd(r2, high, low), r);
    return finish(scale, p);
  }
  // x = 2^k m, m in [1, 2) within the interval j of centre c: ln x = k ln 2 + ln c + ln(1 + r)
  // with r = m / c - 1, |r| < 1 / 256. The biased exponent e becomes a double through the bits
  // of 2^52 + e, from which one subtraction of 2^52 + 1023 leaves k (every value an integer
  // below 2^53, so each way of taking the two off is exact).
  //
  // finish(head, tail) returns the result from its last two terms, head + tail.
  template <typename Finish>
  static inline __attribute__((always_inline)) __m128d Log(__m128d x,
                                                           const LevelFollowerConstants& q,
                                                           Finish finish) {
    const __m128i bits = _mm_castpd_si128(x);
    const __m128d k = _mm_sub_pd(
        _mm_castsi128_pd(_mm_or_si128(_mm_srli_epi64(bits, 52), I(q.logBig))), D(q.logBiased));
    uint64_t j0;
    uint64_t j1;
    Indices<45>(bits, j0, j1);
    const __m128d centre0 = _mm_load_pd(kLevelFollowerCentres.entries[j0]);
    const __m128d centre1 = _mm_load_pd(kLevelFollowerCentres.entries[j1]);
    const __m128d m = _mm_castsi128_pd(
        _mm_or_si128(_mm_and_si128(bits, I(q.mantissa)), I(q.one)));
    const __m128d r = _mm_fmadd_pd(m, _mm_unpacklo_pd(centre0, centre1), D(q.minusOne));
    const __m128d r2 = _mm_mul_pd(r, r);
    // ln(1 + r) = r - r^2/2 + r^3/3 - r^4/4 + r^5/5 - r^6/6
    const __m128d a = _mm_fmadd_pd(r, D(q.log3), D(q.log2));
    const __m128d b = _mm_fmadd_pd(r, D(q.log5), D(q.log4));
    const __m128d c = _mm_fmadd_pd(r2, D(q.log6), b);
    const __m128d p = _mm_fmadd_pd(r2, _mm_fmadd_pd(r2, c, a), r);
    const __m128d head = _mm_fmadd_pd(k, D(q.ln2High), _mm_unpackhi_pd(centre0, centre1));
    return finish(head, _mm_fmadd_pd(k, D(q.ln2Low), p));
  }
  static inline __attribute__((always_inline)) __m128d Log(__m128d x,
                                                           const LevelFollowerConstants& q) {
    return Log(x, q, [](__m128d head, __m128d tail) { return _mm_add_pd(head, tail); });
  }
  // Element i of a and of b as the two lanes.
  static inline __attribute__((always_inline)) __m128d Pair(const float* a, const float* b,
                                                            int32_t i) {
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(a + i), _mm_load_ss(b + i)));
  }
};

// One step of both chains from their amplitudes X and input logarithms lx; returns the two
// levels as floats (lanes 0 and 1). q points at kLevelFollowerConstants.
inline __attribute__((always_inline)) __m128 LevelFollowerStep(__m128d X, __m128d lx, __m128d& h,
                                                               __m128d& L,
                                                               __m128d attackCoefficients,
                                                               __m128d releaseCoefficients,
                                                               const LevelFollowerConstants*& q) {
  using W = LevelFollowerLanes;
  // As far as the compiler knows, the empty statement may change the pointer, so every step
  // loads the constants anew, as operands of the instructions that take them.
  __asm__ volatile("" : "+r"(q));
  const __m128d risen = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(h, X), attackCoefficients), X);
  const __m128d fallen = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(L, lx), releaseCoefficients), lx);
  const __m128d x = _mm_add_pd(risen, W::D(q->offset));
#if defined(__AVX512F__)
  // The choice made by the last operations of e^x and ln x under a mask, which keeps the other
  // path's value where the lane does not take theirs: each selection after them was a blend of
  // two cycles on the chains' path, ln x -> L -> e^x -> h -> ln x. The attack's level enters
  // e^x's last step as the addend of the lanes it keeps, selected while the polynomial is
  // still being evaluated. (The emulated builds take the blends: SIMDe has no masked forms of
  // these 128-bit operations; both give the same bits.)
  const __mmask8 attacked = _mm_cmp_pd_mask(h, X, _CMP_LT_OS);
  h = W::Exp(fallen, *q, [&](__m128d scale, __m128d p) {
    return _mm_mask3_fmadd_pd(scale, p, _mm_mask_mov_pd(scale, attacked, risen),
                              static_cast<__mmask8>(~attacked));
  });
  L = W::Log(x, *q, [&](__m128d head, __m128d tail) {
    return _mm_mask_add_pd(fallen, attacked, head, tail);
  });
#else
  const __m128d attacked = _mm_cmplt_pd(h, X);
  h = W::Select(W::Exp(fallen, *q, [](__m128d scale, __m128d p) {
    return _mm_fmadd_pd(scale, p, scale);
  }), risen, attacked);
  L = W::Select(fallen, W::Log(x, *q), attacked);
#endif
  return _mm_cvtpd_ps(h);
}

// The release coefficients an update left in chains[6] and chains[7], where u holds the ones
// before it. An update seldom changes them once the level settles, so the steps go on with u
// unless a branch finds other bits: the branch is predicted, and the next steps do not wait
// for the update, which waits on the level its call was handed (through the call, the
// coefficients had been a load of the update's two stores, which waited for both to leave the
// core, and so put the update on the chains' path at every one). The same bits either way.
inline __attribute__((always_inline)) void ReleaseCoefficientsAfter(const double* chains,
                                                                    __m128d& u) {
  // Each lane a load of its own store (one load of both waits for the two stores to leave).
  // (The empty statement keeps the compiler from making one load of the two.)
  const double* second = chains + 7;
  const __m128d first = _mm_load_sd(chains + 6);
  __asm__("" : "+r"(second));
  const __m128i after = _mm_castpd_si128(_mm_loadh_pd(first, second));
  if (__builtin_expect(_mm_testc_si128(_mm_cmpeq_epi64(after, _mm_castpd_si128(u)),
                                       _mm_set1_epi64x(-1)) == 0, 0)) {
    // Kept a branch: as a selection, the steps would wait on the update again.
    __asm__ volatile("");
    u = _mm_castsi128_pd(after);
  }
}

// Inputs that are there from the start: the amplitudes and logarithms the caller formed.
struct GivenFollowerInputs {
  inline __attribute__((always_inline)) void Ahead(int32_t) {}
  inline __attribute__((always_inline)) bool Due(int32_t) const { return false; }
  inline __attribute__((always_inline)) void FormA() {}
  inline __attribute__((always_inline)) void FormB() {}
};

// The steps read element i of a, b, logA and logB only after inputs.Ahead(e) with e > i, so
// that inputs formed by the kernel itself are there in time (see PowerFollowerInputs).
template <typename Inputs>
void LevelFollowerPairSteps(float* a, float* b, const float* logA, const float* logB,
                            double* chains, int32_t* due, int32_t n, YLevelFollowerUpdate update,
                            void* context, Inputs inputs) {
  if (n <= 0) return;
  using W = LevelFollowerLanes;
  const __m128d offset = _mm_set1_pd(1e-15);
  const __m128d attackCoefficients = _mm_loadu_pd(chains + 4);
  __m128d releaseCoefficients = _mm_loadu_pd(chains + 6);
  __m128d h = _mm_loadu_pd(chains);
  const __m128d given = _mm_loadu_pd(chains + 2);
  // A chain without its logarithm (NaN) starts from that of its level; the calls of a block
  // after its first hand on the logarithms their last steps left.
  __m128d L = given;
  const __m128d missing = _mm_cmpunord_pd(given, given);
  if (_mm_movemask_pd(missing) != 0) {
    L = _mm_blendv_pd(given, W::Log(_mm_add_pd(h, offset), kLevelFollowerConstants), missing);
  }
  // The peaks as std::max(peak, level) in step order (a NaN never enters); the levels' floats
  // widen exactly, so the float maximum is the double one.
  __m128 peaks = _mm_cvtpd_ps(_mm_loadu_pd(chains + 8));
  const LevelFollowerConstants* q = &kLevelFollowerConstants;
  // The steps run up to the next update of either chain, which the kernel calls for itself:
  // with a call of the kernel for each run between updates, the calls cost more than the
  // updates.
  for (int32_t i = 0; i < n;) {
    const int32_t run = std::min({n - i, due[0], due[1]});
    const int32_t end = i + run;
    // Four steps take their inputs from one load of each block and hand their levels to one
    // store of each: the steps wait on their e^x and ln x, not on these moves, but the moves
    // were a fifth of what a step did. Every step reads its two elements before any of the
    // four writes, as the single steps do (a and b may be one block). Their peaks gather in
    // two pairs of lanes, the even steps' and the odd steps': the maximum instruction with the
    // new level first selects as the single steps' blend does, and the order in which the
    // levels meet cannot show, since no NaN enters and no level is a negative zero (the levels
    // are e^x or attacks towards larger amplitudes, from levels at or above zero, which are
    // all a detector's state holds).
    //
    // Each group forms the next eight of the inputs while they are fewer than twelve ahead of
    // it, so that from the second group on they are at least four ahead without a test: a
    // group that finds them four ahead leaves them twelve ahead (or all formed).
    if (i + 4 <= end) {
      __m128 peaks4 = _mm_movelh_ps(peaks, peaks);
      inputs.Ahead(std::min(i + 4, n));
      for (; i + 4 <= end; i += 4) {
        const bool form = inputs.Due(std::min(i + 12, n));
        // The widenings are exact: four floats of a block at once, paired with the other's as
        // the steps take them (lanes 0 and 1 of each half: steps 0 and 2, and steps 1 and 3).
        const __m256d xa = _mm256_cvtps_pd(_mm_loadu_ps(a + i));
        const __m256d xb = _mm256_cvtps_pd(_mm_loadu_ps(b + i));
        const __m256d la = _mm256_cvtps_pd(_mm_loadu_ps(logA + i));
        const __m256d lb = _mm256_cvtps_pd(_mm_loadu_ps(logB + i));
        const __m256d x02 = _mm256_unpacklo_pd(xa, xb);
        const __m256d x13 = _mm256_unpackhi_pd(xa, xb);
        const __m256d l02 = _mm256_unpacklo_pd(la, lb);
        const __m256d l13 = _mm256_unpackhi_pd(la, lb);
        LevelFollowerStep(_mm256_castpd256_pd128(x02), _mm256_castpd256_pd128(l02), h, L,
                          attackCoefficients, releaseCoefficients, q);
        const __m128d h0 = h;
        if (form) inputs.FormA();
        LevelFollowerStep(_mm256_castpd256_pd128(x13), _mm256_castpd256_pd128(l13), h, L,
                          attackCoefficients, releaseCoefficients, q);
        const __m128d h1 = h;
        LevelFollowerStep(_mm256_extractf128_pd(x02, 1), _mm256_extractf128_pd(l02, 1), h, L,
                          attackCoefficients, releaseCoefficients, q);
        const __m128d h2 = h;
        if (form) inputs.FormB();
        LevelFollowerStep(_mm256_extractf128_pd(x13, 1), _mm256_extractf128_pd(l13, 1), h, L,
                          attackCoefficients, releaseCoefficients, q);
        // Two steps' levels narrowed at once: the same floats as one step's at a time.
        const __m128 s01 = _mm256_cvtpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(h0), h1, 1));
        const __m128 s23 = _mm256_cvtpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(h2), h, 1));
        peaks4 = _mm_max_ps(s23, _mm_max_ps(s01, peaks4));
        _mm_storeu_ps(a + i, _mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(b + i, _mm_shuffle_ps(s01, s23, _MM_SHUFFLE(3, 1, 3, 1)));
      }
      peaks = _mm_max_ps(_mm_movehl_ps(peaks4, peaks4), peaks4);
    }
    for (; i < end; ++i) {
      inputs.Ahead(i + 1);
      const __m128 levels = LevelFollowerStep(W::Pair(a, b, i), W::Pair(logA, logB, i), h, L,
                                              attackCoefficients, releaseCoefficients, q);
      peaks = _mm_blendv_ps(peaks, levels, _mm_cmplt_ps(peaks, levels));
      _mm_store_ss(a + i, levels);
      _mm_store_ss(b + i, _mm_movehdup_ps(levels));
    }
    due[0] -= run;
    due[1] -= run;
    if (due[0] == 0 || due[1] == 0) {
      _mm_storeu_pd(chains, h);
      update(context, due, chains);
      ReleaseCoefficientsAfter(chains, releaseCoefficients);
    }
  }
  _mm_storeu_pd(chains, h);
  _mm_storeu_pd(chains + 2, L);
  _mm_storeu_pd(chains + 8, _mm_cvtps_pd(peaks));
}

// The levels are floored, so every ratio is a positive number, for which the minimum and
// maximum with these operand orders select as std::min, std::max and std::clamp do; the floor's
// maximum with the level first takes the floor for a NaN. Floored in double, the levels are the
// floats' own floors widened (the widening is exact and keeps the order). The mode and the pair
// are fixed for the block, so each combination has a loop of its own with no test in it.
template <int32_t kMode, bool kStereo>
void LevelMatchGainsPass(float* gains, const float* processed, float* left, float* right,
                         int32_t n, int32_t mode, double floor, double ceiling, double amount) {
  using D = DoubleLanes;
  using H = HalfFloatLanes;
  static_assert(H::kLanes == D::kLanes);
  const float levelFloor = 1e-10f;
  const double rest = 1 - amount;
  const D::V floors = D::Set(static_cast<double>(levelFloor));
  const D::V one = D::Set(1.0);
  const D::V low = D::Set(floor);
  const D::V high = D::Set(ceiling);
  const D::V amounts = D::Set(amount);
  const D::V rests = D::Set(rest);
  auto lanes = [&](int32_t i) {
    const D::V r = D::Max(D::LoadFloats(gains + i), floors);
    const D::V p = D::Max(D::LoadFloats(processed + i), floors);
    D::V g;
    if constexpr (kMode == 0) {
      g = D::Div(r, p);
    } else if constexpr (kMode == 1) {
      g = D::Min(D::Div(r, p), one);
    } else {
      g = D::Max(D::Min(D::Div(low, r), one), low);
    }
    g = D::Min(D::Max(g, low), high);
    D::StoreFloats(gains + i, D::Add(rests, D::Mul(amounts, g)));
    if constexpr (kStereo) {
      const H::V f = H::Load(gains + i);
      H::Store(left + i, H::Mul(H::Load(left + i), f));
      H::Store(right + i, H::Mul(H::Load(right + i), f));
    }
  };
  auto single = [&](int32_t i) { LevelMatchGainAt(gains, processed, left, right, i, mode, floor, ceiling, amount); };
  DoublePasses(n, lanes, single);
}

template <bool kStereo>
void LevelMatchGainsPasses(float* gains, const float* processed, float* left, float* right,
                           int32_t n, int32_t mode, double floor, double ceiling, double amount) {
  if (mode == 0) {
    LevelMatchGainsPass<0, kStereo>(gains, processed, left, right, n, mode, floor, ceiling, amount);
  } else if (mode == 1) {
    LevelMatchGainsPass<1, kStereo>(gains, processed, left, right, n, mode, floor, ceiling, amount);
  } else {
    LevelMatchGainsPass<2, kStereo>(gains, processed, left, right, n, mode, floor, ceiling, amount);
  }
}

void LevelMatchGainsLanes(float* gains, const float* processed, float* left, float* right,
                          int32_t n, int32_t mode, double floor, double ceiling, double amount) {
  if (left != nullptr) {
    LevelMatchGainsPasses<true>(gains, processed, left, right, n, mode, floor, ceiling, amount);
  } else {
    LevelMatchGainsPasses<false>(gains, processed, left, right, n, mode, floor, ceiling, amount);
  }
}

// A sample is finite where the largest float is at least its magnitude (which a NaN never is).
void MeanSquarePairLanes(float* out, const float* a, const float* b, int32_t n, float scale) {
  using F = FloatLanes;
  const F::V largest = F::Set(FLT_MAX);
  const F::V scales = F::Set(scale);
  auto finite = [&](F::V v) { return F::And(v, F::GreaterEqual(largest, F::Abs(v))); };
  FloatPasses(
      n,
      [&](int32_t i) {
        const F::V u = finite(F::Load(a + i));
        const F::V v = finite(F::Load(b + i));
        F::Store(out + i, F::Mul(F::Add(F::Mul(u, u), F::Mul(v, v)), scales));
      },
      [&](int32_t i) { MeanSquarePairAt(out, a, b, i, scale); });
}

// A power's amplitude, as PowerAmplitudeAt forms it: the square root of the power, an
// infinity or NaN taken as the largest float where it is above zero and as zero otherwise.
// The maximum with zero first keeps a negative zero, as std::max(v, 0.0f) does.
template <typename F>
inline __attribute__((always_inline)) typename F::V AmplitudeLanes(typename F::V v, typename F::V largest,
                                                                  typename F::V zero) {
  const typename F::V finite = F::GreaterEqual(largest, F::Abs(v));
  const typename F::V replaced = F::And(F::Greater(v, zero), largest);
  const typename F::V good = F::Select(finite, v, replaced);
  return F::Sqrt(F::Max(zero, good));
}

void PowerAmplitudesLanes(float* x, float* offsets, int32_t n, float offset) {
  using F = FloatLanes;
  const F::V largest = F::Set(FLT_MAX);
  const F::V zero = F::Zero();
  const F::V offsetLanes = F::Set(offset);
  auto amplitudes = [&](int32_t i) {
    const F::V v = F::Load(x + i);
    const F::V amplitude = AmplitudeLanes<F>(v, largest, zero);
    F::Store(x + i, amplitude);
    return amplitude;
  };
  auto single = [&](int32_t i) { PowerAmplitudeAt(x, nullptr, i, offset); };
  if (offsets == nullptr) {
    FloatPasses(n, [&](int32_t i) { amplitudes(i); }, single);
    return;
  }
  FloatPasses(
      n, [&](int32_t i) { F::Store(offsets + i, F::Add(amplitudes(i), offsetLanes)); },
      [&](int32_t i) { PowerAmplitudeAt(x, offsets, i, offset); });
}

// PowerAmplitudes with the logarithms of the offset copies in their place, the copies never
// stored and read again: four vectors' amplitudes go on to their logarithms. Those are
// LogFloats' of the copies to the bit: LogFloats groups the elements in fours from the first,
// four vectors here start at a multiple of four, and a run of them holding a copy outside the
// positive normal floats, and what is left after the runs, go through LogFloats itself from the
// copies (outside the loop, whose constants then stay in registers).
void PowerAmplitudeLogsLanes(float* x, float* logs, int32_t n, float offset) {
  using F = FloatLanes;
  constexpr int32_t W = F::kLanes;
  const F::V largest = F::Set(FLT_MAX);
  const F::V zero = F::Zero();
  const F::V offsets = F::Set(offset);
  const F::V low = F::Set(1.17549435e-38f);
  const F::V high = F::Set(3.40282347e+38f);
  auto copy = [&](int32_t i) {
    const F::V v = F::Load(x + i);
    const F::V amplitude = AmplitudeLanes<F>(v, largest, zero);
    F::Store(x + i, amplitude);
    return F::Add(amplitude, offsets);
  };
  auto inside = [&](F::V o) { return F::And(F::GreaterEqual(o, low), F::GreaterEqual(high, o)); };
  int32_t i = 0;
  for (; i + 4 * W <= n; i += 4 * W) {
    const F::V o0 = copy(i);
    const F::V o1 = copy(i + W);
    const F::V o2 = copy(i + 2 * W);
    const F::V o3 = copy(i + 3 * W);
    if (!F::All(F::And(F::And(inside(o0), inside(o1)), F::And(inside(o2), inside(o3))))) {
      F::Store(logs + i, o0);
      F::Store(logs + i + W, o1);
      F::Store(logs + i + 2 * W, o2);
      F::Store(logs + i + 3 * W, o3);
      PowerAmplitudesLanes(x + i + 4 * W, logs + i + 4 * W, n - i - 4 * W, offset);
      LogFloats(logs + i, logs + i, n - i);
      return;
    }
    F::Store(logs + i, BlockLogLanes<F>(o0));
    F::Store(logs + i + W, BlockLogLanes<F>(o1));
    F::Store(logs + i + 2 * W, BlockLogLanes<F>(o2));
    F::Store(logs + i + 3 * W, BlockLogLanes<F>(o3));
  }
  if (i == n) return;
  PowerAmplitudesLanes(x + i, logs + i, n - i, offset);
  LogFloats(logs + i, logs + i, n - i);
}

// The inputs of LevelFollowerPowerPair: a's and b's powers become their amplitudes, and the
// logarithms of the amplitudes' offset copies go into logA and logB, eight elements of a block
// at a time and at least four steps before the steps read them. The steps wait on the chains'
// e^x and ln x and leave the ports free, so this work hides under them, where as a pass of its
// own ahead of the steps it was about a twentieth of the mode's time. It hides best spread
// among the steps: a's eight after the first step of a group of four and b's after the third,
// in every other group. The logarithms are PowerAmplitudeLogs' to the bit: the groups of four
// run from a and b as LogFloats' do, whatever runs the updates end, and each goes through the
// lanes when all its copies are positive normal floats and through LogFloats itself when not;
// what is left after the whole eights goes through PowerAmplitudes and LogFloats as there
// (every lane of these operations depends on its own element only, so the width cannot show).
//
// With kNormalOffset (an offset that is a positive normal float, which OffsetKeepsCopiesNormal
// tests once a call), every copy is one too without a test: an amplitude is the square root of
// a finite float of at least zero (or of -0), so it lies in [-0, 2^64], and a copy, rounded
// from it plus the offset, in [offset, FLT_MAX] (2^64 is below half a unit in the last place of
// FLT_MAX, so even the largest offset rounds back to it).
inline bool OffsetKeepsCopiesNormal(float offset) {
  return offset >= 1.17549435e-38f && offset <= 3.40282347e+38f;
}

template <bool kNormalOffset>
struct PowerFollowerInputs {
  float* a;
  float* b;
  float* logA;
  float* logB;
  int32_t n;
  float offset;
  int32_t formed = 0;

  // Forms the groups up to end (at most n), eight elements of both blocks at a time.
  inline __attribute__((always_inline)) void Ahead(int32_t end) {
    while (formed < end) {
      FormA();
      FormB();
    }
  }
  // Whether the groups up to end are still to form: then FormA and FormB form the next eight.
  inline __attribute__((always_inline)) bool Due(int32_t end) const { return formed < end; }
  inline __attribute__((always_inline)) void FormA() {
    if (formed + 8 <= n) {
      FormEight(a + formed, logA + formed);
    } else {
      FormRest(a + formed, logA + formed, n - formed);
    }
  }
  inline __attribute__((always_inline)) void FormB() {
    if (formed + 8 <= n) {
      FormEight(b + formed, logB + formed);
      formed += 8;
    } else {
      FormRest(b + formed, logB + formed, n - formed);
      formed = n;
    }
  }

  inline __attribute__((always_inline)) void FormEight(float* x, float* logs) {
    using F = Float8Lanes;
    const F::V v = F::Load(x);
    const F::V largest = F::Set(FLT_MAX);
    const F::V zero = F::Zero();
    const F::V amplitude = AmplitudeLanes<F>(v, largest, zero);
    F::Store(x, amplitude);
    const F::V o = F::Add(amplitude, F::Set(offset));
    bool normal = true;
    if constexpr (!kNormalOffset) {
      normal = F::All(F::And(F::GreaterEqual(o, F::Set(1.17549435e-38f)),
                             F::GreaterEqual(F::Set(3.40282347e+38f), o)));
    }
    if (__builtin_expect(normal, 1)) {
      // The steps hold the registers: the logarithm's constants are read where they are used
      // (the empty statement keeps the compiler from making registers of them again).
      const BlockLogRows* rows = &kBlockLogRows;
      __asm__("" : "+r"(rows));
      F::Store(logs, BlockLogLanes<F>(o, BlockLogRowConstants<F>{rows}));
    } else {
      F::Store(logs, o);
      LogFloats(logs, logs, 8);
    }
  }

  __attribute__((noinline)) void FormRest(float* x, float* logs, int32_t count) {
    PowerAmplitudesLanes(x, logs, count, offset);
    LogFloats(logs, logs, count);
  }
};

}  // namespace

// The slots' own builds.
void LevelMatchGains(float* gains, const float* processed, float* left, float* right, int32_t n,
                     int32_t mode, double floor, double ceiling, double amount) {
  LevelMatchGainsLanes(gains, processed, left, right, n, mode, floor, ceiling, amount);
}

void MeanSquarePair(float* out, const float* a, const float* b, int32_t n, float scale) {
  MeanSquarePairLanes(out, a, b, n, scale);
}

void PowerAmplitudes(float* x, float* offsets, int32_t n, float offset) {
  PowerAmplitudesLanes(x, offsets, n, offset);
}

void PowerAmplitudeLogs(float* x, float* logs, int32_t n, float offset) {
  PowerAmplitudeLogsLanes(x, logs, n, offset);
}

void LevelFollowerPowerPair(float* a, float* b, float* logA, float* logB, double* chains,
                            int32_t* due, int32_t n, float offset, YLevelFollowerUpdate update,
                            void* context) {
  if (OffsetKeepsCopiesNormal(offset)) {
    LevelFollowerPairSteps(a, b, logA, logB, chains, due, n, update, context,
                           PowerFollowerInputs<true>{a, b, logA, logB, n, offset});
  } else {
    LevelFollowerPairSteps(a, b, logA, logB, chains, due, n, update, context,
                           PowerFollowerInputs<false>{a, b, logA, logB, n, offset});
  }
}
