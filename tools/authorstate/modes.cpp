#include "modes.h"

#include <cmath>
#include <stdexcept>

#include "control/ylfo.h"
#include "dsp/envelope/yenvelopepoint.h"
#include "modules/yeqsplit.h"
#include "modules/ymorph.h"
#include "multiband/yaudiopluginmb.h"

namespace author {

namespace {

// The chain's multiparameters: 0 "A/B", 1 "Invert", 2 and 3 the mode's own two.
YMultiParameter* M(Chain& chain, int32_t index) { return chain.host->MultiParameters[index]; }

// The A/B position as the chain uses it: with "Invert" (the second multiparameter) on, B
// takes A's place and A B's.
const char* const kCrossing = "(x+mp2-2*x*mp2)";
// Split modes cross their two parts one after the other: the first in the first half of the
// A/B travel, the second in the second half, so the middle holds the first part of one input
// and the second of the other.
const std::string kFirstHalf = std::string("min(1,2*") + kCrossing + ")";
const std::string kSecondHalf = std::string("max(0,2*") + kCrossing + "-1)";

YParameterLink* Cross(Chain& chain, Slot* slot, const char* parameter, double from, double to,
                      const std::string& formula = kCrossing) {
  YParameterLink* link = Link(M(chain, 0), Find(slot, parameter), from, to);
  Formula(link, formula);
  return link;
}

// A ratio's input gain from -12 dB to +12 dB over the multiparameter's travel.
void Level(YMultiParameter* multi, Slot* slot, const char* parameter = "Input") {
  Link(multi, Find(slot, parameter), 0.25, 0.75);
}

void Own(Chain& chain, int32_t index, double value, const char* info) {
  YMultiParameter* multi = M(chain, index);
  SetValue(multi, value);
  multi->Info = Text(info);
}

// ---- modes of one module per input and a ratio ----

// A module on A (row 0) and the same on B (row 3), crossfaded by A/B.
struct Pair {
  Slot* a;
  Slot* b;
  Slot* ratio;
};
// The plug-in core's output limiter on a module: nothing below full scale changes, and a loud
// input that the module spreads into a peakier signal (random phases, a tail, moved partials)
// leaves it at full scale instead of up to 13 dB over it.
void Limited(Slot* slot) { slot->Module->Limiter = true; }

Pair MakePair(Chain& chain, const char* type) {
  Pair pair;
  pair.a = chain.Place(0, 0, type, "A");
  pair.b = chain.Place(3, 0, type, "B");
  pair.ratio = chain.Place(0, 1, "Ratio", "A/B", {0, 3});
  Cross(chain, pair.ratio, "Ratio", 0, 1);
  chain.OnlyFirstRowOut();
  return pair;
}

void Filter(Chain& chain) {
  // A keeps the band below a split point and B the band above it; the split falls from
  // 20 kHz to 20 Hz as A/B moves from A to B, so B rises into the spectrum from the top.
  // Each side is two 12 dB/octave sections of Q 0.707 in a row (24 dB/octave): such low- and
  // high-passes at one frequency add up to an all-pass, flat. The module's own 24 dB/octave
  // Butterworth pair peaks 3 dB at the split, its two halves in phase there at -3 dB each.
  Slot* a = chain.Place(0, 0, "Band-pass", "A");
  Slot* a2 = chain.Place(0, 1, "Band-pass", "A2");
  Slot* b = chain.Place(3, 0, "Band-pass", "B");
  Slot* b2 = chain.Place(3, 1, "Band-pass", "B2");
  Slot* ratio = chain.Place(0, 2, "Ratio", "A/B", {0, 3});
  Cross(chain, ratio, "Ratio", 0, 1);
  chain.OnlyFirstRowOut();
  for (Slot* s : {a, a2}) {
    Set(s, "Low-pass filter - Low-pass filter", "On");
    Set(s, "Low-pass filter - Slope", "LP 12");
    Cross(chain, s, "Low-pass filter - Frequency", 1, 0);
  }
  for (Slot* s : {b, b2}) {
    Set(s, "High-pass filter - High-pass filter", "On");
    Set(s, "High-pass filter - Slope", "HP 12");
    Cross(chain, s, "High-pass filter - Frequency", 1, 0);
  }
  // The two bands add up: a crossfade on top of the split would take 6 dB off the middle of
  // the travel. Only the outer quarters fade B in and A out, so that each end gives its input
  // alone (the split is near the edge of the spectrum there).
  Set(ratio, "Mode", "Cut");
  // The all-pass that the two bands add up to turns the flat tops of a full-scale square wave
  // into peaks up to 9 dB over full scale, wherever the split lies.
  Limited(ratio);
}

void Transformed(Chain& chain, void (*voice)(Slot*)) {
  Pair p = MakePair(chain, "Transformer");
  voice(p.a);
  voice(p.b);
  Limited(p.a), Limited(p.b);
}

void Diffuser(Chain& chain) {
  // Short spectral smearing with random phases: transients and tones dissolve into a cloud
  // that keeps each input's colour.
  Transformed(chain, [](Slot* s) {
    Set(s, "Globals - Smearing", "70");
    Set(s, "Smearing settings - Length", "60");
    Set(s, "Smearing settings - Blur", "60");
    Set(s, "Smearing settings - Keep phase", "Off");
    Set(s, "Globals - Variate", "20");
    // Smearing spreads the energy thin; this brings the cloud back to the input's level (9 dB
    // left it 2 dB above, with the demo's drums peaking over full scale).
    Set(s, "Gain", "8");
  });
}

void Blur(Chain& chain) {
  // Long smearing: notes run into each other over a third of a second.
  Transformed(chain, [](Slot* s) {
    Set(s, "Globals - Smearing", "85");
    Set(s, "Smearing settings - Length", "300");
    Set(s, "Smearing settings - Blur", "100");
    Set(s, "Smearing settings - Keep phase", "Off");
    Set(s, "Gain", "9");
  });
}

// Frames of 4096 samples at 48 kHz, a new one every 10 ms: at the module's 2048 the notes of a
// chord share regions (a third of an A-major triad's power left its notes), and at its four
// frames a frame length the part of a bin by which a moved partial misses its own frequency
// beats against the overlapping frames at the frame rate (sidebands 48 to 61 dB down); with
// eight and a half frames overlapping they fall below -90 dB.
void FineFrames(Slot* s) {
  SetNormalized(s, "Spectral settings - Buffer size", 4.0 / 6);
  Set(s, "Spectral settings - Resolution", "10");
}

void Pitch(Chain& chain) {
  // "Up" raises A by up to an octave, "Down" lowers B by up to one.
  Pair p = MakePair(chain, "Transformer");
  for (Slot* s : {p.a, p.b}) Set(s, "Gain", "-3"), FineFrames(s), Limited(s);
  Link(M(chain, 3), Find(p.a, "Globals - Pitch shift"), 0.5, 0.75);
  Link(M(chain, 2), Find(p.b, "Globals - Pitch shift"), 0.5, 0.25);
  Own(chain, 2, 1, "<name>Down</name> lowers input B by up to an octave.");
  Own(chain, 3, 1, "<name>Up</name> raises input A by up to an octave.");
}

void Shift(Chain& chain) {
  // Frequency shifting: "Up" moves every partial of A up by up to 1000 Hz, "Down" moves those
  // of B down; harmonic sounds turn inharmonic and metallic.
  Pair p = MakePair(chain, "Transformer");
  for (Slot* s : {p.a, p.b}) Set(s, "Gain", "-3"), FineFrames(s), Limited(s);
  // The shift is 1000 Hz times the cube of the parameter's travel: the cube root makes "Up"
  // and "Down" move in plain hertz, 0.3 giving 300 Hz.
  Formula(Link(M(chain, 3), Find(p.a, "Globals - Frequency shift"), 0.5, 1), "x^(1/3)");
  Formula(Link(M(chain, 2), Find(p.b, "Globals - Frequency shift"), 0.5, 0), "x^(1/3)");
  Own(chain, 2, 0.3, "<name>Down</name> shifts the frequencies of input B down by up to 1000 Hz.");
  Own(chain, 3, 0.3, "<name>Up</name> shifts the frequencies of input A up by up to 1000 Hz.");
}

void Wash(Chain& chain) {
  // A long hall with most of its level in the tail: both inputs wash out.
  Pair p = MakePair(chain, "Glimmerhall");
  for (Slot* s : {p.a, p.b}) {
    Set(s, "Globals - Dry/Wet", "70");
    Set(s, "Globals - Length", "6000");
    Set(s, "Globals - Size", "80");
    Set(s, "Globals - Predelay", "20");
    Set(s, "Globals - Low-cut", "120");
    // A modulated input beats a held tone against its own tail (by up to 37 dB in 20 ms),
    // and the damping shelves take every line's loss past the length (3.9 s of decay for
    // 6 s): the hall stays plain, and decays in its length at every rate.
    Set(s, "Designer - Modulation", "Off");
    Set(s, "Damp Low - Damp Low", "Off");
    Set(s, "Damp High - Damp High", "Off");
    // Undamped, the tail holds more of the level: 1 dB keeps the hall near the input's level
    // and a held full-scale tone within 6 dB over full scale.
    Set(s, "Globals - Gain", "1");
    Limited(s);
  }
}

void Redux(Chain& chain) {
  // The destroyer's rate reducer, sample-and-hold and bit crusher after a driven amp, trimmed
  // back in level.
  Pair p = MakePair(chain, "Distortion");
  for (Slot* s : {p.a, p.b}) {
    // The amp's input stage multiplies by 14 (23 dB) before "Drive": -5 dB of it is the
    // amp's 18 dB.
    Set(s, "Amp simulator - Drive", "-5");
    // The input high-pass at its lowest, 20 Hz: at the default colour it sat at 320 Hz and
    // took the bass away before the crusher could hold it.
    Set(s, "Amp simulator - Color", "0");
    // Without the drifting irregularities, whose lopsided curve put a DC offset on the held
    // steps once no equaliser took it out.
    Set(s, "Amp simulator - Imperfection", "0");
    Set(s, "Destroyer - Destroyer", "On");
    Set(s, "Destroyer - Reducer", "4000");
    // Held steps of 12 samples at 48 kHz (a hold of 0.23 ms and the next sample: 4 kHz) on
    // a grid of 32 steps per unit, at their full amounts: a part blended with the unheld,
    // unquantised signal neither holds nor lands on the grid.
    Set(s, "Destroyer - S&H", "100");
    Set(s, "Destroyer - S&H character", "23");
    Set(s, "Destroyer - Crusher", "100");
    Set(s, "Destroyer - Crusher bits", "5");
    // The tone equaliser after the destroyer stays for its 50 Hz high-pass, which takes out
    // the offset that clipping a lopsided signal (a kick drum) leaves, as flat as it goes:
    // its default cut 21 dB above 4 kHz, where the steps' images lie, and 9 dB at 750 Hz.
    Set(s, "Equalizer - Bass", "0");
    Set(s, "Equalizer - Middle", "6");
    Set(s, "Equalizer - Presence", "0");
    Set(s, "Equalizer - Treble", "12");
    Set(s, "Output", "-6.8");
  }
}

void Morph(Chain& chain) {
  // One spectral morph: A/B moves the morph from A's spectrum to B's; "Invert" swaps which
  // input gives the spectral envelope.
  Slot* morph = chain.Place(0, 0, "Morph", "Morph", {0, 3});
  Link(M(chain, 0), Find(morph, "Ratio - Ratio"), 0, 1);
  Link(M(chain, 1), Find(morph, "Settings - Swap A and B"), 0, 1);
  // The switch shows the morph's own "Off" and "On" (the product's "Invert" shows this one).
  M(chain, 1)->ValueMode = 2;
  // A's fine structure (A fully flattened by its local mean) under B's envelope, with
  // nothing else shaping either: the module's default tilt, compressions and output
  // flattening coloured even a sound morphed with itself by -11 to +9 dB halfway, and A only
  // half flattened kept A's own envelope under B's.
  Set(morph, "A - Tone", "0");
  Set(morph, "A - Compression", "0");
  Set(morph, "A - Flattening", "100");
  Set(morph, "B - Compression", "0");
  Set(morph, "Output - Compression", "0");
  Set(morph, "Output - Flattening", "0");
  // Curve B read through the module's width rule for B (p(c) = 1.6c^3 - 2c^2 + 1.4c, where
  // A's width follows c itself) gives both windows one width at every ratio: A's detail finer
  // than the width under B's envelope coarser than it, so that a sound morphed with itself
  // comes back as it went in, from its own envelope at A to its own fine structure at B.
  auto* module = dynamic_cast<YMorph*>(morph->Module);
  if (module == nullptr) throw std::runtime_error("Morph is not a YMorph");
  YEnvelope& curve = module->CurveB;
  curve.DeletePoints(false);
  const int32_t segments = 32;
  for (int32_t i = 0; i <= segments; ++i) {
    const double x = curve.MinX + (curve.MaxX - curve.MinX) * i / segments;
    const double target = (x - curve.MinX) / (curve.MaxX - curve.MinX);
    // p is increasing from p(0) = 0 to p(1) = 1: its inverse by halving.
    double lo = 0, hi = 1;
    for (int32_t step = 0; step < 60; ++step) {
      const double c = 0.5 * (lo + hi);
      (((1.6 * c - 2) * c + 1.4) * c < target ? lo : hi) = c;
    }
    YEnvelopePoint point(x, curve.MinY + (curve.MaxY - curve.MinY) * 0.5 * (lo + hi), 0.0);
    point.Flags = YEnvelopePoint::DefaultFlags | (i == 0 || i == segments ? YEnvelopePoint::FixedX : 0);
    curve.AddPoint(point);
  }
  curve.BumpChangeCounter();
  // The morph's level follows the summed larger of A's and B's magnitudes: away from the
  // middle the far input's part of that reference is faded out (its input gain, which
  // reaches nothing else here, falls from 0 dB at the middle to -24 dB at the near end), so
  // the travel leaves A and reaches B at their own levels instead of several dB over them.
  Formula(Link(M(chain, 0), Find(morph, "A - Gain"), 0, 0.5), "max(0,1+log10(min(1,2*(1-x))+1e-9)*20/24)");
  Formula(Link(M(chain, 0), Find(morph, "B - Gain"), 0, 0.5), "max(0,1+log10(min(1,2*x)+1e-9)*20/24)");
  chain.OnlyFirstRowOut();
}

// ---- modes that split both inputs in two and cross the parts ----

// Splitters on A (rows 0, 1) and B (rows 3, 4), a ratio per part (rows 0 and 1), both rows out.
struct Split {
  Slot* a;
  Slot* b;
  Slot* first;
  Slot* second;
};
Split MakeSplit(Chain& chain, const char* type, int32_t column = 0) {
  Split s;
  s.a = chain.Place(0, column, type, "A");
  s.b = chain.Place(3, column, type, "B");
  s.first = chain.Place(0, column + 1, "Ratio", std::string(M(chain, 2)->Name.IsEmpty() ? "First" : Utf8(M(chain, 2)->Name)), {0, 3});
  s.second = chain.Place(1, column + 1, "Ratio", std::string(Utf8(M(chain, 3)->Name)), {1, 4});
  Cross(chain, s.first, "Ratio", 0, 1, kFirstHalf);
  Cross(chain, s.second, "Ratio", 0, 1, kSecondHalf);
  Level(M(chain, 2), s.first);
  Level(M(chain, 3), s.second);
  for (int32_t r = 2; r < chain.host->OutputEnabled.count; ++r) chain.host->OutputEnabled[r] = 0;
  return s;
}

Split Crossed(Chain& chain, const char* crossover, const char* first, const char* second) {
  Split s = MakeSplit(chain, "Crossover");
  for (Slot* x : {s.a, s.b}) Set(x, "Crossover", crossover);
  Own(chain, 2, 0.5, first);
  Own(chain, 3, 0.5, second);
  return s;
}

void Spectrum(Chain& chain) {
  Split s = Crossed(chain, "Spectrum", "<name>Noise</name> sets the level of the noisy, weak part of the spectra.",
                    "<name>Tone</name> sets the level of the tonal, strong part of the spectra.");
  for (Slot* x : {s.a, s.b}) {
    // The split level sits at its top, 0 dB: a bin of white noise lies about 4 dB under the
    // noise's RMS level whatever the frame size, a sine's peak bin 21 dB over the sine's level
    // at a frame of 2048, so noise up to full scale counts as noise and tones from -21 dBFS
    // up as tone. The default split (-31 dB) counted noise from -25 dBFS up as tone.
    Set(x, "Band limit 1", "20 kHz");
    // The default slope (1.35) shares bins over 4.4 dB either side of the split, which gave
    // full-scale noise's loudest bins a tone's share: it dropped only 15 dB halfway. A tone's
    // side lobes follow its peak (the splitter spreads it), so a steeper split costs tones
    // nothing.
    SetNormalized(x, "Level slope", 0.75);
  }
}

void Transients(Chain& chain) {
  Crossed(chain, "Tonal/Transient", "<name>Sustain</name> sets the level of the sustained part of the sounds.",
          "<name>Attack</name> sets the level of the transients.");
}

// A link from the chain's modulator to a parameter of its table: the target follows the
// modulator's output from 0 to 1 over its whole range.
void Follow(YAudioPlugin::YLFO* lfo, YAudioPlugin* owner, YParameter* target) {
  auto* link = new YParameterLink(owner);
  int32_t row = 0;
  link->ParameterName = Text(RowName(owner, target, &row));
  link->TargetIndex = row;
  link->FullRange = YParameterLink::Up;
  link->Value.value.Set(0);
  link->Range.value.Set(1);
  YLock lock(&lfo->ListLock, true, true);
  lfo->Links.Add(link);
}

void Dynamics(Chain& chain) {
  Split s = MakeSplit(chain, "Crossover");
  if (chain.host->Modulators.count < 2) throw std::runtime_error("the Dynamics chain has fewer than two modulators");
  // Each input is split by its own level: the chain's first modulator follows A (the main
  // input) into A's crossover, the second B (the side-chain) into B's. Their square-root
  // curve over -120..0 dB makes the crossovers' "Level value" (shown as 20 log10 of its
  // square) the level itself in dB, so the split levels read as input levels: -24 dB RMS.
  for (int32_t side = 0; side < 2; ++side) {
    YAudioPlugin::YLFO* lfo = chain.host->Modulators[side];
    lfo->mode = kModulatorFollower;
    lfo->follower.followerMode = kFollowerSquared;
    lfo->follower.levelMin.value.Set(-120);
    lfo->follower.levelMax.value.Set(0);
    lfo->sideChain.SetOn(side == 1);
    lfo->enabled.SetNormalized(1);
    Slot* x = side == 0 ? s.a : s.b;
    Set(x, "Crossover", "Level");
    // The split level -24 dB: a band limit's travel x is the level 20 log10(x^2).
    SetNormalized(x, "Band limit 1", std::pow(10.0, -24.0 / 40));
    Follow(lfo, chain.host, Find(x, "Level value"));
  }
  Own(chain, 2, 0.5, "<name>Quiet</name> sets the level of the parts below -24 dB.");
  Own(chain, 3, 0.5, "<name>Loud</name> sets the level of the parts above -24 dB.");
}

void Liquid(Chain& chain) {
  Split s = MakeSplit(chain, "EQ split");
  // A comb of third-octave bands over 20 Hz to 20 kHz: the odd bands leave on the first
  // output, the even ones (the rest) on the second, so A and B interleave in frequency.
  for (Slot* x : {s.a, s.b}) {
    auto* eq = dynamic_cast<YEqSplit*>(x->Module);
    if (eq == nullptr) throw std::runtime_error("EQ split is not a YEqSplit");
    YEnvelope& shape = eq->Shape;
    shape.DeletePoints(false);
    const double first = shape.MinX;
    const double last = shape.MaxX;
    const int32_t bands = 30;
    for (int32_t i = 0; i <= bands; ++i) {
      YEnvelopePoint point;
      point.x = first + (last - first) * i / bands;
      point.y = i % 2 == 0 ? 1 : 0;
      point.Type = kCurveSmooth1;
      shape.AddPoint(point);
    }
    shape.BumpChangeCounter();
  }
  Own(chain, 2, 0.5, "<name>Odd</name> sets the level of the odd third-octave bands.");
  Own(chain, 3, 0.5, "<name>Even</name> sets the level of the even third-octave bands.");
}

void StereoLike(Chain& chain, const char* split, const char* join, const char* first, const char* second) {
  MakeSplit(chain, split);
  chain.Place(0, 2, join, "Join", {0, 1});
  chain.OnlyFirstRowOut();
  Own(chain, 2, 0.5, first);
  Own(chain, 3, 0.5, second);
}

void Stereo(Chain& chain) {
  StereoLike(chain, "LR to MS", "MS to LR", "<name>Mid</name> sets the level of the mid signal.",
             "<name>Side</name> sets the level of the side signal.");
}

void Pan(Chain& chain) {
  StereoLike(chain, "LR to L and R", "L and R to LR", "<name>Left</name> sets the level of the left channel.",
             "<name>Right</name> sets the level of the right channel.");
}

void Multi(Chain& chain) {
  // One multiband ratio of six bands: the odd bands cross from A to B in the first half of
  // the A/B travel, the even ones in the second.
  Slot* ratio = chain.Place(0, 0, "Ratio MB", "Bands", {0, 3});
  YXmlItem bands;
  YVariant six;
  six.SetInt32(6);
  bands.SetAttribute("BandCount", six);
  // Without a first band's element the settings count as those of a plug-in of one band.
  for (int32_t band = 0; band < 6; ++band) bands.AppendSubItem(Text("band" + std::to_string(band)));
  YArchive load{0, &bands};
  ratio->Module->Store(load);
  auto* mb = dynamic_cast<YAudioPluginMB*>(ratio->Module);
  if (mb == nullptr || mb->GetActiveBandCount() != 6) throw std::runtime_error("Ratio MB did not take six bands");
  const char* limits[5] = {"120", "400", "1200", "3500", "9000"};
  for (int32_t i = 0; i < 5; ++i) Set(ratio, "Band limit " + std::to_string(i + 1), limits[i]);
  // Linear-phase bands add up to the input itself, delayed: with analog bands the wet path is
  // an all-pass even at A/B 0, and mixed with the dry path it combs.
  Set(ratio, "Crossover type", "Linear-phase");
  for (int32_t band = 1; band <= 6; ++band) {
    const bool odd = band % 2 == 1;
    Cross(chain, ratio, ("Band " + std::to_string(band) + " - Ratio").c_str(), 0, 1, odd ? kFirstHalf : kSecondHalf);
    Link(M(chain, odd ? 2 : 3), Find(ratio, "Band gain " + std::to_string(band)), 0.25, 0.75);
  }
  chain.OnlyFirstRowOut();
  Own(chain, 2, 0.5, "<name>Odd</name> sets the level of bands 1, 3 and 5.");
  Own(chain, 3, 0.5, "<name>Even</name> sets the level of bands 2, 4 and 6.");
}

void Follower(Chain& chain) {
  // Each input takes the other's dynamics: A follows B's level, B follows A's. "Steal" is how
  // much of the other's dynamics is imposed, "Keep" how much of the untouched input is mixed
  // back; A/B crossfades the two results.
  chain.Place(1, 0, "VolPan", "A kept", {0});
  Slot* aFollows = chain.Place(0, 0, "Brumolt", "A follows B", {0, 3});
  Slot* bFollows = chain.Place(4, 0, "Brumolt", "B follows A", {3, 0});
  for (Slot* s : {aFollows, bFollows}) {
    Set(s, "Globals - Side-chain", "On");
    Set(s, "Globals - Speed", "20");
    Set(s, "Amp - Amp", "Off");
    Set(s, "Compressor - Compressor", "Off");
    Set(s, "Convolution - Convolution", "Off");
    Link(M(chain, 2), Find(s, "Globals - Dynamics"), 0, 1);
  }
  Slot* keepA = chain.Place(0, 1, "Ratio", "Keep A", {0, 1});
  Slot* keepB = chain.Place(3, 1, "Ratio", "Keep B", {4, 3});
  for (Slot* s : {keepA, keepB}) Link(M(chain, 3), Find(s, "Ratio"), 0, 1);
  Slot* mixer = chain.Place(0, 2, "Mixer", "A/B", {0, 3});
  // Equal power across the travel: each input's gain is the square root of its share. The
  // volume's gain is the square of its value, and its value the square of its travel, so the
  // travel is the eighth root of the share (0.7071 of the travel is the volume 1, 0 dB).
  Cross(chain, mixer, "Input 1 - Volume", 0, 0.7071, std::string("sqrt(sqrt(sqrt(1-") + kCrossing + ")))");
  Cross(chain, mixer, "Input 2 - Volume", 0, 0.7071, std::string("sqrt(sqrt(sqrt(") + kCrossing + ")))");
  chain.OnlyFirstRowOut();
  Own(chain, 2, 1, "<name>Steal</name> sets how much of the other input's dynamics each input takes.");
  Own(chain, 3, 0, "<name>Keep</name> mixes the untouched inputs back in.");
}

}  // namespace

const ModeBuilder kModes[16] = {
    {"Filter", {}, Filter},
    {"Spectrum", {"Noise", "Tone"}, Spectrum},
    {"Morph", {}, Morph},
    {"Stereo", {"Mid", "Side"}, Stereo},
    {"Pan", {"Left", "Right"}, Pan},
    {"Transients", {"Sustain", "Attack"}, Transients},
    {"Dynamics", {"Quiet", "Loud"}, Dynamics},
    {"Follower", {"Steal", "Keep"}, Follower},
    {"Liquid", {"Odd", "Even"}, Liquid},
    {"Multi", {"Odd", "Even"}, Multi},
    {"Diffuser", {}, Diffuser},
    {"Wash", {}, Wash},
    {"Blur", {}, Blur},
    {"Pitch", {"Down", "Up"}, Pitch},
    {"Shift", {"Down", "Up"}, Shift},
    {"Redux", {}, Redux},
};

}  // namespace author
