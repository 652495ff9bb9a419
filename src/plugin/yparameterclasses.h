#pragma once
// The parameter classes with a discrete value: integers, list items and the two on/off
// forms. Each binds the normalized interface of YParameter to its typed value and stores it
// through the shared protocol.
#include <atomic>
#include <cstdint>
#include <memory>

#include "plugin/yparameter.h"
#include "plugin/yparametergrouppresets.h"
#include "plugin/yswitchmoves.h"
#include "plugin/yvalue.h"

class YIntParameter : public YParameter {
 public:
  static constexpr uint8_t kRandomizable = 1 << 4;

  YIntParameter() = default;

  int32_t GetType() const override { return kTypeInteger; }
  YValue* GetValueObject() override { return &value; }
  bool SetNormalized(double x) override;
  double GetNormalized() override;
  double GetNormalizedTarget() override { return GetNormalized(); }
  double GetDefaultNormalized() override;
  int32_t GetStepCount() override { return SaturatingStepCount(value.min, value.max); }
  void Validate() override { value.Clamp(); }
  // Only with the randomizable option: a draw of the library's generator in [min, max].
  void Randomize() override;
  YString GetValueText() override { return value.GetFormattedText(); }
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
  void Store(YArchive& archive, bool force) override;

  // Names the parameter, makes it immediate and sets value and default.
  void InitializeInt(YAudioPlugin* newOwner, const YString& newName, const YString& newShortName,
                     const YString& newHelpText, int32_t initial);

  // The bound int as one attribute under key, written only when it differs from def; an
  // absent attribute loads def. A loaded value is taken as it stands, outside the range too.
  void TransferInt(YArchive& archive, YString key, int32_t def);

  // First: it takes a byte behind the base's last field instead of a word after the value.
  uint8_t options = 0;
  YIntValue value;
};

// An integer parameter whose minimum reads "Off".
class YOffIntParameter : public YIntParameter {
 public:
  YString GetValueText() override;
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

// The integer parameter whose texts are power-of-two sizes of an exponent.
class YIntTextParameter : public YIntParameter {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

class YChoiceParameter : public YParameter {
 public:
  static constexpr uint8_t kStoreItemText = 1 << 0;

  YChoiceParameter() : value(nullptr, nullptr, 0, 0) {}

  int32_t GetType() const override { return kTypeChoice; }
  YValue* GetValueObject() override { return &value; }
  bool SetNormalized(double x) override;
  double GetNormalized() override { return value.GetNormalized(); }
  double GetNormalizedTarget() override { return value.GetNormalized(); }
  double GetDefaultNormalized() override;
  int32_t GetStepCount() override { return value.count; }
  void Validate() override { value.Clamp(); }
  YString GetValueText() override { return value.GetText(); }
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
  void Store(YArchive& archive, bool force) override;

  void SetItems(const char* const* items, int32_t count) { value.SetItems(items, count); }
  void InitializeChoice(YAudioPlugin* newOwner, const YString& newName,
                        const YString& newShortName, const YString& newHelpText, int32_t index);

  // First, as in the integer parameter.
  uint8_t options = 0;
  YChoiceValue value;
};

// The common body of the switch and the on/off parameter: an 8-bit state, its changed flag
// and its default.
class YBinaryParameter : public YParameter {
 public:
  YBinaryParameter() = default;

  // The audio thread sets a switch that other threads read (a processor's Enabled, which the
  // event drive reads beside the block that switches it): one byte, read and written whole.
  bool IsOn() const { return std::atomic_ref<uint8_t>(*variable).load(std::memory_order_relaxed) != 0; }
  // Sets the state (no events); the changed flag is set when it moves.
  void SetOn(bool on);
  bool SetNormalized(double x) override;
  double GetNormalized() override { return IsOn() ? 1 : 0; }
  double GetNormalizedTarget() override { return GetNormalized(); }
  double GetDefaultNormalized() override { return defaultOn != 0 ? 1 : 0; }
  int32_t GetStepCount() override { return 2; }
  YString GetValueText() override { return FormatValue(GetNormalized()); }
  YString FormatValue(double x) override;
  // "0", "off" (any case) and the empty text are off; "on" and any other text are on.
  double ParseValue(const YString& text) override;
  // Binds the state to a variable of the owner (null: the own storage).
  void Bind(uint8_t* ownerVariable);
  // The bound state as one attribute under key, written only when it differs from def; an
  // absent attribute loads def. No flag is touched.
  void TransferBool(YArchive& archive, YString key, bool def);

  // The bytes first, behind the base's last field.
  uint8_t own = 0;
  uint8_t changed = 0;
  uint8_t defaultOn = 0;
  uint8_t* variable = &own;
  // Counts the switches' moves on after the store (yswitchmoves): readers that keep what they
  // read of states until the count changes must see every store.
  void StoreState(uint8_t state) {
    std::atomic_ref<uint8_t>(*variable).store(state, std::memory_order_relaxed);
    yswitchmoves::Note();
  }

 protected:
  // Whether SetNormalized also runs NotifyChange.
  virtual bool NotifiesAtOnce() const = 0;
  // The boolean attribute of the state under key: written unless it is the default (or
  // forced), read back as the default when absent.
  void StoreState(YArchive& archive, const YString& key, bool force);
};

class YSwitchParameter : public YBinaryParameter {
 public:
  int32_t GetType() const override { return kTypeSwitch; }
  void Store(YArchive& archive, bool force) override;
  void InitializeSwitch(YAudioPlugin* newOwner, const YString& newName,
                        const YString& newShortName, const YString& newHelpText, bool on,
                        int32_t extraNumber = 0, bool extraFlag = false);

  int32_t extraNumber = 0;
  bool extraFlag = false;

 protected:
  bool NotifiesAtOnce() const override { return true; }
};

class YOnOffParameter : public YBinaryParameter {
 public:
  // First option byte.
  static constexpr uint8_t kStoresCollapsed = 1 << 2;
  static constexpr uint8_t kCollapsedByDefault = 1 << 3;
  // Second option byte.
  static constexpr uint8_t kGroupEnd = 1 << 3;
  static constexpr uint8_t kStoresState = 1 << 4;
  static constexpr uint8_t kGroupFlag = 1 << 5;

  ~YOnOffParameter() override;

  int32_t GetType() const override { return kTypeOnOff; }
  void Store(YArchive& archive, bool force) override;
  void UpdateControl() override;
  void DetachControl() override;

  void InitializeOnOff(YAudioPlugin* newOwner, const YString& newName,
                       const YString& newShortName, const YString& newHelpText, bool groupFlag,
                       bool on);
  // A push button: momentary, and its state is not stored.
  void InitializeOnOffButton(YAudioPlugin* newOwner, const YString& newName,
                             const YString& newShortName, const YString& newHelpText,
                             bool groupFlag);
  // A marker that ends a parameter group in the list registration.
  void InitializeGroupEnd(YAudioPlugin* newOwner, const YString& newName);
  // A momentary push button without a short name or help (the morph module's "Ratio" and
  // "Settings" buttons): the button with groupFlag, then the option bits of its kind, the
  // second byte's 0x04 following secondFlag.
  void InitializeMomentaryButton(YAudioPlugin* newOwner, const YString& newName, bool groupFlag,
                                 bool secondFlag);

  bool IsGroupEnd() const { return (onOffOptions[1] & kGroupEnd) != 0; }
  // The group's presets randomize the group; 0 without presets.
  int32_t RandomizeGroup();
  void Refresh() override;

  uint8_t onOffOptions[3] = {0x50, 0, 0};
  // The group's own presets, null when it has none.
  std::unique_ptr<YParameterGroupPresets> groupPresets;
  // A second control that shows the state; not owned.
  YControl* stateControl = nullptr;

 protected:
  bool NotifiesAtOnce() const override { return false; }

 private:
  void ResetOptions(bool groupFlag, bool storesState);
};
