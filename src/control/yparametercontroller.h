#pragma once
// The base of every object that drives parameters through a list of parameter links (the
// multiparameters, the modulators, the parameter lock): the list and its lock, its
// "Parameter" elements, controller presets and the optional link range parameters; and the
// parameter lock itself.
#include <atomic>
#include <cstdint>
#include <memory>

#include "control/yparameterlink.h"
#include "core/yarray.h"
#include "core/ylock.h"
#include "io/yarchive.h"
#include "plugin/yparameter.h"
#include "plugin/ypresetable.h"

class YAudioPlugin;
class YMultiParameter;

// A parameter that hands every operation to another parameter under a lock, with separate
// re-entrancy flags for value and text operations, so that a change that comes back to it
// within the same call stops there.
class YForwardingParameter : public YParameter {
 public:
  int32_t GetType() const override { return kTypeContinuous; }
  void SetTargetNormalized(double x) override;
  bool SetNormalized(double x) override;
  double GetNormalizedTarget() override;
  double GetNormalized() override;
  void SnapToTarget() override;
  void ResetPrevious() override;
  double GetDefaultNormalized() override;
  int32_t GetStepCount() override { return 0; }
  void Validate() override;
  void Refresh() override;
  void Randomize() override {}
  bool ApplyGainFactor(double factor) override;
  YString GetValueText() override;
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  YString GetHelpText() const override;
  void Store(YArchive& archive, bool force) override {
    static_cast<void>(archive);
    static_cast<void>(force);
  }

  virtual YParameter* GetTarget() const { return nullptr; }
  YLockable* GetLock() const { return Lock; }
  virtual bool IsNonBlocking() const { return false; }

  std::atomic<int32_t> OperationBusy{0};
  mutable std::atomic<int32_t> TextBusy{0};
  // Not owned.
  YLockable* Lock = nullptr;

 private:
  template <typename R, typename F>
  R Forward(std::atomic<int32_t>& flag, R neutral, F&& operation) const;
};

// Stands in for the Value, MaxValue or Range of one of a controller's first eight links.
class YLinkRangeParameter : public YForwardingParameter {
 public:
  YParameter* GetTarget() const override;

  YParameterController* Controller = nullptr;
  int32_t LinkNumber = 0;
  // 0 Value, 1 MaxValue, 2 Range.
  int32_t Member = 0;
};

struct LinkRangeBlock {
  static constexpr int32_t kLinks = 8;
  static constexpr int32_t kCount = kLinks * 3;
  YLinkRangeParameter parameters[kCount];
};

using YParameterLinkArray = YArray<YParameterLink*>;

struct YParameterLinkList {
  // The per-element loop of the list transfers. Loading appends one link per "Parameter"
  // child; multiparameter lists (controller given) carry bank values.
  static void Transfer(YArchive& archive, YParameterLinkArray& list, const char* elementName,
                       bool clearFirst, YAudioPlugin* owner, YMultiParameter* controller);
};

class YParameterController : public YPresetable, public YEventReceiver {
 public:
  explicit YParameterController(YAudioPlugin* owner);
  ~YParameterController() override;
  YParameterController(const YParameterController&) = delete;
  YParameterController& operator=(const YParameterController&) = delete;

  bool HasOwnPresets() const override { return true; }
  using YPresetable::LoadPreset;
  using YPresetable::SavePreset;
  // The links, after the base has named the preset.
  bool SavePreset(YXmlItem& item, int32_t number, YControl* window, bool skipPrompt,
                  const YString& name) override;
  // Replaces the links by the preset's; false (and the old links kept) when it fails.
  bool LoadPreset(YXmlItem& item, YControl* window) override;
  // True when the block of range parameters was made or removed.
  virtual bool UpdateRangeParameters();
  // Whether UpdateRangeParameters would make or remove the block now.
  bool RangeParametersOutdated() const;
  virtual void ReleaseRangeParameters();
  // Deletes every link.
  virtual void Reset();
  virtual void RefreshLinkOwners();

  // Loading builds the new list apart and puts it in place only when every element loaded,
  // so that a failed load leaves the links as they were.
  void TransferLinks(YArchive& archive);
  static void ClearLinks(YParameterLinkArray& list);
  // Re-resolves every link's target after the table changed.
  void ResolveTargets();

  int32_t GetLinkCount() const { return Links.count; }
  YParameterLink* GetLink(int32_t i) const { return i >= 0 && i < Links.count ? Links[i] : nullptr; }

  YAudioPlugin* Owner;
  YParameterLinkArray Links;
  std::unique_ptr<LinkRangeBlock> RangeParameters;
  bool ParameterRangesEnabled = false;
  YCriticalSection ListLock;

 protected:
  // The controller whose links carry bank values; null for plain lists.
  virtual YMultiParameter* GetBankOwner() { return nullptr; }
  // Puts a loaded list in place of the old one under ListLock.
  void ReplaceLinks(YParameterLinkArray& loaded);
};

// Keeps chosen parameters at their values while the plug-in loads a state or a preset.
class YParamLock : public YParameterController {
 public:
  explicit YParamLock(YAudioPlugin* owner) : YParameterController(owner) {}

  void Reset() override;
  // The element "ParamLock": "Enabled", then the links.
  void Store(YArchive& archive) override;
  // The snapshot pair around a load; only the outermost request takes and writes it.
  void Capture();
  void Restore();

  int32_t NestingDepth = 0;
  bool Enabled = false;
  bool Active = false;

 private:
  // The snapshot lives apart from the links, which the load it protects may replace.
  struct Snapshot {
    YString name;
    double value;
    bool enabled;
  };
  YArray<Snapshot> snapshot;
};
