// Construction of the built-in parameters, initialization, nesting and destruction.
#include <cmath>

#include "core/yexception.h"
#include "core/ymodule.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yconfiguration.h"
#include "plugin/ymoduleloadattach.h"

// Sets up a plug-in, nests one inside another and takes it out again. ConstructBuiltIns wires the
// built-in parameters and event handlers; Initialize then creates parameters and controllers and,
// for a plug-in that is not a module, runs the base initialization and builds the table.
// AttachChild prepares a child's Parent, flags and bus count before it runs the child's
// Initialize, because the creation steps branch on them. State passes between the steps in flag
// bytes, so their order matters.
const char* const YAudioPlugin::kOversamplingTexts[kOversamplingItems] = {
    "1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x", "16x", "32x", "64x", "128x", "256x", "512x", "1024x"};
// Entry i is the factor for text i of kOversamplingTexts, so both tables must change together. The
// factor is index + 1 only up to index 7, which gives 8; index 8 gives 16.
const int32_t YAudioPlugin::kOversamplingFactors[kOversamplingItems] = {
    1, 2, 3, 4, 5, 6, 7, 8, 16, 32, 64, 128, 256, 512, 1024};

namespace {
// Option bit 7 of the first option byte: kept off the table of rows hosts see.
constexpr uint8_t kOptionBit7 = 1 << 7;
}  // namespace

void YAudioPlugin::ConstructBuiltIns() {
  // The built-in parameters are not own parameters: the plug-in registers them itself, after
  // its own list.
  OversamplingNormal.SetItems(kOversamplingTexts, kOversamplingItems);
  OversamplingNormal.InitializeChoice(nullptr, YString("Oversampling (normal)"), YString("~"), YString(), 0);
  OversamplingNormal.Changed.AddHandler(this, &YAudioPlugin::OnOversamplingChanged);
  OversamplingNormal.optionsA &= static_cast<uint8_t>(~(YValueEvent::kHostVisible | kOptionBit7));

  OversamplingOffline.SetItems(kOversamplingTexts, kOversamplingItems);
  OversamplingOffline.InitializeChoice(nullptr, YString("Oversampling (offline)"), YString("~"), YString(), 0);
  OversamplingOffline.Changed.AddHandler(this, &YAudioPlugin::OnOfflineOversamplingChanged);
  OversamplingOffline.optionsA &= static_cast<uint8_t>(~(YValueEvent::kHostVisible | kOptionBit7));

  HQOversampling.InitializeSwitch(nullptr, YString("HQ oversampling"), YString("~"), YString(), true);
  HQOversampling.Changed.AddHandler(this, &YAudioPlugin::OnOversamplingChanged);
  HQOversampling.optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
  AGC = false;
  Limiter = false;
  AuditionDifference = false;
  SmartBypass = true;
  RandomizerCompensation = true;

  Bypass.InitializeSwitch(nullptr, YString("Bypass"), YString("~"), YString(), false);
  // Bypass keeps kHostVisible at this point, unlike the oversampling parameters; CreateParameters
  // clears it later.
  Bypass.optionsA &= static_cast<uint8_t>(~(YValueEvent::kMarksOwner | kOptionBit7));
  EnableLatencyReporting = true;
  for (YParameter* builtIn : {static_cast<YParameter*>(&OversamplingNormal),
                              static_cast<YParameter*>(&OversamplingOffline),
                              static_cast<YParameter*>(&HQOversampling), static_cast<YParameter*>(&Bypass)}) {
    builtIn->owner = this;
  }

  GetEvent(kEventLatencyChanged).AddHandler(this, &YAudioPlugin::OnLatencyChanged);
  GetEvent(kEventBlockSize).AddHandler(this, &YAudioPlugin::OnBlockSizeEvent);
  if (!IsPluginConfigurationRead()) ReadPluginConfiguration();
}

// Also serves HQOversampling. The offline choice's handler makes the opposite test, so each choice
// sets up the latency again only in the mode it applies to.
void YAudioPlugin::OnOversamplingChanged(YEventArgs* args) {
  static_cast<void>(args);
  if ((ModeFlags & kOffline) == 0) SetupAndReportLatency();
}

void YAudioPlugin::OnOfflineOversamplingChanged(YEventArgs* args) {
  static_cast<void>(args);
  if ((ModeFlags & kOffline) != 0) SetupAndReportLatency();
}

void YAudioPlugin::OnLatencyChanged(YPluginEventArgs* args) {
  const bool flagged = args != nullptr && args->value != 0;
  // A flagged event sets the countdown to a quarter of a second in samples: 48000 Hz gives 12000,
  // and 22050 Hz gives 5512.5, which the default rounding mode takes to the even 5512. Null args
  // or a value of 0 overwrite a running countdown with 0.
  ChannelCheckCountdown = flagged ? static_cast<int32_t>(std::nearbyint(SampleRate * 0.25)) : 0;
}

void YAudioPlugin::OnBlockSizeEvent(YPluginEventArgs* args) {
  static_cast<void>(args);
  // After the overrides' own limits too.
  UpdateMaxBlockSize();
  NoteSteadyChange();
}

void YAudioPlugin::Initialize() {
  // Must precede CreateControllers, which reads the MaxChannelCount and MultiParameterCount that
  // this step may change.
  CreateParameters();
  CreateControllers();
  if ((PluginFlags & kIsModule) == 0) {
    // Only the call that set kRebuildDeferred clears it. If a caller was already deferring, the
    // flag stays set and the table is not built here.
    const bool wasDeferred = (tableFlags & kRebuildDeferred) != 0;
    tableFlags |= kRebuildDeferred;
    try {
      YAudioPluginBase::Initialize();
      AfterCreate();
    } catch (...) {
      // Without this, a failed initialization would leave rebuilds deferred for good.
      if (!wasDeferred) tableFlags &= static_cast<uint8_t>(~kRebuildDeferred);
      throw;
    }
    if (!wasDeferred) {
      tableFlags &= static_cast<uint8_t>(~kRebuildDeferred);
      // A child made for a chain load is skipped, because AttachChild has marked its table as left
      // to the load.
      if (!ymoduleload::TableLeftToLoad::IsLeft(this)) BuildParameterTable(true);
    }
  }
  UpdateMaxBlockSize();
  NoteSteadyChange();
  // Only a root resets the counter; in a nested child the 1 from AttachChild is left standing.
  if (Parent == nullptr) undoSuspension.exchange(0, std::memory_order_acq_rel);
  // Set last, so an exception in an earlier step leaves the plug-in not marked as initialized.
  StateFlags |= kInitialized;
}

void YAudioPlugin::CreateParameters() {
  // The nested case is tested first, so a child does not rename the module here even if it has a
  // module pointer.
  if ((flagsA & kNestedChild) != 0) {
    ControllerLimits |= kNestedChildLimits;
    flagsA |= kNestedCreated;
  } else if (module != nullptr) {
    // The plug-in's name names the module's data sub-folder.
    module->SetName(nameTexts[0]);
  }
  Bypass.optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
  // A plug-in of one or two channels keeps its size even with the ambisonics switch on, while one
  // of 6 channels goes to 64.
  if (MaxChannelCount <= 2) {
    HostFeatures &= static_cast<uint8_t>(~kMultichannelHost);
  } else if (IsPluginSwitchOn(YPluginSwitch::kAmbisonics)) {
    MaxChannelCount = 64;
  }
  if ((ParameterFeatures & kFullFeatures) == 0) {
    ControllerFeatures &= static_cast<uint8_t>(~kFullControllers);
    ParameterFeatures &= static_cast<uint8_t>(~kOversamplingParameters);
    OutputOptions &= static_cast<uint8_t>(~kAGCOption);
  }
  if ((PluginFlags & kIsModule) == 0) {
    FeatureBytes[0] |= kNotModule;
    if (ForcedMultiParameterCount > 0) MultiParameterCount = ForcedMultiParameterCount;
  }
}

void YAudioPlugin::CreateControllers() {
  const int32_t channels = MaxChannelCount > 0 ? MaxChannelCount : 1;
  SurroundSettings.Resize(channels);
  if (ParamLock == nullptr) ParamLock = std::make_unique<YParamLock>(this);
  if ((PluginFlags & kIsModule) != 0) {
    // Relies on AttachChild having set kNestedChild and Parent before Initialize. A nested module
    // stays out of the table unless its parent asks for child parameters there.
    if ((flagsA & kNestedChild) != 0 && Parent != nullptr && (Parent->FeatureBytes[1] & kChildParametersInTable) == 0) {
      tableFlags &= static_cast<uint8_t>(~kTableEnabled);
    }
    return;
  }
  // The two limits add up: 15 parameters set neither, 16 set the first and 32 set both.
  if (MultiParameterCount > 15) ControllerLimits |= kOver15MultiParameters;
  if (MultiParameterCount >= 32) ControllerLimits |= kAtLeast32MultiParameters;
  const YMultiParameterFactory factory = GetMultiParameterFactory();
  if (factory != nullptr) {
    for (int32_t i = 0; i < MultiParameterCount; ++i) {
      YMultiParameter* multi = factory(this, i);
      // The factory may return null for an index; later parameters then sit at a lower list
      // position than the index they were made with.
      if (multi != nullptr) MultiParameters.Add(multi);
    }
    FeatureBytes[3] |= kMultiParametersCreated;
  }
  // Has to come before CreateMIDIControllers, which fills both controller lists up to this count;
  // a nested child thus gets none.
  if ((flagsA & kNestedChild) != 0) MIDIControllerCount = 0;
  CreateMIDIControllers();
  CreateModulators();
  // A nested child with one input has its modulators follow a second one (the side-chain).
  if (InputBusCount == 1 && Modulators.count > 0 && (HostFeatures & kStereoForModulators) != 0 && Parent != nullptr) {
    StereoForModulators = true;
    InputBusCount = 2;
  }
}

void YAudioPlugin::Deinitialize() {
  ResetArp();
  YAudioPluginBase::Deinitialize();
  DestroyPluginWindow();
  // A child whose parent lacks kChildMIDIProcessor was not added to the list by AttachChild; the
  // search then simply finds nothing.
  if ((flagsA & kNestedChild) != 0 && Parent != nullptr) {
    YPointerArray<YMIDIProcessorBase>& list = Parent->children;
    for (int32_t i = 0; i < list.count; ++i) {
      if (list[i] == static_cast<YMIDIProcessorBase*>(this)) {
        list.RemoveAt(i, true, false);
        break;
      }
    }
  }
}

// The relay handlers are added after Initialize and AfterCreate, so events the child fires during
// those steps do not reach this plug-in through them. A null child is ignored.
void YAudioPlugin::AttachChild(YAudioPlugin* child, bool relayLatency) {
  if (child == nullptr) return;
  child->Parent = this;
  if ((child->flagsB & kSharesSettingsRecord) != 0) child->settings = settings;
  // The settings record's limits may be another's now.
  child->NoteSteadyChange();
  child->guiStateSettings_ = guiStateSettings_;
  child->flagsA |= kNestedChild;
  child->undoSuspension.exchange(1, std::memory_order_acq_rel);
  // Read before the merge below rewrites the byte, so that the test sees the child's own bit.
  const bool childHasInheritedWhenSet = (child->FeatureBytes[0] & kInheritedWhenSet) != 0;
  child->FeatureBytes[0] = static_cast<uint8_t>((child->FeatureBytes[0] & ~kInheritedFeatures) |
                                                (FeatureBytes[0] & kInheritedFeatures));
  // This step can clear the bit when the parent lacks it, but cannot add it to a child that came
  // without it.
  if (childHasInheritedWhenSet) {
    child->FeatureBytes[0] = static_cast<uint8_t>((child->FeatureBytes[0] & ~kInheritedWhenSet) |
                                                  (FeatureBytes[0] & kInheritedWhenSet));
  }
  if ((PluginFlags & kPerSlot) != 0) child->PluginFlags |= kPerSlot;
  // Done before Initialize, because CreateControllers looks for exactly one input bus when it
  // decides whether to add a second one for the modulators.
  if ((FeatureBytes[1] & kChildKeepsInputBuses) == 0 && child->InputBusCount >= 2) {
    child->InputBusCount = 1;
    child->busValue3 = 1;
  }
  child->ChannelMode = kChannelModeSurround;
  {
    // Only the module made for a chain load leaves its table to the load, not the modules
    // its own initialization makes.
    const bool forLoad = ymoduleload::TakeAttachForLoad(this);
    // Must stay alive across Initialize, whose table step asks IsLeft for this child.
    ymoduleload::TableLeftToLoad left(forLoad ? child : nullptr);
    child->Initialize();
  }
  child->AfterCreate();
  if ((flagsA & kSharesRootLocks) != 0) child->flagsA |= kSharesRootLocks;
  child->GetEvent(kEventParametersCleared)
      .AddHandler(static_cast<YAudioPluginBase*>(this), &YAudioPluginBase::RelayParametersCleared);
  child->GetEvent(kEventParametersRebuilt)
      .AddHandler(static_cast<YAudioPluginBase*>(this), &YAudioPluginBase::RelayChildEvent);
  if (relayLatency) {
    child->GetEvent(kEventLatencyChanged)
        .AddHandler(static_cast<YAudioPluginBase*>(this), &YAudioPluginBase::RelayLatencyChanged);
  }
  child->GetEvent(kEventBlockSize)
      .AddHandler(static_cast<YAudioPluginBase*>(this), &YAudioPluginBase::RelayBlockSize);
  if ((FeatureBytes[1] & kChildMIDIProcessor) != 0) AddChild(child);
}
