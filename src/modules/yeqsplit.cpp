#include "modules/yeqsplit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/yvalueformat.h"
#include "dsp/kernels/ykernels.h"
#include "modules/ymodulefactory.h"

namespace {

const char* const kQualities[5] = {"Low", "Medium", "High", "Very high", "Extreme"};
constexpr int32_t kBaseSizes[5] = {2048, 4096, 8192, 8192, 8192};
constexpr double kOverlaps[5] = {0.75, 0.75, 0.875, 0.875, 0.96875};

// The item's attributes and sub-items copied into target, which is emptied first.
void CopyItem(YXmlItem& target, const YXmlItem& source) {
  YXmlItem::DeleteSubItems(target.subItems);
  target.attributes.Assign(source.attributes);
  YXmlItem::CopySubItems(target, source, target.parent);
}

// The bins' log10 frequencies follow from the size and the rate alone: one table for each pair
// while any module holds it, made once for the process instead of once for every module.
struct BinTable {
  int32_t size = 0;
  double rate = 0.0;
  std::weak_ptr<const std::vector<double>> table;
};

struct BinTableRegistry {
  std::mutex lock;
  std::vector<BinTable> entries;
};

BinTableRegistry& BinTables() {
  static BinTableRegistry registry;
  return registry;
}

std::shared_ptr<const std::vector<double>> BinFrequencies(int32_t size, double rate) {
  BinTableRegistry& registry = BinTables();
  // Never waited for: a module's own block may redesign (a Quality change), and a table made
  // beside the registry holds the same values.
  std::unique_lock<std::mutex> hold(registry.lock, std::try_to_lock);
  if (hold.owns_lock()) {
    std::erase_if(registry.entries, [](const BinTable& entry) { return entry.table.expired(); });
    for (const BinTable& entry : registry.entries) {
      if (entry.size != size || entry.rate != rate) continue;
      if (auto table = entry.table.lock()) return table;
    }
  }
  const int32_t half = size / 2;
  auto made = std::make_shared<std::vector<double>>(static_cast<size_t>(half));
  for (int32_t k = 0; k < half; ++k) (*made)[static_cast<size_t>(k)] = std::log10(std::fmax(1.0, k * rate / size));
  if (hold.owns_lock()) registry.entries.push_back(BinTable{size, rate, made});
  return made;
}

}  // namespace

void YEqSplitFilter::OnSpectrum(int32_t n, float* values) {
  if (owner == nullptr || static_cast<int32_t>(owner->BinGains.size()) < n) return;
  const float* g = owner->BinGains.data();
  for (int32_t i = 0; i < n; ++i) values[i] *= g[i];
}

YEqSplit::YEqSplit(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YEqSplit"), Text("Filter"));
  OutputBusCount = 2;
  MultiParameterCount = 0;
  Quality.SetItems(kQualities, 5);
  SpectrumAnalyzer.ConfigureForOwner(0.4f);
  analyzerElement.TakeConfiguration(SpectrumAnalyzer);
}

YEqSplit::~YEqSplit() {
  Shape.Changed.DisconnectAll();
  delays.clear();
  filters.clear();
}

void YEqSplit::FrameFor(int32_t quality, double rate, int32_t& size, double& overlap) {
  const int32_t q = std::clamp(quality, 0, 4);
  const double b = std::nearbyint(rate * (1.0 / 48000) * kBaseSizes[q]);
  int64_t c = 1;
  while (c < b) c <<= 1;
  if (b < 3) c = static_cast<int64_t>(b);
  size = std::fabs(c - b) < std::fabs(c / 2.0 - b) ? static_cast<int32_t>(c) : static_cast<int32_t>(c / 2);
  if (size < 4) size = 4;
  overlap = kOverlaps[q];
}

YString YEqSplit::GetPointHint(double x, double y) {
  YString text("Frequency : ");
  text.Append(FormatFrequency(std::pow(10.0, x)));
  text.Append(YString("\nGain : "));
  text.Append(FormatDecibels(y * y));
  return text;
}

void YEqSplit::ResetShape() {
  auto reset = [&] {
    Shape.DeletePoints(false);
    Shape.BumpChangeCounter();
    Shape.MinX = kLogMin;
    Shape.MaxX = kLogMax;
    Shape.MinY = 0;
    Shape.MaxY = 1;
    Shape.SetLine(1, 1);
    for (int32_t i = 0; i < Shape.GetPointCount(); ++i) Shape.GetPoint(i).Type = kCurveSmooth1;
  };
  YLockable* lockable = GetDataLock();
  if (lockable != nullptr) {
    YLock guard(lockable, true, true);
    reset();
  } else {
    reset();
  }
}

void YEqSplit::CreateParameters() {
  YAudioPlugin::CreateParameters();
  const bool skandor = productName.FindNoCase(YString("YSkandor"), 0) >= 0;
  Quality.InitializeChoice(this, Text("Quality"), YString(),
                           Text("<name>Quality</name> defines size of the FFT kernel, which hugely affects CPU "
                                "consumption and audio processing accuracy."),
                           skandor ? 1 : 2);
  Quality.Changed.AddHandler(this, &YEqSplit::OnQualityChanged);
  Quality.ChangedNow.AddHandler(this, &YEqSplit::OnQualityChanged);
  Shape.Changed.AddHandler(this, &YEqSplit::OnShapeChanged);
  ResetShape();
}

void YEqSplit::OnShapeChanged(YEnvelopeChangeArgs* args) {
  static_cast<void>(args);
  flagsB |= kParametersChanged;
}

void YEqSplit::OnQualityChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The FFT size, and with it the latency, follows Quality: the host learns it through the
  // latency re-check.
  FireLatencyChanged(nullptr);
}

int32_t YEqSplit::GetLatency() {
  return filters.empty() ? 0 : filters[0]->GetLatency();
}

void YEqSplit::UpdateParameters() {
  // Its callers hold the module's processing lock (a set-up, a restart from silence, the
  // module's own block), so the kernel lock is free here: tried first, so that a restart
  // never waits, and waited for only should a caller come without it.
  if (!kernelLock.TryLock(true)) kernelLock.Lock(true, true, false);
  struct Held {
    YCriticalSection& lock;
    ~Held() { lock.Unlock(true); }
  } held{kernelLock};
  const bool rebuilt = evaluator.Update(Shape, false, false);
  const double rate = SampleRate > 0 ? SampleRate : 48000;
  int32_t size = 0;
  double overlap = 0;
  FrameFor(Quality.value.Get(), rate, size, overlap);
  // The overlap follows Quality even when the size stays ("Very high" and "Extreme" share
  // 8192 at 48 kHz): the choice is heard at once rather than after the next reset.
  for (auto& bandFilter : filters) {
    if (std::fabs(bandFilter->overlap - overlap) >= 1e-10) {
      bandFilter->overlap = overlap;
      bandFilter->Recalculate();
      bandFilter->Reset();
    }
  }
  if (size != FFTSize) {
    for (auto& bandFilter : filters) {
      if (bandFilter->frameSize != size) {
        bandFilter->frameSize = size;
        bandFilter->Recalculate();
        bandFilter->Reset();
      }
    }
    FFTSize = size;
  }
  const int32_t latency = GetLatency();
  for (auto& delay : delays) delay->SetDelay(latency);
  const int32_t half = FFTSize / 2;
  // A set-up runs this two or three times over (its reset, the parameters' effect, a load's
  // change), and a reset starts the size over: the bins and their gains are made again only
  // when the size, the rate or the shape's segments are new.
  if (binFrequencies == nullptr || static_cast<int32_t>(binFrequencies->size()) != half || binFrequenciesRate != rate) {
    binFrequencies = BinFrequencies(FFTSize, rate);
    binFrequenciesRate = rate;
    gainsCurrent = false;
  }
  if (!rebuilt && gainsCurrent && static_cast<int32_t>(BinGains.size()) == FFTSize) return;
  gainsCurrent = false;
  BinGains.assign(static_cast<size_t>(FFTSize), 1.0f);
  if (FFTSize < 4) return;
  for (int32_t k = 1; k < half; ++k) {
    const double h = evaluator.GetValue((*binFrequencies)[static_cast<size_t>(k)]);
    const float g = static_cast<float>(h * h);
    BinGains[static_cast<size_t>(2 * k)] = g;
    BinGains[static_cast<size_t>(2 * k + 1)] = g;
  }
  BinGains[0] = BinGains[2];
  BinGains[1] = BinGains[static_cast<size_t>(FFTSize) - 1];
  gainsCurrent = true;
}

void YEqSplit::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  Shape.Lock = GetDataLock();
  SpectrumAnalyzer.Lock = GetDataLock();
  if (SampleRate >= 1) SpectrumAnalyzer.SetupWhenRead(SampleRate);
  const size_t channels = static_cast<size_t>(std::max(ProcessChannelCount, 1));
  while (filters.size() > channels) filters.pop_back();
  while (filters.size() < channels) filters.push_back(std::make_unique<YEqSplitFilter>());
  while (delays.size() > channels) delays.pop_back();
  while (delays.size() < channels) delays.push_back(std::make_unique<YDelayBuffer>());
  for (size_t c = 0; c < channels; ++c) {
    YEqSplitFilter& bandFilter = *filters[c];
    bandFilter.owner = this;
    bandFilter.overlap = 0.9375;
    bandFilter.synthesisWindow = true;
    bandFilter.Reset();
    // The line back to silence first: its past is not heard after a reset, and a ring laid
    // out from its start shortens without taking memory.
    YDelayBuffer& line = *delays[c];
    if (line.samples.count > 0) std::memset(line.samples.data, 0, static_cast<size_t>(line.samples.count) * sizeof(float));
    line.position = 0;
    line.SetDelay(0);
  }
  FFTSize = 0;
  // The sizes of the current Quality are made here, outside the audio thread; a later
  // Quality change redesigns at the next block.
  UpdateParameters();
}

void YEqSplit::Store(YArchive& archive) {
  YAudioPlugin::Store(archive);
  if (archive.item == nullptr) return;
  YXmlItem* areasItem = archive.item->GetOrAddSubItem(YString("Areas"));
  if (archive.IsStoring()) {
    CopyItem(*areasItem, areas);
  } else {
    CopyItem(areas, *areasItem);
  }
  YArchive graph = archive.ForSubItem("Graph");
  Shape.Store(graph, true);
  if (Shape.GetPointCount() < 2) ResetShape();
  if (!archive.IsStoring()) flagsB |= kParametersChanged;
  YArchive analyzerArchive = archive.ForChild(archive.item->GetOrAddSubItem(YString("Analyzer")));
  analyzerElement.Store(SpectrumAnalyzer, analyzerArchive);
}

void YEqSplit::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (n <= 0) return;
  if (inputs == nullptr) {
    ProcessIdle(n);
    return;
  }
  if (outputs == nullptr) return;
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(filters.size()));
  // Output 1 may be the input's own buffer: the input is analysed before it is overwritten.
  SpectrumAnalyzer.Process(inputs, inputs, nullptr, n, channels);
  for (int32_t c = 0; c < channels; ++c) {
    float* filtered = outputs[c];
    float* rest = outputs[ChannelStride + c];
    const float* in = inputs[c];
    // The delayed input is made first: output 1 may be the input's own buffer.
    delays[static_cast<size_t>(c)]->Process(in, rest, n);
    filters[static_cast<size_t>(c)]->Process(in, filtered, n);
    for (int32_t i = 0; i < n; ++i) rest[i] -= filtered[i];
  }
  SpectrumAnalyzer.Process(nullptr, nullptr, outputs, n, channels);
}

void YEqSplit::ProcessIdle(int32_t n) { SpectrumAnalyzer.FeedSilence(n); }

void YEqSplit::ProcessUpdate() {
  YAudioPlugin::ProcessUpdate();
  if (SpectrumAnalyzer.Active || SpectrumAnalyzer.SonogramActive) SpectrumAnalyzer.RefreshDisplays();
}

YAudioPlugin* CreateEqSplit(const YPluginCreationContext& context) { return MakeModule<YEqSplit>(context); }
