#pragma once
// The AAX parameters an effect registers: a typed parameter with a taper (real value <->
// normalized value) and a display (real value -> text), the manager that owns an instance's
// parameters, and the dispatcher that posts parameter values to the algorithm's data ports.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "aax/aax.h"
#include "aax/host.h"

namespace platform::aax {

template <typename T>
class AAX_ITaperDelegate {
 public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual AAX_ITaperDelegate* Clone() const = 0;
  virtual T ConstrainRealValue(T value) const = 0;
  // Both directions clamp: the normalized range is [0, 1], the real range the taper's.
  virtual T NormalizedToReal(double normalized) const = 0;
  virtual double RealToNormalized(T value) const = 0;
};

template <typename T>
class AAX_IDisplayDelegate {
 public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual AAX_IDisplayDelegate* Clone() const = 0;
  // The text of a real value, cut to maxChars characters when maxChars is above 0.
  virtual std::string ValueToString(T value, int32_t maxChars) const = 0;
};

inline std::string CutText(std::string text, int32_t maxChars) {
  if (maxChars > 0 && text.size() > static_cast<std::size_t>(maxChars)) text.resize(maxChars);
  return text;
}

// Two states: normalized values from 0.5 up are true.
template <typename T>
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate<T> {
 public:
  AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
  T ConstrainRealValue(T value) const override { return static_cast<T>(value != T()); }
  T NormalizedToReal(double normalized) const override { return static_cast<T>(normalized >= 0.5); }
  double RealToNormalized(T value) const override { return value != T() ? 1.0 : 0.0; }
};

// A straight line from the minimum (normalized 0) to the maximum (normalized 1).
template <typename T>
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate<T> {
 public:
  AAX_CLinearTaperDelegate(T minimum, T maximum) : minimum_(minimum), maximum_(maximum) {}
  AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
  T ConstrainRealValue(T value) const override {
    const T low = std::min(minimum_, maximum_);
    const T high = std::max(minimum_, maximum_);
    return std::clamp(value, low, high);
  }
  T NormalizedToReal(double normalized) const override {
    const double n = std::clamp(normalized, 0.0, 1.0);
    return ConstrainRealValue(
        static_cast<T>(static_cast<double>(minimum_) +
                       n * (static_cast<double>(maximum_) - static_cast<double>(minimum_))));
  }
  double RealToNormalized(T value) const override {
    const double span = static_cast<double>(maximum_) - static_cast<double>(minimum_);
    if (span == 0.0) return 0.0;
    return std::clamp((static_cast<double>(value) - static_cast<double>(minimum_)) / span, 0.0,
                      1.0);
  }

 private:
  T minimum_;
  T maximum_;
};

template <typename T>
class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate<T> {
 public:
  AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
      : falseText_(falseText != nullptr ? falseText : ""),
        trueText_(trueText != nullptr ? trueText : "") {}
  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
  std::string ValueToString(T value, int32_t maxChars) const override {
    return CutText(value != T() ? trueText_ : falseText_, maxChars);
  }

 private:
  std::string falseText_;
  std::string trueText_;
};

// A number with a fixed count of decimals ("0.250" for 3).
template <typename T>
class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate<T> {
 public:
  explicit AAX_CNumberDisplayDelegate(int32_t decimals) : decimals_(std::clamp(decimals, 0, 12)) {}
  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
  std::string ValueToString(T value, int32_t maxChars) const override {
    const double number = static_cast<double>(value);
    if (std::isnan(number)) return CutText("nan", maxChars);
    if (std::isinf(number)) return CutText(number < 0 ? "-inf" : "inf", maxChars);
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), number, std::chars_format::fixed, decimals_);
    return CutText(std::string(buffer, result.ptr), maxChars);
  }

 private:
  int32_t decimals_;
};

// What the manager and the dispatcher need of a parameter, whatever its value type.
class AAX_IParameter {
 public:
  virtual ~AAX_IParameter() = default;
  virtual AAX_CParamID Identifier() const = 0;
  virtual const std::string& Name() const = 0;
  virtual bool Automatable() const = 0;
  virtual double GetNormalizedValue() const = 0;
  // Clamped to [0, 1]; a value that is not a number leaves the parameter as it is.
  virtual void SetNormalizedValue(double normalized) = 0;
  virtual double GetNormalizedDefaultValue() const = 0;
  virtual void SetNumberOfSteps(uint32_t steps) = 0;
  virtual uint32_t GetNumberOfSteps() const = 0;
  virtual void SetType(AAX_EParameterType type) = 0;
  virtual AAX_EParameterType GetType() const = 0;
  // The text of a normalized value (not necessarily the current one).
  virtual std::string GetValueString(double normalized, int32_t maxChars) const = 0;
  virtual bool SetValueWithFloat(float value) = 0;
  virtual bool SetValueWithBool(bool value) = 0;
  // Writes the current real value as the algorithm receives it (float as float, bool as an
  // int32 0 or 1: our own choice) and answers the number of bytes, 0 when it does not fit.
  virtual uint32_t WriteValue(void* data, uint32_t capacity) const = 0;
};

template <typename T>
class AAX_CParameter final : public AAX_IParameter {
 public:
  AAX_CParameter(AAX_CParamID identifier, const char* name, T defaultValue,
                 const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                 bool automatable)
      : identifier_(identifier != nullptr ? identifier : ""),
        name_(name != nullptr ? name : ""),
        taper_(taper.Clone()),
        display_(display.Clone()),
        automatable_(automatable),
        default_(taper_->ConstrainRealValue(defaultValue)),
        value_(default_),
        type_(AAX_eParameterType_Continuous) {}

  AAX_CParamID Identifier() const override { return identifier_.c_str(); }
  const std::string& Name() const override { return name_; }
  bool Automatable() const override { return automatable_; }
  double GetNormalizedValue() const override { return taper_->RealToNormalized(value_); }
  void SetNormalizedValue(double normalized) override {
    if (!std::isnan(normalized)) value_ = taper_->NormalizedToReal(normalized);
  }
  double GetNormalizedDefaultValue() const override { return taper_->RealToNormalized(default_); }
  void SetNumberOfSteps(uint32_t steps) override { steps_ = steps; }
  uint32_t GetNumberOfSteps() const override { return steps_; }
  void SetType(AAX_EParameterType type) override { type_ = type; }
  AAX_EParameterType GetType() const override { return type_; }
  std::string GetValueString(double normalized, int32_t maxChars) const override {
    return display_->ValueToString(taper_->NormalizedToReal(normalized), maxChars);
  }
  bool SetValueWithFloat(float value) override {
    if (std::isnan(value)) return false;
    value_ = taper_->ConstrainRealValue(static_cast<T>(value));
    return true;
  }
  bool SetValueWithBool(bool value) override {
    value_ = taper_->ConstrainRealValue(static_cast<T>(value));
    return true;
  }
  uint32_t WriteValue(void* data, uint32_t capacity) const override {
    if constexpr (std::is_same_v<T, bool>) {
      const int32_t word = value_ ? 1 : 0;
      return Write(&word, sizeof(word), data, capacity);
    } else {
      return Write(&value_, sizeof(value_), data, capacity);
    }
  }

  T GetValue() const { return value_; }

 private:
  static uint32_t Write(const void* value, uint32_t size, void* data, uint32_t capacity) {
    if (data == nullptr || capacity < size) return 0;
    std::memcpy(data, value, size);
    return size;
  }

  std::string identifier_;
  std::string name_;
  std::unique_ptr<AAX_ITaperDelegate<T>> taper_;
  std::unique_ptr<AAX_IDisplayDelegate<T>> display_;
  bool automatable_;
  T default_;
  T value_;
  uint32_t steps_ = 0;
  AAX_EParameterType type_;
};

// The parameters of one instance, in the order they were added, found by identifier.
class AAX_CParameterManager {
 public:
  // Takes ownership. A null parameter, an empty identifier or one that is already taken is
  // refused (the parameter is freed) with AAX_ERROR_INVALID_PARAMETER_ID.
  AAX_Result AddParameter(AAX_IParameter* parameter);
  AAX_IParameter* GetParameterByID(AAX_CParamID id);
  const AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
  int32_t NumParameters() const { return static_cast<int32_t>(parameters_.size()); }
  // Null outside 0 .. NumParameters() - 1.
  AAX_IParameter* GetParameter(int32_t index);
  const AAX_IParameter* GetParameter(int32_t index) const;
  void RemoveAllParameters();

 private:
  std::vector<std::unique_ptr<AAX_IParameter>> parameters_;
  std::map<std::string, std::size_t, std::less<>> byID_;
};

// Turns a parameter's value into the bytes of its packet; answers the byte count, 0 when the
// value does not fit.
using AAX_CPacketGenerator = uint32_t (*)(const AAX_IParameter& parameter, void* data,
                                          uint32_t capacity);

// The single-value generator: the packet is the parameter's current real value.
uint32_t AAX_SingleValuePacket(const AAX_IParameter& parameter, void* data, uint32_t capacity);

// Posts a packet to a data input port of the algorithm whenever a registered parameter changes.
class AAX_CPacketDispatcher {
 public:
  void Initialize(AAX_IController* controller, AAX_CParameterManager* manager);
  // The parameter need not exist yet; its packets are made when it changes.
  AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex port,
                            AAX_CPacketGenerator generator = &AAX_SingleValuePacket);
  // Posts the packets registered for the parameter (none when nothing is registered for it).
  AAX_Result SetDirty(AAX_CParamID id);
  // Posts every registered packet, so the algorithm starts from the current values.
  AAX_Result DispatchAll();
  void Clear() { packets_.clear(); }

 private:
  struct Packet {
    std::string id;
    AAX_CFieldIndex port;
    AAX_CPacketGenerator generator;
  };
  AAX_Result Post(const Packet& packet);

  AAX_IController* controller_ = nullptr;
  AAX_CParameterManager* manager_ = nullptr;
  std::vector<Packet> packets_;
};

}  // namespace platform::aax
