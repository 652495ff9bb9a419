// The plug-in's settings tree: the two-way transfer behind the state chunk, presets, undo
// and nested modules; the instance's global settings; the locked transfer; the chunk.
#include <cmath>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/ymodule.h"
#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"

namespace {

// Climbs the parent links to the item whose flags hold for the whole tree; null stays null.
YXmlItem* RootOf(YXmlItem* item) {
  if (item == nullptr) return nullptr;
  while (item->parent != nullptr) item = item->parent;
  return item;
}

// The archive's preset mark is the root's preset-tree bit.
static_assert(YArchive::PresetMark == YAudioPlugin::kPresetTree);
bool IsPresetTree(const YArchive& archive) { return archive.HasPresetMark(); }

bool IsEmptyItem(const YXmlItem* item) {
  return item->attributes.count == 0 && item->subItems.count == 0;
}

// The oversampling item of a stored factor: between two entries it rounds up; above 1024, 0.
int32_t ItemOfFactor(int32_t factor) {
  if (factor < 2 || factor > 1024) return 0;
  // Factors 2 to 8 have an item each: 2 is item 1 and 8 is item 7.
  if (factor <= 8) return factor - 1;
  // From here the entries double: 16 is item 8, 32 is item 9, and so on to 1024 at item 14. A
  // stored 20 passes the limit 16 once and becomes item 9, the entry for 32.
  int32_t item = 8;
  for (int32_t limit = 16; factor > limit; limit <<= 1) ++item;
  return item;
}

// The changed mark is raised even when the item is already the chosen one, whereas SetStep runs
// only for a different item. Clamp follows in both cases.
void SetChoiceItem(YChoiceParameter& choice, int32_t item) {
  choice.value.changed = 1;
  if (item != choice.value.Get()) choice.value.SetStep(item);
  choice.value.Clamp();
}

}  // namespace

// ---- the settings tree ----

void YAudioPlugin::ResetControllersForLoad(const YArchive& archive) {
  // Links made before the load are dropped before anything is read, so they do not remain beside
  // the loaded ones.
  if (archive.IsStoring()) return;
  for (YMultiParameter* multi : MultiParameters) multi->ClearLinks();
}

// One routine serves both directions, and its order matters. Multi parameters and modulators go
// through twice: the first pass transfers the settings that decide which parameters exist, then
// the table is built, then the second pass transfers the parameters. Controllers come after that
// because they look up their targets in the finished table.
void YAudioPlugin::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  const bool storing = archive.IsStoring();
  const bool preset = IsPresetTree(archive);
  const bool isModule = (PluginFlags & kIsModule) != 0;
  YAudioPluginBase::Store(archive);
  ResetControllersForLoad(archive);
  ResetMIDIControllersForLoad(archive);
  // Only a plug-in that is not a module carries the version. A tree without the attribute loads as
  // version 0.
  if (!isModule) {
    if (storing) {
      SetIntAttribute(*archive.item, "Version", kSettingsVersion);
    } else {
      settings->loadedVersion = yxml::ReadInt(*archive.item, "Version", 0);
    }
  }
  // A preset tree leaves the global settings out, so loading a preset keeps the current channel
  // mode, oversampling and controller assignments.
  if (!preset) StoreGlobal(archive);
  if (!isModule) {
    YXmlItem* container = nullptr;
    const bool hasMultis = MultiParameters.count > 0;
    auto childName = [](int32_t k) {
      YString itemName("MultiParameter");
      itemName.Append(YString::FromInteger(k));
      return itemName;
    };
    // Runs once with false for the settings and once with true for the parameters. container lives
    // outside the lambda because the code after the second pass still needs it.
    auto pass = [&](bool parameters) {
      container = archive.item->GetOrAddSubItem(YString("MultiParameters"));
      for (int32_t k = 0; k < MultiParameters.count; ++k) {
        YMultiParameter* multi = MultiParameters[k];
        if (storing) {
          // Unused multi parameters are skipped but the others keep their index in the name: with
          // 0 and 2 in use, the tree holds "MultiParameter0" and "MultiParameter2", and a load
          // puts each back in its own place.
          if (!multi->IsInUse()) continue;
          YArchive child{YArchive::Storing, container->GetOrAddSubItem(childName(k))};
          parameters ? multi->StoreParameters(child) : multi->Store(child);
        } else if (YXmlItem* found = container->FindSubItem(childName(k))) {
          YArchive child = archive.ForChild(found);
          parameters ? multi->StoreParameters(child) : multi->Store(child);
        } else {
          // No entry in the tree: the multi parameter still gets its parameters, so the table can
          // be built with them.
          multi->CreateParameters();
        }
      }
    };
    if (hasMultis) {
      GuardedRun("YAudioPlugin::StoreMultiParameters settings", [&] { pass(false); });
    }
    StoreModulators(archive, false);
    // Between the passes the table is rebuilt, so the parameters pass reads its values
    // into the parameters that now exist.
    if (!storing) {
      YPluginEventArgs args;
      args.sender = this;
      // The cleared event goes out only when ClearParametersAndReport answers true, but the
      // rebuilt event below follows in every such load. Both run at once, so listeners hear of the
      // clearing before the new table is built.
      if (ClearParametersAndReport()) GetEvent(kEventParametersCleared).ExecuteImmediately(&args);
      BuildParameterTable(false);
      GetEvent(kEventParametersRebuilt).ExecuteImmediately(&args);
    } else {
      BuildParameterTable(false);
    }
    if (hasMultis) {
      GuardedRun("YAudioPlugin::StoreMultiParameters parameters", [&] {
        pass(true);
        // Each pass adds the container if it is missing, even on a load or with no multi parameter
        // in use. It can therefore be removed only after the last pass, and only when nothing was
        // put in it.
        if (container != nullptr && IsEmptyItem(container)) container->Delete();
        if (!storing) {
          // The dependents are rebuilt first, then the loaded values are applied, since both need
          // the parameters pass to be complete.
          RebuildMultiParameterDependents(this);
          ApplyLoadedMultiParameterValues(this);
        }
      });
    }
    StoreModulators(archive, true);
    // Once the table is there: the controllers find their targets by name.
    StoreControllers(archive);
    StoreArp(archive);
  }
  GuardedRun("YAudioPlugin::StoreParamLock", [&] { StoreParamLock(this, archive); });
  StoreProcessingOptions(archive);
  if (!storing) {
    tableFlags |= kFlushScheduledAutomation;
    Setup();
  }
}

void YAudioPlugin::StoreProcessingOptions(YArchive& archive) {
  const bool storing = archive.IsStoring();
  YXmlItem& item = *archive.item;
  if (storing) {
    // The default of 256 is not written, and the load below puts 256 in for a missing attribute.
    // The two numbers must stay equal.
    if (settings->MaxLFOBlockSize != 256) SetIntAttribute(item, "MaxLFOBlockSize", settings->MaxLFOBlockSize);
  } else if (!IsPresetTree(archive)) {
    settings->MaxLFOBlockSize = yxml::ReadInt(item, "MaxLFOBlockSize", 256);
    // Every module sharing the record looks at its limits again.
    NoteSteadySettingsChange();
  }
  StoreBoolAttribute(archive, "SampleAccurateEvents", sampleAccurateEvents_, true);
  // The MIDI thru switch belongs to a plug-in that is not nested and either has no input bus or
  // has controllers; for others the attribute is neither written nor read.
  const bool thruGate = (flagsA & kNestedChild) == 0 && (InputBusCount == 0 || (PluginFlags & kHasControllers) != 0);
  if (thruGate) StoreBoolAttribute(archive, "MIDIThru", midiThru_, false);
  if ((ParameterFeatures & kSincOption) != 0) StoreBoolAttribute(archive, "Sinc", settings->Sinc, false);
  if ((ParameterFeatures & kSynchronizePhaseOption) != 0 && (FeatureBytes[0] & kNoPhaseSync) == 0) {
    if (storing) {
      SetBoolAttribute(item, "SynchronizePhase", settings->SynchronizePhase);
    } else if (item.HasAttribute("SynchronizePhase")) {
      // Unlike the options above, this one has no default: a tree without the attribute leaves the
      // current setting alone.
      settings->SynchronizePhase = item.GetAttribute().ToBool() != 0;
    }
  }
}

// ---- global settings ----

void YAudioPlugin::StoreGlobal(YArchive& archive) {
  GuardedRun("YAudioPlugin::StoreGlobal", [&] {
    const bool storing = archive.IsStoring();
    YXmlItem& item = *archive.item;
    const bool nested = (flagsA & kNestedChild) != 0;
    // The mode that is left unwritten on a save and assumed on a load without the attribute. It
    // depends on nesting, so a nested module in mode 0 does write its mode.
    const int32_t fallbackMode = nested ? 11 : 0;
    if (storing) {
      if (ChannelMode != fallbackMode && ChannelMode >= 0 && ChannelMode <= 12) {
        SetTextAttribute(item, "ChannelMode", kChannelModeNames[ChannelMode]);
      }
    } else if (item.HasAttribute("ChannelMode")) {
      const YString text = item.GetAttribute().ToString();
      ChannelMode = 0;
      // Names are compared with folding, and an empty or unknown name leaves mode 0, set just
      // before.
      for (int32_t mode = 0; mode < kChannelModeCount && !text.IsEmpty(); ++mode) {
        if (CompareFoldedTexts(YString::ConstructFromAscii(kChannelModeNames[mode]), text) == 0) {
          ChannelMode = mode;
          break;
        }
      }
    } else {
      ChannelMode = fallbackMode;
    }
    // Depends on the mode, so it has to come after the mode has been read.
    if (ChannelMode == kChannelModeSurround || ChannelMode == kChannelModeAmbisonics) {
      StoreSurroundSettings(SurroundSettings, archive);
    }
    // This attribute is read but not written here. It comes after "ChannelMode" and so wins when a
    // tree has both: nonzero gives mode 11, zero gives mode 0.
    if (!storing && item.HasAttribute("EnableSurroundProcessing")) {
      ChannelMode = item.GetAttribute().ToInt() != 0 ? 11 : 0;
    }
    if (!nested && ChannelMode >= kChannelModeSurround && MaxChannelCount <= 2) ChannelMode = 0;
    if ((OutputOptions & kBypassOption) != 0) {
      // The bypass is a parameter, not a plain bool, so its state passes through a local copy,
      // which is set back only on a load.
      bool bypassed = Bypass.IsOn();
      StoreBoolAttribute(archive, "Bypass", bypassed, false);
      if (!storing) Bypass.SetOn(bypassed);
      StoreBoolAttribute(archive, "SmartBypass", SmartBypass, true);
    }
    StoreIntAttribute(archive, "MaxLFOBlockSizeOffline", settings->MaxLFOBlockSizeOffline, 2048);
    StoreBoolAttribute(archive, "RandomizerCompensation", RandomizerCompensation, true);
    if ((OutputOptions & kAGCOption) != 0) StoreBoolAttribute(archive, "AGC", AGC, false);
    if ((OutputOptions & kLimiterOption) != 0) StoreBoolAttribute(archive, "Limiter", Limiter, false);
    if ((OutputOptions & kAuditionDifferenceOption) != 0) {
      StoreBoolAttribute(archive, "AuditionDifference", AuditionDifference, false);
    }
    StoreBoolAttribute(archive, "EnableLatencyReporting", EnableLatencyReporting, true);
    StoreBoolAttribute(archive, "SleepOnSilence", SleepOnSilence, true);
    if (storing) {
      const int32_t normal = OversamplingNormal.value.Get();
      const int32_t offline = OversamplingOffline.value.Get();
      // The factor is stored, not the item number. Item 0 writes nothing, and the load reads the
      // missing attribute as factor 1, which ItemOfFactor turns back into item 0.
      if (normal > 0 && normal < kOversamplingItems) SetIntAttribute(item, "Upsampling", kOversamplingFactors[normal]);
      if (offline > 0 && offline < kOversamplingItems) SetIntAttribute(item, "UpsamplingOffline", kOversamplingFactors[offline]);
    } else {
      SetChoiceItem(OversamplingNormal, ItemOfFactor(yxml::ReadInt(item, "Upsampling", 1)));
      SetChoiceItem(OversamplingOffline, ItemOfFactor(yxml::ReadInt(item, "UpsamplingOffline", 1)));
    }
    bool hq = HQOversampling.IsOn();
    StoreBoolAttribute(archive, "HQUpsampling", hq, true);
    if (!storing) {
      HQOversampling.SetOn(hq);
      // Called once, after both factors and the HQ switch are in place, so it works from the
      // complete set.
      UpdateOversampling();
      // The offline limit loaded above sits in the record that nested modules share.
      NoteSteadySettingsChange();
    }
    StoreMIDIControllerAssignments(archive);
  });
}

void YAudioPlugin::StoreMIDIControllerAssignments(YArchive& archive) {
  static constexpr int32_t kDefaults[kMIDIControllerSlots] = {1, 2, 11, 135, 135, 135, 135, 135,
                                                              135, 135, 135, 135, 135, 135, 135, 135};
  for (int32_t s = 0; s < kMIDIControllerSlots; ++s) {
    // Keys count from 1: slot 0 is "MC1" with default 1, slot 2 is "MC3" with default 11.
    YString key("MC");
    key.Append(YString::FromInteger(s + 1));
    StoreIntAttribute(archive, YHashedName(key), MIDIControllerMap[s], kDefaults[s]);
  }
}

// ---- the locked transfer ----

bool YAudioPlugin::StoreLock(YAudioPlugin* p, YArchive& archive) {
  // Wraps a transfer in everything it needs around it: the progress bit, the locks, suppressed
  // automation and, for a load, the locked parameters' values. Without a plug-in or an item it
  // answers false and touches nothing.
  if (p == nullptr || archive.item == nullptr) return false;
  const bool loading = !archive.IsStoring();
  p->settings->parameterReplacementLog = YString();
  // Only a load of the outermost plug-in clears this text; a nested load leaves it as it stands.
  if (loading && p->Parent == nullptr) p->settings->texts[0] = YString();
  const uint8_t savedState = p->StateFlags;
  p->StateFlags |= kStoreInProgress;
  // A plug-in that shares its root's locks must take the root's, or it would not exclude threads
  // working on the rest of the tree.
  YAudioPlugin* owner = (p->flagsA & kSharesRootLocks) != 0 ? p->GetRoot() : p;
  bool ok = false;
  {
    // A save reads every value while host threads may set them: it holds the settings lock
    // too, so a host change that comes meanwhile is kept and applied after it (the host's
    // calls only try that lock) instead of being written halfway through the save. A load
    // holds it first as well: clearing and rebuilding the table take it under the processing
    // and data locks, and a table build on another host thread takes it before the data lock,
    // so without it here the two would wait on each other.
    YLock settingsLock(loading || p->Parent == nullptr ? owner->GetSettingsLock() : nullptr, true,
                       true);
    // Only a load asks for the processing and data locks; a save passes null for both. The locks
    // are released in reverse order at the end of the block.
    YLock processing(loading ? owner->processingLock : nullptr, true, true);
    YLock data(loading ? owner->dataLock : nullptr, true, true);
    std::unique_ptr<DeferredUpdateScope> scope;
    if (loading) scope = std::make_unique<DeferredUpdateScope>(p);
    p->SuppressAutomation();
    p->flagsB |= kParametersChanged;
    // The locked parameters keep the values they had before the outermost load.
    YAudioPlugin* root = p->GetRoot();
    // Visits the plug-in's own parameter lock and then the root's. The comparison with root keeps
    // an outermost plug-in's lock from being visited twice.
    auto locks = [&](auto&& step) {
      if (!loading) return;
      if (p->ParamLock != nullptr) step(*p->ParamLock);
      if (root != p && root->ParamLock != nullptr) step(*root->ParamLock);
    };
    locks([](YParamLock& lock) { lock.Capture(); });
    ok = GuardedCall("StoreLock", false, [&] {
      p->StoreIfUnlocked(archive);
      if (loading) {
        p->YMIDIProcessor::Reset();
        // AfterLoad should run once, for the outermost load. While a parent is itself storing or
        // loading, its progress bit is set and the nested module skips the step. A module loaded
        // on its own inside an initialized root runs it.
        bool runAfterLoad = false;
        if (p->Parent != nullptr) {
          runAfterLoad = (p->GetRoot()->StateFlags & kInitialized) != 0;
          for (YAudioPlugin* up = p->Parent; up != nullptr && runAfterLoad; up = up->Parent) {
            if ((up->StateFlags & kStoreInProgress) != 0) runAfterLoad = false;
          }
        } else {
          runAfterLoad = (p->StateFlags & kInitialized) != 0;
        }
        if (runAfterLoad) {
          p->AfterLoad();
          p->CheckEditorResize();
        }
      }
      return true;
    });
    // Runs whatever the transfer answered, so locked parameters get their values back after a
    // failed load too. It stands before ReleaseAutomation so that the restored values are set
    // while automation is still suppressed.
    GuardedRun("YParamLock::Restore", [&] { locks([](YParamLock& lock) { lock.Restore(); }); });
    p->ReleaseAutomation();
    // Ended by hand, before the history is cleared and while the locks are still held.
    scope.reset();
    // The history describes states of what was there before the load.
    if (loading) p->ClearUndoHistory();
  }
  // Only the progress bit returns to its former state; other bits changed during the transfer
  // stay. If the bit was already set on entry, it stays set for the outer transfer.
  p->StateFlags = static_cast<uint8_t>((p->StateFlags & ~kStoreInProgress) | (savedState & kStoreInProgress));
  return ok;
}

// Transfers a nested module inside a larger tree. The root's preset bit is taken off meanwhile, so
// the module also transfers the global settings that a preset would leave out. A tree marked
// kRandomMix keeps its bit as it is.
bool YAudioPlugin::StoreNested(YAudioPlugin* p, YArchive& archive) {
  YXmlItem* root = RootOf(archive.item);
  if (root == nullptr || (root->flags & kRandomMix) != 0) return StoreLock(p, archive);
  const uint8_t presetBit = static_cast<uint8_t>(root->flags & kPresetTree);
  root->flags &= static_cast<uint8_t>(~kPresetTree);
  const bool ok = StoreLock(p, archive);
  // The root is looked up again after the transfer, and the bit goes back whether or not the
  // transfer succeeded.
  root = RootOf(archive.item);
  if (root != nullptr) root->flags = static_cast<uint8_t>((root->flags & ~kPresetTree) | presetBit);
  return ok;
}

void YAudioPlugin::AfterLoad() {
  // Before the root is initialized none of this is done. Afterwards the set-up comes first, so
  // that the editor, the latency report and the automation sent out follow the loaded state.
  if ((GetRoot()->StateFlags & kInitialized) == 0) return;
  Setup();
  GetEvent(kEventSetupGUI).ExecutePendingEvent();
  if (hostInterface_ != nullptr) hostInterface_->RequestLatencyReport(YAudioPluginInterface::kReportAlways);
  SendAllAutomation();
  if (table.KeepsCachedValues()) {
    // Brings the cached values level with the parameters, which the load has changed.
    for (int32_t i = 0; i < table.GetCount(); ++i) table.SetCachedValue(i, table[i].parameter->GetNormalized());
  }
}

// ---- the state chunk ----

YString YAudioPluginInterface::GetSettingsRootName() const {
  YString name;
  if (plugin != nullptr) {
    const YString& source = plugin->nameTexts[1];
    for (int32_t i = 0; i < source.GetLength(); ++i) {
      const char16_t c = source.GetAt(i);
      // Only ASCII letters and digits are kept, so "My Synth 2" gives "MySynth2settings"; a name
      // without any gives just "settings".
      const bool keep = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
      if (keep) name.Append(YString(&c, 1));
    }
  }
  name.Append(YString("settings"));
  return name;
}

namespace {

void ShowStateError(const char* pattern, const YString& pluginName, const YString& message) {
  YFormatter text{YString::ConstructFromAscii(pattern)};
  text.Arg(pluginName).Arg(message);
  ShowWarningBox(text.GetText());
}

}  // namespace

// Stores the settings into a fresh tree and writes it in binary form. Nothing reaches the output
// before the chunk is complete, so a failed store or encoding leaves the stream as it was. A
// YException becomes the text of the warning and the answer is false.
bool YAudioPluginInterface::SaveState(YStream& out) {
  if (plugin == nullptr) return false;
  YString failure;
  bool ok = false;
  try {
    YXmlItem item;
    item.name = GetSettingsRootName();
    YArchive archive{YArchive::Storing, &item};
    if (!YAudioPlugin::StoreLock(plugin, archive)) {
      failure = YString("The settings could not be stored.");
    } else {
      // The chunk is made aside and handed over whole.
      YMemoryStream chunk;
      YXmlItem::WriteBinary(item, chunk, true);
      out.Write(chunk.GetData(), chunk.GetSize());
      ok = true;
    }
  } catch (const YException& e) {
    failure = e.message;
  }
  if (!ok) ShowStateError("Error saving plugin settings for {0}.\n\n{1}", plugin->nameTexts[1], failure);
  return ok;
}

bool YAudioPluginInterface::LoadState(const void* data, int64_t size) {
  if (plugin == nullptr) return false;
  // Lives until the function returns, so it also spans the error message at the end.
  const YStateLoadScope loading(plugin);
  YString failure;
  bool ok = false;
  try {
    YMemoryStream stream;
    stream.Attach(data, size);
    YXmlItem item;
    YXmlItem::Load(item, stream);
    YArchive archive{0, &item};
    ok = YAudioPlugin::StoreLock(plugin, archive);
    // StoreLock reports failure by its answer, reading the chunk by a YException; both end in one
    // warning and the answer false.
    if (!ok) failure = YString("The settings could not be loaded completely.");
  } catch (const YException& e) {
    failure = e.message;
  }
  if (!ok) ShowStateError("Error loading plugin settings for {0}.\n\n{1}", plugin->nameTexts[1], failure);
  return ok;
}
