#pragma once
// Value objects: one typed setting bound to a variable (its own storage or a variable of
// its owner), with range, default, increments and display format. A value maps itself to
// and from the normalized range 0..1 through an optional curve, writes and parses its
// texts and stores itself as one attribute of an XML item. Parameter classes embed one and
// forward to it; descriptions and controls use them directly.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "core/ycharfilter.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "core/yvalueformat.h"
#include "io/yarchive.h"
#include "plugin/ycaption.h"
#include "plugin/ysiderecord.h"

class YControl;
class YEditDialogWindow;
class YParameter;

// "{0;.2}" of 20 - 19.95 x^(1/4): the Q of a normalized band width.
YString FormatQText(double x);

// The text rule of a double value: the format filled with v, or v with 4 decimals when
// there is no format or the formatter refuses it.
YString FormatDoubleText(const YShortString& format, double v);
// Its parse rule: the one number the text holds where the format has its placeholder, or
// the text read as a number without a format; false when a formatted text holds none.
bool ParseDoubleText(const YShortString& format, const YString& text, double& v);

// The entry panels are controls, which the plug-in core cannot build: the GUI installs their
// makers when it starts, and until then values add none. Each maker builds its panel in the
// dialog's extra panel.
struct YEntryPanelMakers {
  void (*noteToFrequency)(YEditDialogWindow* dialog) = nullptr;
  void (*tempoSync)(YEditDialogWindow* dialog) = nullptr;
  void (*pianoNote)(YEditDialogWindow* dialog) = nullptr;
};
YEntryPanelMakers& GetEntryPanelMakers();
// The note-to-frequency panel for a range in hertz: when it ends above 20 Hz and starts
// below 20 kHz.
void AddEntryPanelsForFrequencies(double minimum, double maximum, YEditDialogWindow* dialog);
// The same for a range in decimal logarithms of hertz.
void AddEntryPanelsForDecades(double minimum, double maximum, YEditDialogWindow* dialog);
void AddEntryPanelsForTime(YEditDialogWindow* dialog);
void AddEntryPanelsForNotes(YEditDialogWindow* dialog);

// What few values set, kept aside (YSideRecord): an id other than "value", and for the
// numeric values a format and an origin other than 0.
struct YValueExtras {
  YShortString id{"value"};
  YShortString format;
  double origin = 0;
};

class YValue {
 public:
  YValue() = default;
  virtual ~YValue() = default;
  YValue(const YValue&) = delete;
  YValue& operator=(const YValue&) = delete;

  virtual YString GetText() const { return YString(); }
  virtual void SetText(const YString& text) { static_cast<void>(text); }
  // Value = default; true when it differed.
  virtual bool ResetToDefault() = 0;
  virtual bool IsDefault() const { return false; }
  // Writes the text under id unless the value is the default; reads it back, the default
  // when the attribute is absent.
  virtual void Store(YArchive& archive);
  virtual void ReadAttributes(const YXmlItem& item);

  // ---- the value protocol ----

  virtual const YCharacterFilter& GetInputFilter() const { return GetAnyCharacterFilter(); }
  virtual YString GetValueText() { return GetFormattedText(); }
  virtual YString GetFormattedText() { return GetText(); }
  YCaptionHandle GetCaption() { return YCaptionHandle(GetValueText(), YCaptionHandle::kValueFlags); }
  // True when the text changed the value; a text that does not parse changes nothing.
  virtual bool ParseText(const YString& text) {
    static_cast<void>(text);
    return false;
  }
  // The popup that helps to enter the value; null when the value has none.
  virtual YControl* CreatePanel(YControl* parent) {
    static_cast<void>(parent);
    return nullptr;
  }
  // Called when a value control opens typed entry for the value: the value may add its
  // entry panels to the dialog's extra panel. The base adds none.
  virtual void AddEntryPanels(YEditDialogWindow* dialog) { static_cast<void>(dialog); }
  virtual void Clamp() {}
  virtual bool Increment(int32_t steps, int32_t shift) {
    static_cast<void>(steps);
    static_cast<void>(shift);
    return false;
  }
  virtual bool Step(int32_t delta) {
    static_cast<void>(delta);
    return false;
  }
  virtual bool SetFromDuration(double seconds) {
    static_cast<void>(seconds);
    return false;
  }
  virtual double Curve(double x) const { return x; }
  virtual double InverseCurve(double x) const { return x; }
  virtual void InverseCurveBlock(double* values, int32_t count) const {
    static_cast<void>(values);
    static_cast<void>(count);
  }
  virtual void InverseCurveBlockFloat(float* values, int32_t count) const {
    static_cast<void>(values);
    static_cast<void>(count);
  }
  virtual double ToNormalized(double value) const {
    static_cast<void>(value);
    return 0;
  }
  virtual double GetNormalized() const { return 0; }
  virtual double GetDisplayNormalized() const { return GetNormalized(); }
  virtual bool SetNormalized(double x) {
    static_cast<void>(x);
    return false;
  }
  virtual YString FormatValue(double x) {
    static_cast<void>(x);
    return YString();
  }
  YCaptionHandle FormatCaption(double x) {
    return YCaptionHandle(FormatValue(x), YCaptionHandle::kValueFlags);
  }
  virtual double ParseNormalized(const YString& text) {
    static_cast<void>(text);
    return 0;
  }
  virtual double GetOriginNormalized() const { return 0; }
  virtual int32_t GetStepCount() const { return 0; }
  virtual YCaptionHandle GetStepCaption(int32_t index);
  virtual bool SetStep(int32_t index);
  virtual int32_t GetExtra() const { return 0; }
  virtual void UpdateIncrements() {}
  virtual double FromNormalized(double x) const {
    static_cast<void>(x);
    return 0;
  }
  virtual void FromNormalizedBlock(double* values, int32_t count) const {
    static_cast<void>(values);
    static_cast<void>(count);
  }
  virtual void FromNormalizedBlockFloat(float* values, int32_t count) const {
    static_cast<void>(values);
    static_cast<void>(count);
  }

  // The attribute name Store uses; "value" unless set.
  const YShortString& GetId() const;
  void SetId(YShortString text);

  // Set by every operation that writes the variable; the owner clears it.
  uint8_t changed = 0;
  // Integer and choice values: a value control may offer their steps as a menu.
  uint8_t discrete = 0;

 protected:
  const YValueExtras* GetExtras() const { return extras.Get(); }
  // Never on the audio thread.
  YValueExtras& MakeExtras() { return extras.Make(); }
  // The empty text that a format reads as while none is set.
  static const YShortString& NoText();

 private:
  YSideRecord<YValueExtras> extras;
};

// The shared body of the integer, 8-bit and double values: a bound variable, a range, a
// default, increments, an origin and a format.
template <typename T>
class YNumericValue : public YValue {
 protected:
  T own;
  T* pointer;

 public:
  // Bound to variable, or to the own storage when variable is null; the default is the
  // variable's value now.
  explicit YNumericValue(T* variable = nullptr, T initial = T{})
      : own(variable != nullptr ? *variable : initial),
        pointer(variable != nullptr ? variable : &own) {
    def = *pointer;
  }

  // The variable is read and written whole, without order: the audio thread sets values that
  // a host's thread reads while it saves the state (and the other way round), and a torn or
  // racing plain access there would be undefined.
  T Get() const { return std::atomic_ref<T>(*pointer).load(std::memory_order_relaxed); }
  // Sets the variable and the changed flag (no clamp).
  void Set(T value) {
    std::atomic_ref<T>(*pointer).store(value, std::memory_order_relaxed);
    changed = 1;
  }
  T* GetVariable() const { return pointer; }
  // Points the value at another variable (null: the own storage); true when it moved.
  bool BindVariable(T* variable) {
    T* next = variable != nullptr ? variable : &own;
    if (next == pointer) return false;
    pointer = next;
    return true;
  }

  bool ResetToDefault() override;
  void Clamp() override;
  bool Increment(int32_t steps, int32_t shift) override;
  void ReadAttributes(const YXmlItem& item) override;
  YString GetFormattedText() override { return FormatNumber(Get()); }
  YString FormatValue(double x) override { return FormatNumber(static_cast<T>(FromNormalized(x))); }
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;
  double ToNormalized(double value) const override;
  double GetNormalized() const override;
  bool SetNormalized(double x) override;
  double GetOriginNormalized() const override { return Curve(GetOrigin()); }
  void FromNormalizedBlock(double* values, int32_t count) const override;
  void FromNormalizedBlockFloat(float* values, int32_t count) const override;

  T min{};
  T max{};
  T inc{};
  T maxinc{};
  T def{};
  // The value a control's arc starts at; 0 unless set (-0 stays -0).
  double GetOrigin() const {
    const YValueExtras* kept = GetExtras();
    return kept != nullptr ? kept->origin : 0.0;
  }
  void SetOrigin(double newOrigin) {
    if (newOrigin != 0 || std::signbit(newOrigin) || GetExtras() != nullptr)
      MakeExtras().origin = newOrigin;
  }
  // The display format (a formatter pattern); empty unless set.
  const YShortString& GetFormat() const {
    const YValueExtras* kept = GetExtras();
    return kept != nullptr ? kept->format : NoText();
  }
  void SetFormat(YShortString text) {
    if (!text.IsEmpty() || GetExtras() != nullptr) MakeExtras().format = std::move(text);
  }

 protected:
  // The value text of a number: through the format when there is one.
  virtual YString FormatNumber(T value) const;
  // Reads the one number of a text (through the format when there is one); false when the
  // text holds none.
  virtual bool ReadNumber(const YString& text, T& value) const;
};

// The number of integers from minimum to maximum, saturated: the full int32 range has more
// than an int32 holds.
inline int32_t SaturatingStepCount(int64_t minimum, int64_t maximum) {
  const int64_t steps = maximum - minimum + 1;
  return steps > INT32_MAX ? INT32_MAX : static_cast<int32_t>(steps);
}

extern template class YNumericValue<int64_t>;
extern template class YNumericValue<int16_t>;

class YIntValue : public YNumericValue<int32_t> {
 public:
  explicit YIntValue(int32_t* variable = nullptr, int32_t initial = 0, int32_t minimum = 0,
                     int32_t maximum = 1);

  YString GetText() const override;
  void SetText(const YString& text) override;
  bool IsDefault() const override { return Get() == def; }
  const YCharacterFilter& GetInputFilter() const override { return GetIntegerFilter(); }
  bool Step(int32_t delta) override;
  int32_t GetStepCount() const override { return SaturatingStepCount(min, max); }
  void UpdateIncrements() override;
  double FromNormalized(double x) const override;
};

class YPowerOfTwoValue : public YIntValue {
 public:
  using YIntValue::YIntValue;

  YString FormatValue(double x) override;
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;

 protected:
  YString FormatNumber(int32_t exponent) const override;
  bool ReadNumber(const YString& text, int32_t& exponent) const override;
};

class YBoolValue : public YNumericValue<uint8_t> {
 public:
  explicit YBoolValue(uint8_t* variable = nullptr, uint8_t initial = 0);

  YString GetText() const override;
  // An empty text gives 0; any other gives 1 unless it begins with "0".
  void SetText(const YString& text) override;
  bool IsDefault() const override { return (Get() != 0) == (def != 0); }
  const YCharacterFilter& GetInputFilter() const override { return GetIntegerFilter(); }
  bool Step(int32_t delta) override;
  int32_t GetStepCount() const override { return max - min + 1; }
  void UpdateIncrements() override;
  double FromNormalized(double x) const override;

 protected:
  bool ReadNumber(const YString& text, uint8_t& value) const override;
};

class YDoubleValue : public YNumericValue<double> {
 public:
  explicit YDoubleValue(double* variable = nullptr, double initial = 0, double minimum = 0,
                        double maximum = 1);
  // The value of a gain in dB: range [minimum, maximum], format "{+0.2} dB".
  static void ConstructGain(YDoubleValue& value, double minimum, double maximum);

  YString GetText() const override;
  void SetText(const YString& text) override;
  bool IsDefault() const override;
  const YCharacterFilter& GetInputFilter() const override { return GetDecimalFilter(); }
  bool Step(int32_t delta) override;
  double GetDisplayNormalized() const override;
  void UpdateIncrements() override;
  double FromNormalized(double x) const override;

  int32_t steps = 0;

  // Sets the value, clamps it and tells whether it moved.
  bool SetClamped(double v) {
    const double before = Get();
    Set(v);
    Clamp();
    return Get() != before;
  }

 protected:
  // Step over the normalized range in 0.00025 steps (the curved classes).
  bool StepNormalized(int32_t delta);
};

class YChoiceValue : public YValue {
 public:
  // items: a table of count 8-bit texts, held by the owner (who may exchange it).
  YChoiceValue(int32_t* variable, const char* const* items, int32_t count, int32_t defaultIndex);

  int32_t Get() const { return *pointer; }
  int32_t* GetVariable() const { return pointer; }
  // Points the value at another variable (null: the own storage); true when it moved.
  bool BindVariable(int32_t* variable) {
    int32_t* next = variable != nullptr ? variable : &own;
    if (next == pointer) return false;
    pointer = next;
    return true;
  }
  void SetItems(const char* const* newItems, int32_t newCount);
  YString GetItemText(int32_t index) const;

  YString GetText() const override;
  void SetText(const YString& text) override;
  bool ResetToDefault() override;
  bool IsDefault() const override { return Get() == def; }
  void ReadAttributes(const YXmlItem& item) override;
  YString GetValueText() override { return GetText(); }
  YString GetFormattedText() override { return GetText(); }
  bool ParseText(const YString& text) override;
  void Clamp() override;
  bool Increment(int32_t steps, int32_t shift) override;
  bool Step(int32_t delta) override;
  double GetNormalized() const override;
  bool SetNormalized(double x) override;
  YString FormatValue(double x) override { return GetItemText(IndexOf(x)); }
  double ParseNormalized(const YString& text) override;
  int32_t GetStepCount() const override { return count; }
  YCaptionHandle GetStepCaption(int32_t index) override;
  bool SetStep(int32_t index) override;

  // The index a normalized value selects.
  int32_t IndexOf(double x) const;
  // The item the text names (ignoring case and accents), or -1.
  int32_t Find(const YString& text) const;
  // The index as given, also outside the list: a stored number kept as it was stored.
  void SetUnchecked(int32_t index) {
    *pointer = index;
    changed = 1;
  }

  int32_t count;
  int32_t def;

 private:
  int32_t own = 0;
  int32_t* pointer;
  const char* const* items;
};

class YCurveDoubleValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  bool Step(int32_t delta) override { return StepNormalized(delta); }
};

class YLogValue : public YCurveDoubleValue {
 public:
  YLogValue(double* variable, double initial, double minimum, double maximum);
  // The note-to-frequency panel, for a range in hertz that reaches into 20 Hz .. 20 kHz.
  void AddEntryPanels(YEditDialogWindow* dialog) override;

  double ToNormalized(double value) const override;
  double FromNormalized(double x) const override;
  void FromNormalizedBlock(double* values, int32_t count) const override;
  void FromNormalizedBlockFloat(float* values, int32_t count) const override;
  void UpdateIncrements() override;
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;
  bool SetFromDuration(double seconds) override;

  double logMin = 0;
  double logMax = 0;

 protected:
  YString FormatNumber(double value) const override;
};

class YLogValueWithMinText : public YLogValue {
 public:
  YLogValueWithMinText(double* variable, double initial, double minimum, double maximum,
                       const YString& text)
      : YLogValue(variable, initial, minimum, maximum), fixedText(text) {}
  YString FormatValue(double x) override;
  YString fixedText;

 protected:
  YString FormatNumber(double value) const override;
};

class YLogValueWithMaxText : public YLogValue {
 public:
  YLogValueWithMaxText(double* variable, double initial, double minimum, double maximum,
                       const YString& text)
      : YLogValue(variable, initial, minimum, maximum), fixedText(text) {}
  YString FormatValue(double x) override;
  YString fixedText;

 protected:
  YString FormatNumber(double value) const override;
};

class YPercentValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;

 protected:
  YString FormatNumber(double value) const override;
};

// Pan positions: FormatPanorama of the value.
class YPanoramaValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;

 protected:
  YString FormatNumber(double value) const override { return FormatPanorama(value); }
};

// Linear gains shown in decibels.
class YVolumeValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;

 protected:
  YString FormatNumber(double value) const override { return FormatDecibels(value); }
};

// Seconds, typed in milliseconds, on a fourth-power curve.
class YTimeValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  // The tempo-sync panel: texts are in milliseconds.
  void AddEntryPanels(YEditDialogWindow* dialog) override;
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;
  double Curve(double x) const override;
  double InverseCurve(double x) const override { return x * x * x * x; }
  void InverseCurveBlock(double* values, int32_t count) const override;
  void InverseCurveBlockFloat(float* values, int32_t count) const override;
  bool Step(int32_t delta) override { return StepNormalized(delta); }
  bool SetFromDuration(double seconds) override;

 protected:
  YString FormatNumber(double value) const override;
};

class YTimeValueWithMinText : public YTimeValue {
 public:
  YTimeValueWithMinText(double* variable, double initial, double minimum, double maximum,
                        const YString& text)
      : YTimeValue(variable, initial, minimum, maximum), fixedText(text) {}
  YString FormatValue(double x) override;
  YString fixedText;

 protected:
  YString FormatNumber(double value) const override;
};

// Seconds on a straight line.
class YLinearTimeValue : public YTimeValue {
 public:
  using YTimeValue::YTimeValue;
  double Curve(double x) const override { return x; }
  double InverseCurve(double x) const override { return x; }
  void InverseCurveBlock(double*, int32_t) const override {}
  void InverseCurveBlockFloat(float*, int32_t) const override {}
  bool Step(int32_t delta) override { return YDoubleValue::Step(delta); }
};

// Seconds on a square-root curve.
class YSqrtTimeValue : public YTimeValue {
 public:
  using YTimeValue::YTimeValue;
  double Curve(double x) const override;
  double InverseCurve(double x) const override { return x * x; }
  void InverseCurveBlock(double* values, int32_t count) const override;
  void InverseCurveBlockFloat(float* values, int32_t count) const override;
};

// The variable holds the square root of a linear gain; texts are in dB.
class YGainValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;

 protected:
  YString FormatNumber(double value) const override;
};

// The frequency texts, typed periods and the parse rule of the logarithmic value, over
// another curve.
template <class Base>
class YFrequencyTexts : public Base {
 public:
  using Base::Base;
  bool ParseText(const YString& text) override { return this->SetClamped(ParseFrequency(text)); }
  double ParseNormalized(const YString& text) override {
    return this->ToNormalized(ParseFrequency(text));
  }
  // A period in seconds becomes its frequency.
  bool SetFromDuration(double seconds) override {
    if (!(seconds > 1e-10)) return false;
    this->SetClamped(1.0 / seconds);
    return true;
  }

 protected:
  YString FormatNumber(double value) const override { return FormatFrequency(value); }
};

// Frequencies on a straight line.
using YLinearFrequencyValue = YFrequencyTexts<YCurveDoubleValue>;
// Frequencies on the fourth-power curve of the times.
using YQuarticFrequencyValue = YFrequencyTexts<YTimeValue>;

// Compression ratios: "4.00 : 1", "1 : 1.50", "Infinity" at 20.
class YRatioValue : public YTimeValue {
 public:
  using YTimeValue::YTimeValue;
  YString GetFormattedText() override { return FormatValue(GetNormalized()); }
  YString FormatValue(double x) override;
  bool ParseText(const YString& text) override { return SetNormalized(ParseNormalized(text)); }
  double ParseNormalized(const YString& text) override;
  bool SetFromDuration(double seconds) override { return YDoubleValue::SetFromDuration(seconds); }
};

// The variable holds a normalized band width; texts are the Q.
class YQValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;

 protected:
  YString FormatNumber(double value) const override { return FormatQText(value); }
};

// A percent whose texts are a linked parameter's, read under the link's lock.
class YLinkedPercentValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  // Whose texts the value shows, and the lock held while asking it; a class that finds its
  // link anew each time replaces these.
  virtual YParameter* GetLinkedParameter() const { return link; }
  virtual YLockable* GetLinkLock() const { return linkLock; }
  void SetLink(YParameter* parameter, YLockable* lock) {
    link = parameter;
    linkLock = lock;
  }
  YString FormatValue(double x) override;
  double ParseNormalized(const YString& text) override;

 private:
  YParameter* link = nullptr;
  YLockable* linkLock = nullptr;
  std::atomic<bool> busy{false};
};
