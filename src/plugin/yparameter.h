#pragma once
// The parameter object model. Every setting that a host can automate, a control can show, a
// modulator can move or a settings tree can store is a parameter: it shows its setting as a
// normalized value in [0, 1] with a type code, names, a help text, value texts, a store key
// and six events. The concrete classes bind that value to a typed value object.
//
// YValueEvent is the light interface (events, option bits, owner, short name, help text);
// YParameter adds the display names, the attached control and the shared store protocol.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/yevent.h"
#include "core/ystring.h"
#include "io/yarchive.h"
#include "plugin/ysiderecord.h"

class YAudioPlugin;
class YAudioPostQueue;
class YControl;
struct YControlEvent;
struct YRawInputArgs;
class YParameterModulation;
class YValue;
class YValueEvent;

// What few parameters set (a second name, a control, a ring of parameters reset together, a
// maximum other than the default, a modulation), kept aside (YSideRecord).
struct YParameterExtras {
  YParameterExtras();
  ~YParameterExtras();
  YParameterExtras(const YParameterExtras&) = delete;
  YParameterExtras& operator=(const YParameterExtras&) = delete;

  YShortString alternateName;
  YControl* control = nullptr;
  YControl* attachedControl = nullptr;
  YValueEvent* linked = nullptr;
  double maximum = 1.7e308;
  std::unique_ptr<YParameterModulation> modulation;
};

// The argument of a parameter's Gesture event: the control's input event (its type tells
// whether an edit begins or ends).
struct YGestureArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  YControlEvent* event = nullptr;
};

class YValueEvent : public YEventReceiver {
 public:
  // optionsA
  static constexpr uint8_t kShortSteps = 1 << 0;
  static constexpr uint8_t kImmediate = 1 << 1;
  static constexpr uint8_t kMomentary = 1 << 2;
  static constexpr uint8_t kRegistrable = 1 << 3;
  static constexpr uint8_t kHostVisible = 1 << 4;
  static constexpr uint8_t kInTable = 1 << 5;
  static constexpr uint8_t kMarksOwner = 1 << 6;
  // optionsB
  static constexpr uint8_t kEnabled = 1 << 2;
  static constexpr uint8_t kStorable = 1 << 7;
  // optionsC
  static constexpr uint8_t kStoredInPresets = 1 << 0;
  static constexpr uint8_t kResendAfterLoad = 1 << 3;
  static constexpr uint8_t kHasAlternateName = 1 << 5;
  static constexpr uint8_t kForcedInGroups = 1 << 6;
  static constexpr uint8_t kKeepLastUnit = 1 << 7;
  // optionsD
  static constexpr uint8_t kKeepUnitBeforeLast = 1 << 0;
  // Rows of the parameter wait for its first gesture to get their Gesture handlers.
  static constexpr uint8_t kGestureRowsDue = 1 << 1;

  // Type codes.
  static constexpr int32_t kTypeContinuous = 1;
  static constexpr int32_t kTypeInteger = 2;
  static constexpr int32_t kTypeChoice = 3;
  static constexpr int32_t kTypeSwitch = 4;
  static constexpr int32_t kTypeOnOff = 7;

  YValueEvent() = default;
  ~YValueEvent() override;

  // ---- the operations every parameter class implements ----

  virtual int32_t GetType() const { return kTypeContinuous; }
  virtual YValue* GetValueObject() { return nullptr; }
  virtual YString GetHelpText() const;
  // Classes with a processing value set it from x first; the base only notifies.
  virtual void SetTargetNormalized(double x);
  // Sets the value; true when it changed.
  virtual bool SetNormalized(double x);
  virtual double GetNormalizedTarget() { return GetNormalized(); }
  virtual double GetNormalized() { return 0; }
  virtual void SnapToTarget() {}
  virtual void ResetPrevious() {}
  virtual double GetDefaultNormalized() { return 0.5; }
  // 0 for a continuous parameter.
  virtual int32_t GetStepCount() { return 0; }
  virtual void Validate() {}
  virtual void Refresh() {}
  virtual void Randomize() {}
  virtual bool ApplyGainFactor(double factor);
  virtual YParameterModulation* GetModulation() { return nullptr; }
  virtual void* GetLinkedObject() { return nullptr; }
  virtual YString GetName(bool alternate) const;
  virtual bool HasDisplayName() const { return false; }
  virtual YString GetDisplayName(bool withPrefix) const;
  virtual YString GetValueText() { return FormatValue(GetNormalized()); }
  // The unit a host shows beside the value text; the built-in classes have none.
  virtual YString GetLabel() { return YString(); }
  virtual YString FormatValue(double x);
  virtual double ParseValue(const YString& text);
  virtual YString GetExtraText() const { return YString(); }
  virtual void Store(YArchive& archive, bool force);
  // For a parameter that applies a change at once and whose work on the audio thread reads its
  // processing value alone (never the value that hosts and controls see): the normalized
  // processing value that SetNormalized(x) and then SetTargetNormalized(GetNormalized())
  // would give, without setting anything, so that the audio thread can apply a host's change
  // to processing at once and leave the value to the next holder of the owner's settings lock.
  // Asked on the audio thread with the owner's processing and data locks held; it only tries
  // other locks. False for every other parameter, or when a lock is busy.
  virtual bool GetImmediateTarget(double x, double& target) {
    static_cast<void>(x);
    static_cast<void>(target);
    return false;
  }
  // Whether SetNormalized(x) would leave the value as it is and report no change, told
  // without setting anything (the audio thread asks it of a host's change that it applies to
  // processing ahead of the settings lock's holder). False where that is not known for sure:
  // the change then counts as one.
  virtual bool HoldsNormalized(double x) {
    static_cast<void>(x);
    return false;
  }

  // ---- notifications ----

  // Sets the owner's parameters-changed mark (with marks-owner), then runs ChangedNow at
  // once; true when a handler ran.
  bool NotifyChange();
  // Posts Changed to the global queue when it has a handler and no delivery is pending. On
  // the audio thread the post waits in the root plug-in's post queue (YAudioPostQueue) for
  // the event drive or the user-interface timer: the event lock is never taken there.
  bool PostChange(double x);
  // The post itself, under the event lock. A post the audio thread asked for carries
  // AudioThreadPost() as its data, so that a handler knows a block is about to hear of the
  // change as well, or has already.
  void PostChangeNow(bool fromAudioThread = false);
  static void* AudioThreadPost();

  bool HasOption(uint8_t byte, uint8_t bit) const { return (byte & bit) != 0; }

  // The next parameter of a ring that is reset together; null alone.
  YValueEvent* GetLinked() const {
    const YParameterExtras* kept = GetExtras();
    return kept != nullptr ? kept->linked : nullptr;
  }
  void SetLinked(YValueEvent* next) {
    if (next != nullptr || GetExtras() != nullptr) MakeExtras().linked = next;
  }

  int32_t order = 0;
  // The colour (ARGB) an editor gives the parameter's control; 0 leaves it to the style.
  uint32_t colour = 0;
  uint8_t optionsA = kRegistrable | kHostVisible | kMarksOwner;
  uint8_t optionsB = kEnabled | kStorable;
  uint8_t optionsC = kStoredInPresets | kResendAfterLoad | kForcedInGroups;
  uint8_t optionsD = 0;
  // Beside the option bytes, where it fills the word they leave.
  int32_t tableIndex = 0;
  YEvent<YEventArgs> Changed;
  YEvent<YEventArgs> ChangedNow;
  YEvent<YEventArgs> ValueChanged;
  YEvent<YEventArgs> ApplyRequest;
  YEvent<YEventArgs> HostUpdate;
  YEvent<YGestureArgs> Gesture;
  // The queue that holds a post of this event for the audio thread, or null.
  std::atomic<YAudioPostQueue*> queuedPost{nullptr};
  // Not owned.
  YAudioPlugin* owner = nullptr;
  YShortString shortName;
  YShortString helpText;

 protected:
  // What is kept aside, or null while nothing of it was set (the audio thread reads the
  // modulation through it).
  const YParameterExtras* GetExtras() const { return extras.Get(); }
  YParameterExtras* GetExtras() { return extras.Get(); }
  // Makes it on first use; never on the audio thread.
  YParameterExtras& MakeExtras() { return extras.Make(); }

 private:
  YSideRecord<YParameterExtras> extras;
};

class YParameter : public YValueEvent {
 public:
  // optionsE
  static constexpr uint8_t kVisible = 1 << 1;
  static constexpr uint8_t kGroupHead = 1 << 3;
  static constexpr uint8_t kStripDigits = 1 << 4;

  // optionsB, read when a control is attached: follow the control's change event (the
  // enabled bit), and hand the control's input events on as the parameter's Gesture.
  static constexpr uint8_t kFollowsControlChange = kEnabled;
  static constexpr uint8_t kForwardsControlInput = 1 << 1;

  YParameter() = default;
  // Leaves the tag table of the attached control.
  ~YParameter() override;

  // Binds parameter and control both ways (gui/plugineditor/yparameterattach.cpp): by the
  // option bits above the parameter takes the control's value on its change event and raises
  // Gesture with each of its input events; the control is actualised on the parameter's
  // Changed; the parameter becomes the control's attached value (its tag table entry 'PARA',
  // reused by a later attachment) and the parameter's control. The handlers leave with either
  // object.
  static void AttachControl(YParameter* parameter, YControl* attached);
  // Raises Gesture for a control's input event, the handlers of the rows that wait for a
  // first gesture connected first (never on the audio thread: only controls raise one).
  void RaiseGesture(YGestureArgs* args);

  YString GetName(bool alternate) const override;

  virtual void* GetExtraObject() { return nullptr; }
  virtual void DetachControl() { SetControl(nullptr); }
  // Shows the enabled and visible options on the attached control.
  virtual void UpdateControl();
  virtual void UpdateControlLater() { UpdateControl(); }
  virtual int32_t GetExtraValue() { return 0; }
  virtual double GetMaximum() { return 1.7e308; }
  // What the block road reads of a parameter with a double value: its range, the value at
  // the start of the block and the processing value. False for the other classes.
  virtual bool GetBlockRange(double& minimum, double& maximum, double& start, double& target) {
    static_cast<void>(minimum);
    static_cast<void>(maximum);
    static_cast<void>(start);
    static_cast<void>(target);
    return false;
  }

  // Runs the value into processing (or asks the table to), reports it and posts the change.
  // The name under a prefix (modulation sub-parameters): an empty display name takes the name
  // first, then the name becomes prefix joined to it by JoinWithDash.
  void PrefixName(const YString& prefix);
  void SetValueAndNotify(bool reportValue, bool applyDirectly, bool postChanged);
  // Names the parameter and, with an owner, adds it to the owner's own parameters. The
  // short name "~" names a parameter that is never stored.
  void SetNames(YAudioPlugin* newOwner, const YString& newName, const YString& newShortName,
                const YString& newHelpText);
  // The text SetNames keeps of a NUL-terminated 8-bit (Latin-1) name, made from its bytes: a
  // name the process's pool keeps comes back borrowed from the pool, so that the thousands of
  // literal names the modules give their parameters are neither widened to 16-bit units (and
  // a heap block for a long help text) nor folded back to bytes for the pool; any other comes
  // back as ConstructFromAscii copies it. SetNames keeps either as it stands.
  static YString NameFromBytes(const char* text);
  // "#" + short name (newStyle) or "parameter" + short name; a forced key with strip-digits
  // loses leading and trailing digits and blanks.
  YString GetStoreKey(bool newStyle, bool force) const;
  // Moves the modulation object's settings through the sub-item "MOD" + key.
  void Transfer(YArchive& archive, const YString& key);
  // The common first steps of every class's Store: whether anything may be moved at all.
  bool MayStore(const YArchive& archive) const;

  // ---- block values for the processing (yparameterblockvalues.cpp) ----
  // Whether the parameter needs one value per sample in the coming block: it has a
  // modulation that moves within the block.
  static bool IsModulatedWithinBlock(YParameter* parameter);
  // One value per sample, in value units: a ramp from the current to the target value with
  // the modulation applied. context is handed on to the modulation.
  static void FillBlockValues(YParameter* parameter, void* context, int32_t n, float* buffer);
  // One value for the block: the target value with the modulation applied, in value units.
  static double GetModulatedValue(YParameter* parameter, void* context, int32_t n);
  // The value for one voice, in value units: the current value, passed through the
  // modulation with the voice's context when IsVoiceModulated.
  static double GetVoiceValue(YParameter* parameter, void* context);
  // Whether the modulation applies to a voice's value: enabled with a source, or with
  // analog drift.
  static bool IsVoiceModulated(YParameter* parameter);
  // The same for the width of a block of channels.
  static double GetModulatedValueForBlock(YParameter* parameter, void* context, int32_t n,
                                          float** channels);

  // A second display name, which GetName gives with has-alternate-name; empty when none.
  const YShortString& GetAlternateName() const;
  void SetAlternateName(YShortString text);
  // The control that shows the parameter; not owned, null when none.
  YControl* GetControl() const {
    const YParameterExtras* kept = GetExtras();
    return kept != nullptr ? kept->control : nullptr;
  }
  void SetControl(YControl* shown) {
    if (shown != nullptr || GetExtras() != nullptr) MakeExtras().control = shown;
  }

  YShortString name;

 private:
  void OnAttachedControlChange(YEventArgs* args);
  void OnAttachedControlInput(YRawInputArgs* args);
  void OnAttachedControlDestroyed(YEventArgs* args);

  // The control of the last AttachControl while it lives, whose tag table names us.
  YControl* GetAttachedControl() const {
    const YParameterExtras* kept = GetExtras();
    return kept != nullptr ? kept->attachedControl : nullptr;
  }
  void SetAttachedControl(YControl* attached) {
    if (attached != nullptr || GetExtras() != nullptr) MakeExtras().attachedControl = attached;
  }

 public:
  // Last, so that the small fields of a class above can take the bytes behind it instead of
  // a word of their own (thousands of parameters an instance).
  uint8_t optionsE = kVisible | kGroupHead | kStripDigits;
};

// Opened around work that creates parameters: the owner's table is rebuilt once, when the
// outermost scope ends.
class DeferredUpdateScope {
 public:
  explicit DeferredUpdateScope(YAudioPlugin* owner);
  // Never throws: a failing rebuild is reported through the exception guard.
  ~DeferredUpdateScope();
  DeferredUpdateScope(const DeferredUpdateScope&) = delete;
  DeferredUpdateScope& operator=(const DeferredUpdateScope&) = delete;

 private:
  YAudioPlugin* plugin;
  bool saved = false;
};
