/*
 * Converts parameter values to text and to positions from 0 to 1, and back, for percents, dry/wet
 * mixes, frequencies, curved gains, widths and files. The value classes supply the text and the
 * curve of travel, while the parameter classes work in positions. The file parameter treats a
 * folder's listing as its range: methods that need the listing take pathLock and call Rescan
 * before they use files or currentIndex.
 */
#include "modules/yeffectparameters.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yvalueformat.h"
#include "core/yvariant.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/yformattedparameter_impl.h"

namespace {

// The negated test also sends NaN to 0, so callers can turn the result into an index or a
// logarithmic position.
double ClampUnit(double x) {
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

// The processor's default rounding: to the nearest integer, halves to even.
int64_t RoundEven(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

YString PercentText(int64_t percent) {
  return YFormatter(YString("{0}%")).ArgInt(percent).GetText();
}

}  // namespace

// Takes a comma as the decimal mark too: "12,5" becomes 12.5, then the value 0.125, whose position
// in the value's range is returned.
double ParsePercentPosition(const YValue& value, const YString& text) {
  YString number = text;
  number.Replace(u',', u'.');
  return value.ToNormalized(number.ToDouble() * 0.01);
}

// ---- whole percents, dry/wet, signed percents ----

YString YIntPercentValue::FormatNumber(double v) const { return PercentText(RoundEven(v * 100)); }

YDryWetValue::YDryWetValue(double* variable, double initial, double minimum, double maximum)
    // An open range first, so that the default is the variable's value before the clamp.
    : YDoubleValue(variable, initial, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()) {
  SetId(YShortString("value"));
  def = Get();
  min = minimum;
  max = maximum;
  const double before = Get();
  Clamp();
  // Flags the value as changed only when the clamp really moved it.
  if (Get() != before) changed = 1;
  // A range of -1 to 1 gives a step of 0.0005 and a largest step of 0.005. An empty or reversed
  // range falls back to 1, so the step stays positive.
  inc = (max - min) * 2.5e-4;
  if (!(inc > 0)) inc = 1;
  maxinc = 10 * inc;
  SetFormat(YShortString("{0}% wet, {1}% dry"));
}

// Dry stays at 100% until wet passes full, then falls: 0.3 reads 30% wet, 100% dry, and 1.5 reads
// 100% wet, 50% dry.
YString YDryWetValue::FormatNumber(double v) const {
  const double wet = v < -1 ? -1 : (v > 1 ? 1 : v);
  const double dry = std::fmin(1.0, 2.0 - std::fabs(v));
  return YFormatter(YString(GetFormat()))
      .ArgInt(RoundEven(wet * 100))
      .ArgInt(RoundEven(dry * 100))
      .GetText();
}

YString YSignedPercentValue::FormatNumber(double v) const { return FormatPercentSigned(v); }

// ---- log frequency ----

void YLogFrequencyParameter::SetRange(double minimum, double newMaximum, double defaultValue) {
  value.min = minimum;
  value.max = newMaximum;
  value.UpdateIncrements();
  value.def = defaultValue;
  value.Set(defaultValue);
  value.Clamp();
}

// Raising v to the minimum first keeps zero, negative and NaN input away from the logarithm when
// the minimum is positive. With a range of 20 to 20000, about 632 gives 0.5. An empty span gives 0
// instead of a division by zero.
double YLogFrequencyParameter::LogPosition(double v) const {
  const double span = value.logMax - value.logMin;
  if (!(span != 0)) return 0;
  return ClampUnit((std::log(std::fmax(v, value.min)) - value.logMin) / span);
}

// Inverse of LogPosition: equal moves of x multiply the frequency by equal ratios.
void YLogFrequencyParameter::SetTargetNormalized(double x) {
  SetProcessing(std::exp(value.logMin + ClampUnit(x) * (value.logMax - value.logMin)));
  NotifyChange();
}

double YLogFrequencyParameter::GetNormalizedTarget() { return LogPosition(GetProcessing()); }

double YLogFrequencyParameter::GetDefaultNormalized() { return LogPosition(value.def); }

YString YLogFrequencyParameter::FormatValue(double x) {
  return FormatFrequency(value.FromNormalized(x));
}

double YLogFrequencyParameter::ParseValue(const YString& text) {
  return value.ToNormalized(ParseFrequency(text));
}

// ---- travels ----

double YSquareLawGainValue::Curve(double x) const { return std::sqrt(ClampUnit(x)); }

// Undoes Curve in place: a fraction of 0.25 sits at position 0.5, and 0.5 squared is 0.25 again.
// Nothing is clamped here, so positions must already lie in 0 to 1.
void YSquareLawGainValue::InverseCurveBlock(double* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) values[i] *= values[i];
}

void YSquareLawGainValue::InverseCurveBlockFloat(float* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) values[i] *= values[i];
}

double YQuarticValue::Curve(double x) const { return std::sqrt(std::sqrt(ClampUnit(x))); }

void YQuarticValue::InverseCurveBlock(double* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) {
    // Squaring twice gives the fourth power: 0.5 becomes 0.25, then 0.0625.
    const double s = values[i] * values[i];
    values[i] = s * s;
  }
}

void YQuarticValue::InverseCurveBlockFloat(float* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) {
    const float s = values[i] * values[i];
    values[i] = s * s;
  }
}

bool YLog10FrequencyValue::ParseText(const YString& text) {
  const double hertz = ParseFrequency(text);
  // The logarithm of a frequency that is not positive has no value: the text is refused.
  if (!(hertz > 0)) return false;
  // The value is stored as a base-10 logarithm, so 1000 Hz is held as 3.
  return SetClamped(std::log10(hertz));
}

double YLog10FrequencyValue::ParseNormalized(const YString& text) {
  const double hertz = ParseFrequency(text);
  // There is no way to report failure here, so refused text returns the current position.
  if (!(hertz > 0)) return GetNormalized();
  return ToNormalized(std::log10(hertz));
}

YString YLog10FrequencyValue::FormatNumber(double v) const { return FormatFrequency(std::pow(10.0, v)); }

// ---- width ----

YString YWidthValue::FormatNumber(double v) const {
  // The tolerance lets a value that rounding left just above -1 still read as mono.
  if (v <= -1 + 1e-10) return YString("Mono");
  return FormatPercent(v);
}

double YWidthParameter::ParseValue(const YString& text) {
  if (text.FindNoCase(YString("mono")) >= 0) return 0;
  return ParsePercentPosition(value, text);
}

// ---- file ----

void YFileParameter::InitializeFile(YAudioPlugin* newOwner, const YString& newName,
                                    const YString& newShortName, const YString& newHelpText,
                                    const YString& defaultPath, int32_t newKind,
                                    const YFileFilters* newFilter) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  optionsA |= kImmediate;
  path = defaultPath;
  // Only the panel or the field: the caption edit is chosen later, by whoever shows it.
  kind = newKind & (kPathField | kDirectoryPanel);
  customPath = false;
  filter = newFilter;
  // -1 marks the listing as stale, which forces the next Rescan to read the folder.
  currentIndex = -1;
  selectorRows = 8;
}

// Rereads the folder only when the path has changed or currentIndex is negative. Callers already
// hold pathLock, so the lock must let one thread take it twice.
void YFileParameter::Rescan() {
  if (!Walks()) return;
  YLock lock(&pathLock, true, true);
  const YString full = GetAbsolutePath();
  // Paths are compared exactly: two names that differ in case are two files here.
  if (full == cachedPath && currentIndex >= 0) return;
  cachedPath = full;
  files.Clear();
  YStringArray listed;
  YFile::GetFileList(false, true, YString(), YFile::GetDirectory(full), false, listed, filter,
                     nullptr);
  for (const YString& entry : listed) files.Add(YFile::GetFileName(entry));
  // The listing is in natural order: bisect by the same order, then prefer the exact name
  // among the entries it counts as equal (names that differ only in case).
  const YString fileName = YFile::GetFileName(full);
  int32_t low = 0;
  int32_t high = files.count;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (CompareTextsNatural(files[middle], fileName) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // A file missing from the listing selects entry 0, even when the listing is empty, so callers
  // must check files.count before indexing.
  currentIndex = low < files.count && CompareTextsNatural(files[low], fileName) == 0 ? low : 0;
  for (int32_t i = low; i < files.count && CompareTextsNatural(files[i], fileName) == 0; ++i) {
    if (files[i] == fileName) {
      currentIndex = i;
      break;
    }
  }
}

// Spreads the entries evenly over 0 to 1: with five files, 0.6 gives 2.4 and picks index 2. An
// empty listing gives -1.
int32_t YFileParameter::PositionIndex(double x) const {
  const int32_t n = files.count;
  if (n <= 0) return -1;
  const int64_t index = RoundEven((n - 1) * ClampUnit(x));
  return static_cast<int32_t>(index < 0 ? 0 : (index > n - 1 ? n - 1 : index));
}

int32_t YFileParameter::GetListCount() {
  YLock lock(&pathLock, true, true);
  Rescan();
  return files.count;
}

bool YFileParameter::SetNormalized(double x) {
  if (!Walks()) return false;
  bool moved = false;
  {
    YLock lock(&pathLock, true, true);
    Rescan();
    // An empty folder has no entry to pick: the path stays as it is.
    const int32_t index = PositionIndex(x);
    if (index >= 0 && index != currentIndex) {
      path = YFile::CombinePath(YFile::GetDirectory(path), files[index]);
      currentIndex = index;
      // Matching the cached path to the new one lets the next Rescan keep this listing.
      cachedPath = GetAbsolutePath();
      moved = true;
    }
  }
  // Notifies after the block has released its lock. PostChange follows even if the same file was
  // picked again.
  if (moved) NotifyChange();
  PostChange(x);
  return moved;
}

double YFileParameter::GetNormalized() {
  if (!Walks()) return 0;
  YLock lock(&pathLock, true, true);
  Rescan();
  const int32_t n = files.count;
  // A single entry would make the divisor below zero.
  if (n < 2) return 0;
  return static_cast<double>(currentIndex) / (n - 1);
}

YString YFileParameter::FormatValue(double x) {
  if (!Walks()) return YString();
  YLock lock(&pathLock, true, true);
  Rescan();
  const int32_t index = PositionIndex(x);
  if (index < 0) return YString("Undefined");
  return YFile::GetNameWithoutExtension(files[index]);
}

// Matches exactly, with or without the extension, and the first match wins. Unknown text returns
// the current position.
double YFileParameter::ParseValue(const YString& text) {
  YLock lock(&pathLock, true, true);
  Rescan();
  const int32_t n = files.count;
  for (int32_t i = 0; i < n; ++i) {
    if (YFile::GetNameWithoutExtension(files[i]) == text || files[i] == text) {
      return n < 2 ? 0 : static_cast<double>(i) / (n - 1);
    }
  }
  return GetNormalized();
}

// Reads the path alone, so the name shows even if the folder does not list the file.
YString YFileParameter::GetValueText() {
  YLock lock(&pathLock, true, true);
  return YFile::GetNameWithoutExtension(YFile::GetFileName(path));
}

void YFileParameter::Store(YArchive& archive, bool force) {
  YPathParameter::Store(archive, force);
  if (archive.IsStoring()) return;
  YLock lock(&pathLock, true, true);
  // Loading may have replaced the path, so the index found for the old one is dropped.
  currentIndex = -1;
}

// Instantiates the template members for these value types here; another value type needs its own
// instantiation.
template class YValueParameterOf<YIntPercentValue>;
template class YValueParameterOf<YDryWetValue>;
template class YValueParameterOf<YSignedPercentValue>;
template class YValueParameterOf<YLogValue>;
template class YValueParameterOf<YSquareLawGainValue>;
template class YValueParameterOf<YQuarticValue>;
template class YValueParameterOf<YLog10FrequencyValue>;
template class YValueParameterOf<YWidthValue>;
