#include "generator/ysignalgenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <emmintrin.h>

#include "core/ykeywordtable.h"
#include "core/yrandom.h"
#include "generator/yshapecatalogue.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kN = YSignalGenerator::kTableSize;
static_assert(kN % 4 == 0, "the table is rendered four samples a step");
const char* const kModeNames[2] = {"Normal", "Harmonics"};

// lerp over a periodic table: k and k + 1 taken modulo the period.
inline double Lerp(const float* x, double p) {
  double k = std::floor(p);
  const double f = p - k;
  int32_t i = static_cast<int32_t>(k) % kN;
  if (i < 0) i += kN;
  const int32_t j = (i + 1) % kN;
  return x[i] + f * (x[j] - x[i]);
}

bool IsDefaultPattern(const double* values) {
  for (int32_t i = 0; i < YShapeSettings::kSteps; ++i) {
    const double d = (i & 1) == 0 ? 1.0 : -1.0;
    if (std::fabs(values[i] - d) >= 1e-10) return false;
  }
  return true;
}

bool IsDefaultShape(const YEnvelope& e) {
  static const double kPoints[4][2] = {{0, 0}, {0.25, 1}, {0.75, -1}, {1, 0}};
  if (e.GetPointCount() != 4) return false;
  for (int32_t i = 0; i < 4; ++i) {
    if (std::fabs(e.GetPoint(i).x - kPoints[i][0]) >= 1e-10) return false;
    if (std::fabs(e.GetPoint(i).y - kPoints[i][1]) >= 1e-10) return false;
  }
  return true;
}

// A curve of the operations, transferred only while its switch is on.
void StoreCurve(YArchive& operations, const char* name, YEnvelope& curve) {
  YArchive child = operations.ForSubItem(name);
  curve.Store(child, true);
}

bool Empty(const YXmlItem* item) {
  return item->attributes.count == 0 && item->subItems.count == 0;
}

}  // namespace

YShapeSettings::YShapeSettings() {
  for (int32_t i = 0; i < kSteps; ++i) StepValues[i] = (i & 1) == 0 ? 1.0 : -1.0;
}

void SetDefaultShapeEnvelope(YEnvelope& envelope) {
  envelope.DeletePoints(false);
  envelope.BumpChangeCounter();
  envelope.MinY = -1;
  const double xs[4] = {envelope.MinX, 0.25, 0.75, envelope.MaxX};
  const double ys[4] = {0, 1, -1, 0};
  for (int32_t i = 0; i < 4; ++i) {
    YEnvelopePoint* p = envelope.AddPoint(YEnvelopePoint(xs[i], ys[i], 0));
    if (p != nullptr && (i == 0 || i == 3)) p->Flags |= YEnvelopePoint::FixedY;
  }
  envelope.RefreshModulatedPoints();
  envelope.BumpChangeCounter();
}

YHarmonicsSettings::YHarmonicsSettings() {
  std::fill(Magnitudes, Magnitudes + kCount, 0.0f);
  Magnitudes[0] = 1.0f;
}

YGeneratorWorkspace::YGeneratorWorkspace() {
  // Render lies 8 bytes past a 16-byte boundary, as it always did inside the object: the
  // platform's transform takes other plans for aligned arrays, and the Harmonics mode's
  // renders keep their bits.
  buffers_.SetCountZeroed(4 * kSize + 2);
  Render = buffers_.GetData() + 2;
  Work = Render + kSize;
  Copy = Work + kSize;
  Third = Copy + kSize;
  // Planned here, with its work buffer, so that a render on the audio thread neither plans
  // nor allocates.
  Fft.divideInverse = true;
  Fft.SetSize(kSize);
  Fft.AllocateWorkBuffer();
}

const std::shared_ptr<YGeneratorWorkspace>& YGeneratorWorkspace::Common() {
  static const std::shared_ptr<YGeneratorWorkspace> common = std::make_shared<YGeneratorWorkspace>();
  return common;
}

namespace {

// A table's layout: the wave at start, one guard before it and two after it.
void LayWave(float* start, const float* wave, const float* guards) {
  std::copy(wave, wave + kN, start);
  start[-1] = guards[0];
  start[kN] = guards[1];
  start[kN + 1] = guards[2];
}

// A wave of the process with its guards and the inputs that rendered it. Never changed once
// published and never freed, so a table may point at it for as long as the process runs.
struct SharedWave {
  std::string key;
  std::size_t hash = 0;
  double shapeFraction = 0;
  float samples[kN + 3];
};

// The process's shared waves. Bounded: every wave stays, and hosts that load preset after
// preset would otherwise gather them; past the bound renders fill the generators' own
// storage as they did before there were shared waves. A wave is kept from the second render
// of its inputs on: an editor that moves one setting renders each value once, and those
// renders keep to the generator's own storage instead of filling the store. Searched and
// extended under a lock that only threads off the audio thread take.
class SharedWaves {
 public:
  static constexpr std::size_t kLimit = 64;
  static constexpr std::size_t kSeen = 256;

  const SharedWave* Find(const std::string& key, std::size_t hash) {
    const std::lock_guard<std::mutex> guard(mutex_);
    return FindHeld(key, hash);
  }
  bool Full() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return waves_.size() >= kLimit;
  }
  // Whether the inputs of this hash were rendered before (the last kSeen first renders are
  // remembered); a first render is remembered now.
  bool SeenBefore(std::size_t hash) {
    const std::lock_guard<std::mutex> guard(mutex_);
    for (std::size_t i = 0; i < seenCount_; ++i) {
      if (seen_[i] == hash) return true;
    }
    seen_[seenNext_] = hash;
    seenNext_ = (seenNext_ + 1) % kSeen;
    seenCount_ = std::min(seenCount_ + 1, kSeen);
    return false;
  }
  // The wave that serves wave's key from now on: wave itself, or the one another thread
  // published for the same key first; null when the bound is reached.
  const SharedWave* Publish(std::unique_ptr<SharedWave> wave) {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (const SharedWave* found = FindHeld(wave->key, wave->hash)) return found;
    if (waves_.size() >= kLimit) return nullptr;
    waves_.push_back(std::move(wave));
    return waves_.back().get();
  }

 private:
  const SharedWave* FindHeld(const std::string& key, std::size_t hash) const {
    for (const auto& wave : waves_) {
      if (wave->hash == hash && wave->key == key) return wave.get();
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<const SharedWave>> waves_;
  std::size_t seen_[kSeen] = {};
  std::size_t seenNext_ = 0;
  std::size_t seenCount_ = 0;
};

// Made once and never destroyed: generators of objects that outlive the statics' teardown
// may still point at its waves.
SharedWaves& Waves() {
  static SharedWaves* const waves = new SharedWaves;
  return *waves;
}

// The bytes of a render's inputs, each value as it lies in memory: settings that differ in
// any bit (0 and -0 as well) render on their own.
class RenderKey {
 public:
  RenderKey() { bytes.reserve(1024); }
  template <class T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  template <class T>
  void PutArray(const T* values, int32_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char*>(values), sizeof(T) * static_cast<std::size_t>(count));
  }
  // What an evaluator builds its segments from: the ranges and every field of every point.
  // False when the curve's modulated points are in use, which the audio thread may move
  // between the key and the render.
  bool PutCurve(const YEnvelope& curve) {
    const YLock guard(curve.Lock, true, false);
    if (curve.UseModulatedPoints) return false;
    Put(curve.MinX);
    Put(curve.MaxX);
    Put(curve.MinY);
    Put(curve.MaxY);
    const int32_t count = curve.GetPointCount();
    Put(count);
    for (int32_t i = 0; i < count; ++i) {
      const YEnvelopePoint& p = curve.GetPoint(i);
      Put(p.x);
      Put(p.y);
      Put(p.Flags);
      Put(p.cx);
      Put(p.c);
      Put(p.SmoothX1);
      Put(p.SmoothX2);
      Put(p.Type);
      Put(p.SmoothingType);
    }
    return true;
  }
  std::size_t Hash() const { return std::hash<std::string_view>()(bytes); }

  std::string bytes;
};

// The settings' Shape as a render holds it.
double ClampedShape(double shape) { return std::isnan(shape) ? 0.0 : std::clamp(shape, 0.0, 15.0); }

// Everything a render of the generator reads, with the settings block (Normal mode) or the
// harmonics block (Harmonics mode) given; false for the renders that stay apart: a custom
// sample in use (a whole period would go into the key) and a curve in use whose modulated
// points count.
bool PutRenderInputs(RenderKey& key, const YSignalGenerator& g, bool harmonics, const YShapeSettings& a,
                     const YHarmonicsSettings* spectrum) {
  key.Put(harmonics);
  key.Put(g.Mode == 1);
  key.Put(g.Normalize);
  key.Put(g.Invert);
  key.Put(g.Interpolate10);
  if (harmonics) {
    const int32_t count = std::clamp(g.HarmonicCount, 1, YSignalGenerator::kHarmonics);
    key.Put(count);
    key.PutArray(spectrum->Magnitudes, count);
    key.PutArray(spectrum->Phases, count);
    return true;
  }
  if (g.SampleLoaded && a.CustomSampleDepth >= 0.00001) return false;
  for (double v : {a.Shape, a.EnvelopeDepth, a.StepDepth, a.Smoothness, a.CustomSampleDepth, a.Phase, a.Skew, a.FullSkew,
                   a.Halve, a.PostScale, a.PostAdd, g.Fundamental}) {
    key.Put(v);
  }
  key.PutArray(a.HarmonicLevel, YShapeSettings::kHarmonics);
  key.PutArray(a.HarmonicPhase, YShapeSettings::kHarmonics);
  key.PutArray(a.StepValues, YShapeSettings::kSteps);
  key.Put(a.PostEnable);
  key.Put(a.PostWrap);
  key.Put(g.SampleLoaded);
  key.Put(g.StepItemCount);
  key.PutArray(g.StepTypes, YShapeSettings::kSteps);
  key.Put(g.StepBaseLowest);
  // The curves count only where the render reads them.
  const bool withShape = a.EnvelopeDepth >= 0.00001;
  key.Put(withShape);
  if (withShape && !key.PutCurve(g.CustomShape)) return false;
  key.Put(g.TransformEnable);
  if (g.TransformEnable && !key.PutCurve(g.Transform)) return false;
  key.Put(g.AmplitudeTransformEnable);
  if (g.AmplitudeTransformEnable && !key.PutCurve(g.AmplitudeTransform)) return false;
  return true;
}

}  // namespace

YSignalGenerator::YSignalGenerator() : Table(nullptr), workspace_(YGeneratorWorkspace::Common()) {
  storage_.SetCountZeroed(kN + 3);
  Table.start.store(storage_.GetData() + 1, std::memory_order_relaxed);
  ResetSettings(false);
  CommitSettings();
  // Every generator starts from the same settings, so the process renders their wave once
  // (the first generator's render, which publishes it among the shared waves at once) and
  // every later one reads that.
  bool rendered = false;
  static const float* const wave = [&] {
    Update(true);
    rendered = true;
    return static_cast<const float*>(Table);
  }();
  if (!rendered) {
    Table.start.store(wave, std::memory_order_release);
    // As UpdateTable does after its render.
    YEventArgs args{nullptr, this, nullptr};
    TableChanged.Post(&GlobalEventQueue, &args);
  }
  Lock = &OwnLock;
  // Renders and edits of the three curves exclude each other through the render's lock.
  CustomShape.Lock = &OwnLock;
  Transform.Lock = &OwnLock;
  AmplitudeTransform.Lock = &OwnLock;
}

void YSignalGenerator::ResetSettings(bool render) {
  Mode = 0;
  SetDefaultShapeEnvelope(CustomShape);
  StepItemCount = 8;
  StepBaseLowest = true;
  StepQuantization = 1;
  std::fill(StepTypes, StepTypes + YShapeSettings::kSteps, 0);
  Fundamental = 1.0;
  TransformEnable = false;
  AmplitudeTransformEnable = false;
  {
    const YLock guard(Transform.Lock, true, true);
    Transform.DeletePoints(false);
    Transform.SetLine(0, 1);
  }
  {
    const YLock guard(AmplitudeTransform.Lock, true, true);
    AmplitudeTransform.DeletePoints(false);
    AmplitudeTransform.MinX = -1;
    AmplitudeTransform.MinY = -1;
    AmplitudeTransform.SetLine(-1, 1);
  }
  ActiveSettings = YShapeSettings();
  EditedSettings = YShapeSettings();
  SampleLoaded = false;
  if (CustomSampleTable != nullptr) std::fill(CustomSampleTable, CustomSampleTable + kN, 0.0f);
  HarmonicCount = 32;
  Seed = YRandom::Seed();
  SamplePosition = 0.2;
  SampleAveraging = 1.0;
  DetectionMode = 2;
  SampleAvailable = false;
  SourceSample.Clear();
  PeriodSample.Clear();
  if (SampleMagnitudes != nullptr) {
    std::fill(SampleMagnitudes, SampleMagnitudes + kHarmonics, 0.0f);
    std::fill(SamplePhases, SamplePhases + kHarmonics, 0.0f);
  }
  ActiveHarmonics = YHarmonicsSettings();
  EditedHarmonics = YHarmonicsSettings();
  if (render) {
    CommitSettings();
    UpdateTable();
  }
}

void YSignalGenerator::ShareWorkspace(std::shared_ptr<YGeneratorWorkspace> workspace) {
  if (workspace == nullptr) return;
  YLock guard(Lock, true, true);
  workspace_.swap(workspace);
}

void YSignalGenerator::UpdateTable() { Update(false); }

void YSignalGenerator::Update(bool shareAtOnce) {
  YLock guard(Lock, true, true);
  {
    YLock scratch(&workspace_->Lock, true, true);
    if (!RenderShared(shareAtOnce)) RenderTable();
  }
  YEventArgs args{nullptr, this, nullptr};
  TableChanged.Post(&GlobalEventQueue, &args);
}

bool YSignalGenerator::TryUpdateTable() {
  const YTryLock guard(Lock);
  if (!guard.IsHeld()) return false;
  const YTryLock scratch(&workspace_->Lock);
  if (!scratch.IsHeld()) return false;
  RenderTable();
  return true;
}

bool YSignalGenerator::RenderShared(bool shareAtOnce) {
  const bool harmonics = Mode == 1;
  // The harmonics the render sums are the ones it would generate first; a shape render
  // writes back the clamped Shape and, without a sample, a zero sample depth, written first
  // here so that the key holds what the render reads.
  if (harmonics) {
    if (HarmonicsPending.exchange(0, std::memory_order_relaxed) != 0) GenerateHarmonics(ActiveHarmonics);
  } else {
    HarmonicsPending.store(0, std::memory_order_relaxed);
    ActiveSettings.Shape = ClampedShape(ActiveSettings.Shape);
    if (!SampleLoaded) ActiveSettings.CustomSampleDepth = 0;
  }
  // The active blocks have no lock (a commit or the audio thread's parameters may write them
  // meanwhile), so the key and the render read one copy of them. The key is made again
  // after a render: a wave whose other inputs changed while it was rendered is not shared.
  std::unique_ptr<YHarmonicsSettings> spectrum;
  YShapeSettings shape;
  if (harmonics) {
    spectrum = std::make_unique<YHarmonicsSettings>(ActiveHarmonics);
  } else {
    shape = ActiveSettings;
  }
  RenderKey key;
  if (!PutRenderInputs(key, *this, harmonics, shape, spectrum.get())) return false;
  const std::size_t hash = key.Hash();
  SharedWaves& waves = Waves();
  const SharedWave* found = waves.Find(key.bytes, hash);
  if (found == nullptr) {
    if (waves.Full()) return false;
    // In the scratch as every render.
    float* const render = workspace_->Render;
    if (harmonics) {
      RenderHarmonics(render, *spectrum);
    } else {
      RenderShape(render, shape, workspace_->Curves);
    }
    float guards[3];
    SetGuards(render, guards);
    RenderKey after;
    if (!PutRenderInputs(after, *this, harmonics, shape, spectrum.get()) || after.bytes != key.bytes ||
        (!shareAtOnce && !waves.SeenBefore(hash))) {
      Show(render, guards);
      return true;
    }
    auto made = std::make_unique<SharedWave>();
    LayWave(made->samples + 1, render, guards);
    made->shapeFraction = ShapeFraction;
    made->key = std::move(key.bytes);
    made->hash = hash;
    found = waves.Publish(std::move(made));
    if (found == nullptr) {
      // Another thread took the last room meanwhile: the render goes where it did before.
      Show(render, guards);
      return true;
    }
  }
  if (!harmonics) ShapeFraction = found->shapeFraction;
  Table.start.store(found->samples + 1, std::memory_order_release);
  return true;
}

void YSignalGenerator::SetGuards(const float* wave, float* guards) const {
  if (Interpolate10) {
    guards[0] = wave[kN - 1];
    guards[1] = wave[0];
    guards[2] = wave[1];
  } else {
    guards[0] = wave[0];
    guards[1] = wave[kN - 1];
    guards[2] = wave[kN - 1];
  }
}

void YSignalGenerator::RenderTable() {
  float* const render = workspace_->Render;
  if (Mode == 1) {
    if (HarmonicsPending.exchange(0, std::memory_order_relaxed) != 0) GenerateHarmonics(ActiveHarmonics);
    RenderHarmonics(render, ActiveHarmonics);
  } else {
    HarmonicsPending.store(0, std::memory_order_relaxed);
    RenderShape(render, ActiveSettings, workspace_->Curves);
  }
  float guards[3];
  SetGuards(render, guards);
  Show(render, guards);
}

void YSignalGenerator::Show(const float* wave, const float* guards) {
  // The wave the table reads already: a table that reads a shared wave keeps it, and the own
  // storage stays untouched.
  float* const own = storage_.GetData() + 1;
  const float* const current = Table.start.load(std::memory_order_relaxed);
  if (current != own && std::memcmp(wave, current, kN * sizeof(float)) == 0 &&
      std::memcmp(guards, current - 1, sizeof(float)) == 0 &&
      std::memcmp(guards + 1, current + kN, 2 * sizeof(float)) == 0) {
    return;
  }
  // Readers read the table without a lock: it gets the finished wave in one pass, guards
  // included, never the render's intermediate values.
  LayWave(own, wave, guards);
  Table.start.store(own, std::memory_order_release);
}

void YSignalGenerator::RenderPreview(float* out) {
  if (Mode == 1) {
    if (HarmonicsPending.exchange(0, std::memory_order_relaxed) != 0) GenerateHarmonics(EditedHarmonics);
    RenderHarmonics(out, EditedHarmonics);
  } else {
    if (previewCurves_ == nullptr) previewCurves_ = std::make_unique<YShapeCurveEvaluators>();
    RenderShape(out, EditedSettings, *previewCurves_);
  }
}

void YSignalGenerator::RenderSteps(const YShapeSettings& settings, float* out, double depth) const {
  const int32_t count = std::clamp(StepItemCount, 1, YShapeSettings::kSteps);
  int32_t start = 0;
  for (int32_t n = 0; n < count; ++n) {
    const int32_t end = static_cast<int32_t>(static_cast<int64_t>(kN) * (n + 1) / count);
    const int32_t length = end - start;
    const double v = settings.StepValues[n] * depth;
    const int32_t type = std::clamp(StepTypes[n], 0, shapecatalogue::kStepCount - 1);
    const float* curve = shapecatalogue::GetStepCurve(type);
    for (int32_t j = 0; j < length; ++j) {
      if (type == 0) {
        out[start + j] = static_cast<float>(v);
        continue;
      }
      const double c = curve[(static_cast<int64_t>(shapecatalogue::kStepLength) * j) / length];
      out[start + j] = static_cast<float>(StepBaseLowest ? c * (v + 1) - 1 : c * v);
    }
    start = end;
  }
}

void YSignalGenerator::RenderShape(float* out, YShapeSettings& settings, YShapeCurveEvaluators& curves) {
  // The generator's lock before the scratch's, in the order every render takes them.
  YLock guard(Lock, true, true);
  YLock scratch(&workspace_->Lock, true, true);
  float* B = workspace_->Work;
  float* C = workspace_->Copy;
  // 1: the two neighbouring catalogue waves.
  const double s = std::isnan(settings.Shape) ? 0.0 : std::clamp(settings.Shape, 0.0, 15.0);
  settings.Shape = s;
  int32_t w;
  double f;
  if (s >= 15.0) {
    w = 14;
    f = 1.0;
  } else {
    w = static_cast<int32_t>(std::floor(s));
    f = s - w;
  }
  ShapeFraction = f;
  const float* lower = shapecatalogue::GetWave(w);
  const float* upper = shapecatalogue::GetWave(w + 1);
  const float fu = static_cast<float>(f);
  const float fl = static_cast<float>(1.0 - f);
  // 2: the sources mixed by their depths.
  if (!SampleLoaded) settings.CustomSampleDepth = 0;
  const double E = settings.EnvelopeDepth;
  const double S = settings.StepDepth;
  const double D = settings.CustomSampleDepth;
  const bool withSample = SampleLoaded && D >= 0.00001;
  float* X = workspace_->Third;
  const bool needsShape = E >= 0.00001;
  if (needsShape) {
    YLock shapeGuard(CustomShape.Lock, true, false);
    // Forced: the evaluator serves other generators' curves as well, and a curve made where a
    // gone one lay could meet its change count.
    curves.CustomShape.Update(CustomShape, false, true);
    curves.CustomShape.RenderBlock(X, 0.0, 1.0 / kN, kN);
  }
  if (SampleLoaded && D >= 0.99999) {
    std::copy(CustomSampleTable, CustomSampleTable + kN, B);
  } else if (S >= 0.99999 && !withSample) {
    RenderSteps(settings, B, S);
  } else if (E >= 0.99999 && !withSample) {
    if (S < 0.00001) {
      std::copy(X, X + kN, B);
    } else {
      RenderSteps(settings, C, S);
      for (int32_t i = 0; i < kN; ++i) B[i] = static_cast<float>(S * C[i] + (1 - S) * X[i]);
    }
  } else {
    if (E < 0.99999 && S < 0.99999) {
      for (int32_t i = 0; i < kN; ++i) B[i] = fl * lower[i] + fu * upper[i];
    } else {
      std::fill(B, B + kN, 0.0f);
    }
    if (needsShape && S < 0.99999) {
      for (int32_t i = 0; i < kN; ++i) B[i] = static_cast<float>((1 - E) * B[i] + E * X[i]);
    }
    if (S >= 0.00001) {
      RenderSteps(settings, C, S);
      for (int32_t i = 0; i < kN; ++i) B[i] = static_cast<float>((1 - S) * B[i] + S * C[i]);
    }
    if (withSample) {
      for (int32_t i = 0; i < kN; ++i) B[i] = static_cast<float>((1 - D) * B[i] + D * CustomSampleTable[i]);
    }
  }
  // 3: rotation.
  int64_t u = std::llround(kN * (std::isfinite(settings.Phase) ? settings.Phase : 0.0));
  if (u < 0) u += kN;
  if (u >= 1 && u <= kN - 1) {
    std::copy(B, B + kN, C);
    for (int32_t i = 0; i < kN; ++i) B[i] = C[(i - u + kN) % kN];
  }
  // 4: the cubic time warp.
  const double skew = std::clamp(settings.Skew, -1.0, 1.0);
  if (std::fabs(skew) >= 1e-10) {
    const double m = std::exp2(skew * 1.584962500721156);
    std::copy(B, B + kN, C);
    for (int32_t i = 0; i < kN; ++i) {
      const double x = i / 8191.0;
      const double y = ((2 * m - 2) * x + (3 - 3 * m)) * x * x + m * x;
      B[i] = static_cast<float>(Lerp(C, static_cast<float>(8191 * y)));
    }
  }
  // 5: the power-law time warp.
  const double full = std::clamp(settings.FullSkew, -1.0, 1.0);
  if (std::fabs(full) >= 1e-10) {
    std::copy(B, B + kN, C);
    const double e = std::exp2(std::fabs(full) * 3.321928094887362);
    for (int32_t i = 0; i < kN; ++i) {
      const double x = i / 8191.0;
      const double p = full > 0 ? 8191 * std::pow(x, e) : 8191 - 8191 * std::pow(1 - x, e);
      B[i] = static_cast<float>(Lerp(C, p));
    }
  }
  // 6: the movable middle.
  const double halve = std::clamp(settings.Halve, -1.0, 1.0);
  const int32_t hw = static_cast<int32_t>(std::trunc(4094 * halve));
  if (std::fabs(halve) >= 1e-10 && hw != 0) {
    std::copy(B, B + kN, C);
    auto resample = [&](const float* in, float* outPart, int32_t L) {
      outPart[0] = in[0];
      outPart[L - 1] = in[4095];
      const float step = static_cast<float>(4095.0 / (L - 1));
      float pos = step;
      for (int32_t j = 1; j < L - 1; ++j, pos += step) {
        const int32_t k = std::min(static_cast<int32_t>(pos), 4094);
        outPart[j] = static_cast<float>(in[k] + (pos - k) * (in[k + 1] - in[k]));
      }
    };
    resample(C, B, 4096 + hw);
    resample(C + 4096, B + 4096 + hw, 4096 - hw);
  }
  // 7: added harmonics 2 to 8.
  bool anyHarmonic = false;
  for (double a : settings.HarmonicLevel) anyHarmonic = anyHarmonic || std::fabs(a) >= 1e-10;
  if (anyHarmonic) {
    std::copy(B, B + kN, C);
    if (std::fabs(Fundamental - 1) >= 1e-10) {
      for (int32_t i = 0; i < kN; ++i) B[i] = static_cast<float>(B[i] * Fundamental);
    }
    for (int32_t h = 2; h <= 8; ++h) {
      const double a = settings.HarmonicLevel[h - 2];
      if (std::fabs(a) < 1e-10) continue;
      const double q = std::fmod(settings.HarmonicPhase[h - 2], 1.0);
      for (int32_t i = 0; i < kN; ++i) {
        const double v = std::fabs(q) < 1e-10 ? C[(static_cast<int64_t>(h) * i) % kN]
                                               : Lerp(C, std::fmod(kN * q + h * i, kN));
        B[i] = static_cast<float>(B[i] + a * v);
      }
    }
  }
  // 8: the phase map, read from the period's start to its last sample.
  if (TransformEnable) {
    {
      YLock innerGuard(Transform.Lock, true, false);
      curves.Transform.Update(Transform, false, true);
    }
    curves.Transform.RenderBlock(X, 0.0, 1.0 / (kN - 1), kN);
    std::copy(B, B + kN, C);
    for (int32_t i = 0; i < kN; ++i) {
      const double m = std::isnan(X[i]) ? 0.0 : std::clamp(static_cast<double>(X[i]), 0.0, 1.0);
      B[i] = static_cast<float>(Lerp(C, kN * m));
    }
  }
  // 9: Gaussian smoothing over the period.
  const double smooth = settings.Smoothness;
  if (smooth - 1e-10 > 0) {
    double width = std::min(256 * smooth, 256.0);
    if (width <= 1) width = 0;
    const int32_t d = static_cast<int32_t>(std::ceil(width));
    if (d > 1) {
      double weights[513];
      double sum = 0;
      for (int32_t k = -d; k <= d; ++k) {
        const double t = 2.0 * k / width;
        weights[k + d] = std::exp(-t * t);
        sum += weights[k + d];
      }
      std::copy(B, B + kN, C);
      for (int32_t i = 0; i < kN; ++i) {
        double acc = 0;
        for (int32_t k = 0; k <= 2 * d; ++k) acc += weights[k] * C[(i + k - d + kN) % kN];
        B[i] = static_cast<float>(acc / sum);
      }
    }
  }
  // 10: normalisation.
  // Four samples a step: the largest magnitude of floats is the float of the largest one, a
  // sample that is not a number is passed over as before (the maximum keeps its second
  // operand then), and each sample is divided in double as before. Nearly all of a render of
  // the default wave went to these two passes, one render per modulator at every load.
  double g = 1.0;
  if (Normalize) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 largest = _mm_setzero_ps();
    for (int32_t i = 0; i < kN; i += 4) largest = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(B + i), magnitude), largest);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, largest);
    const float peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    g = std::max(static_cast<double>(peak), 0.1);
    const __m128d divisor = _mm_set1_pd(g);
    for (int32_t i = 0; i < kN; i += 4) {
      const __m128 x = _mm_loadu_ps(B + i);
      const __m128 low = _mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(x), divisor));
      const __m128 high = _mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), divisor));
      _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
    }
  } else {
    std::copy(B, B + kN, out);
  }
  // 11: the value map.
  if (AmplitudeTransformEnable) {
    {
      YLock innerGuard(AmplitudeTransform.Lock, true, false);
      curves.AmplitudeTransform.Update(AmplitudeTransform, false, true);
    }
    curves.AmplitudeTransform.ProcessBlock(out, out, kN);
  }
  // 12: post scale and offset.
  if (settings.PostEnable) {
    const float scale = static_cast<float>(settings.PostScale);
    const float add = static_cast<float>((settings.PostScale + 1) * settings.PostAdd);
    for (int32_t i = 0; i < kN; ++i) {
      float v = scale * out[i] + add;
      v = settings.PostWrap ? v - 2.0f * std::nearbyint(v / 2.0f) : std::clamp(v, -1.0f, 1.0f);
      out[i] = v;
    }
  }
  // 13: inversion.
  if (Invert) {
    for (int32_t i = 0; i < kN; ++i) out[i] = -out[i];
  }
}

void YSignalGenerator::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  YXmlItem& item = *archive.item;
  const bool storing = archive.IsStoring();
  if (!storing) ResetSettings(false);
  if (storing) {
    if (Mode == 1) SetTextAttribute(item, "Mode", "Harmonics");
  } else {
    const YString text = item.GetAttributeText(YHashedName("Mode"), YString());
    static YKeywordTable<2> modes(kModeNames);
    Mode = modes.Find(text) == 1 ? 1 : 0;
  }
  StoreBoolAttribute(archive, "Normalize", Normalize, true);
  StoreBoolAttribute(archive, "Invert", Invert, false);
  StoreBoolAttribute(archive, "InterpolateShapeChanges", InterpolateShapeChanges, true);
  StoreBoolAttribute(archive, "ShowHighlightPosition", ShowHighlightPosition, true);
  StoreBoolAttribute(archive, "Interpolate10", Interpolate10, true);
  StoreBoolAttribute(archive, "Assignable", Assignable, true);
  if (Mode == 1) {
    YArchive harmonics = archive.ForSubItem("Harmonics");
    StoreHarmonics(harmonics);
    StoreHarmonicGenerator(harmonics);
  } else if (Mode == 0) {
    YShapeSettings& e = EditedSettings;
    StoreDoubleAttribute(archive, "value", e.Shape, 5.0);
    StoreDoubleAttribute(archive, "Smoothness", e.Smoothness, 0.0);
    if (!storing) e.Smoothness = std::isnan(e.Smoothness) ? 0.0 : std::clamp(e.Smoothness, 0.0, 1.0);
    StoreDoubleAttribute(archive, "EnvelopeDepth", e.EnvelopeDepth, 0.0);
    if (storing) {
      if (!IsDefaultShape(CustomShape)) {
        YArchive child = archive.ForSubItem("Envelope");
        CustomShape.Store(child, true);
      }
    } else if (YXmlItem* found = item.FindSubItem(YString("Envelope"))) {
      YArchive child = archive.ForChild(found);
      CustomShape.Store(child, true);
      // An element without points would leave the render nothing to evaluate.
      if (CustomShape.GetPointCount() == 0) SetDefaultShapeEnvelope(CustomShape);
    } else {
      SetDefaultShapeEnvelope(CustomShape);
    }
    YArchive step = archive.ForSubItem("Step");
    StoreIntAttribute(step, "StepItemCount", StepItemCount, 8);
    // The sequence has 32 slots; a stored count beyond them is held to them.
    if (!storing) StepItemCount = std::clamp(StepItemCount, 1, YShapeSettings::kSteps);
    StoreDoubleAttribute(step, "StepDepth", e.StepDepth, 0.0);
    StoreBoolAttribute(step, "StepBaseLowest", StepBaseLowest, true);
    StoreIntAttribute(step, "StepQuantization", StepQuantization, 1);
    const bool preset = storing ? IsDefaultPattern(e.StepValues) : item.HasAttribute(YHashedName("STEPPRESET"));
    if (preset) {
      if (storing) SetIntAttribute(item, "STEPPRESET", 0);
      if (!storing) e.StepValues[0] = 1.0;
    } else if (storing) {
      for (int32_t n = 0; n < StepItemCount; ++n) {
        StoreDoubleAttribute(step, YHashedName(NumberedName("Item", n)), e.StepValues[n], 1.0);
      }
    } else {
      for (int32_t n = 0; n < StepItemCount; ++n) e.StepValues[n] = GetNumberedEntry(*step.item, NumberedName("Item", n), 1.0);
    }
    for (int32_t n = 0; n < StepItemCount; ++n) {
      StoreIntAttribute(step, YHashedName(NumberedName("Types", n)), StepTypes[n], 0);
      if (!storing) StepTypes[n] = std::clamp(StepTypes[n], 0, shapecatalogue::kStepCount - 1);
    }
    if (Empty(step.item)) step.item->Delete();
    StoreShape(archive);
  }
  CurrentPreset.Store(archive);
  if (!storing) {
    UpdatePending.store(0, std::memory_order_relaxed);
    HarmonicsPending.store(0, std::memory_order_relaxed);
    CommitSettings();
    UpdateTable();
  }
}

void YSignalGenerator::StoreShape(YArchive& archive) {
  if (archive.item == nullptr) return;
  YArchive operations = archive.ForSubItem("Operations");
  YShapeSettings& e = EditedSettings;
  StoreDoubleAttribute(operations, "Phase", e.Phase, 0.0);
  StoreDoubleAttribute(operations, "Skew", e.Skew, 0.0);
  StoreDoubleAttribute(operations, "FullSkew", e.FullSkew, 0.0);
  StoreDoubleAttribute(operations, "Halve", e.Halve, 0.0);
  StoreBoolAttribute(operations, "PostEnable", e.PostEnable, false);
  StoreBoolAttribute(operations, "PostWrap", e.PostWrap, false);
  StoreDoubleAttribute(operations, "PostScale", e.PostScale, 1.0);
  StoreDoubleAttribute(operations, "PostAdd", e.PostAdd, 0.0);
  StoreBoolAttribute(operations, "TransformEnable", TransformEnable, false);
  StoreBoolAttribute(operations, "AmplitudeTransformEnable", AmplitudeTransformEnable, false);
  for (int32_t n = 2; n <= 8; ++n) {
    StoreDoubleAttribute(operations, YHashedName(NumberedName("Harmonic", n)), e.HarmonicLevel[n - 2], 0.0);
    StoreDoubleAttribute(operations, YHashedName(NumberedName("HarmonicPhase", n)), e.HarmonicPhase[n - 2], 0.0);
  }
  StoreDoubleAttribute(operations, "Fundamental", Fundamental, 1.0);
  if (!archive.IsStoring()) {
    // The render's domain; a stored value outside it is held to it.
    for (double* v : {&e.Phase, &e.Skew, &e.FullSkew, &e.Halve}) *v = std::isnan(*v) ? 0.0 : std::clamp(*v, -1.0, 1.0);
  }
  if (TransformEnable) {
    StoreCurve(operations, "Transform", Transform);
    // A curve loaded without points maps as the straight line it starts as.
    if (Transform.GetPointCount() == 0) Transform.SetLine(0, 1);
  }
  if (AmplitudeTransformEnable) {
    StoreCurve(operations, "AmplitudeTransform", AmplitudeTransform);
    if (AmplitudeTransform.GetPointCount() == 0) AmplitudeTransform.SetLine(-1, 1);
  }
  StoreCustomSample(archive);
  ActiveSettings = EditedSettings;
  if (Empty(operations.item)) operations.item->Delete();
}
