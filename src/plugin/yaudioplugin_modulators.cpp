// The plug-in's side of its modulators: creation and attachment, set-up, the block, the
// rows of the parameter table, their links' targets and their "LFOs" settings element.
#include <algorithm>

#include "control/ylfo.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

namespace {

YString ModulatorElementName(int32_t k) {
  YString name("LFO");
  name.Append(YString::FromInteger(k));
  return name;
}

}  // namespace

void YAudioPlugin::CreateModulators() {
  if (ModulatorsCreated || ModulatorCount <= 0) return;
  for (int32_t i = 0; i < ModulatorCount; ++i) {
    auto lfo = std::make_unique<YLFO>(this);
    lfo->Owner = this;
    lfo->index = i;
    lfo->orderBase = i >= FirstLateModulator ? 90000 : 0;
    lfo->SetupShapeParameters();
    children.Add(static_cast<YMIDIProcessorBase*>(lfo.get()));
    Modulators.Add(lfo.release());
    ++ownedModulatorCount_;
  }
  ModulatorsCreated = true;
}

void YAudioPlugin::DestroyModulators() {
  const int32_t owned = std::min(ownedModulatorCount_, Modulators.count);
  for (int32_t i = children.count - 1; i >= 0; --i) {
    for (int32_t k = 0; k < owned; ++k) {
      if (children[i] == static_cast<YMIDIProcessorBase*>(Modulators[k])) {
        children.RemoveAt(i, true, false);
        break;
      }
    }
  }
  for (int32_t k = 0; k < owned; ++k) delete Modulators[k];
  Modulators.count = 0;
  ownedModulatorCount_ = 0;
}

const std::shared_ptr<YGeneratorWorkspace>& YAudioPlugin::GetGeneratorWorkspace() {
  YAudioPlugin* root = GetRoot();
  if (root->generatorWorkspace_ == nullptr) root->generatorWorkspace_ = std::make_shared<YGeneratorWorkspace>();
  return root->generatorWorkspace_;
}

void YAudioPlugin::SetupModulators() {
  for (YLFO* lfo : Modulators) {
    GuardedRun("YAudioPlugin::YLFO::Setup", [&] { lfo->Setup(); });
  }
  // The targets take their modulated values before the first block.
  for (YLFO* lfo : Modulators) {
    if (lfo->enabled.IsOn()) GuardedRun("YAudioPlugin::YLFO::Process", [&] { lfo->Process(nullptr, 0, 0); });
  }
  UpdateModulatorsActive(this);
}

void YAudioPlugin::ProcessModulators(float** inputs, int32_t sampleCount) {
  // Every input bus's channels, the buses ChannelStride pointers apart.
  const int32_t channels = inputs == nullptr ? 0 : std::max(ChannelStride, InternalChannelCount) * InputBusCount;
  for (YLFO* lfo : Modulators) {
    if (!lfo->enabled.IsOn()) continue;
    GuardedRun("YAudioPlugin::YLFO::Process", [&] { lfo->Process(inputs, sampleCount, channels); });
  }
}

// Each sub-block of a block cut on the modulators' grid runs the modulators, and each run
// tries its analysis lock and its link lock; held here for all of them, those tries are
// re-entries without an atomic step. A lock held elsewhere now is tried by each sub-block as
// without the hold.
void YAudioPlugin::HoldForSubBlocks() {
  if (!modulationRunning_) return;
  int32_t held = heldModulatorLockCount_;
  for (YLFO* lfo : Modulators) {
    if (held + 2 > kHeldModulatorLocks) break;
    if (!lfo->enabled.IsOn()) continue;
    for (YCriticalSection* section : {&lfo->analyzerLock, &lfo->ListLock}) {
      if (section->TryEnter()) heldModulatorLocks_[held++] = section;
    }
  }
  heldModulatorLockCount_ = held;
}

void YAudioPlugin::ReleaseAfterSubBlocks() {
  for (int32_t k = heldModulatorLockCount_ - 1; k >= 0; --k) heldModulatorLocks_[k]->Leave();
  heldModulatorLockCount_ = 0;
}

void YAudioPlugin::RegisterModulatorParameters() {
  for (YLFO* lfo : Modulators) lfo->RegisterParameters();
}

bool YAudioPlugin::ModulatorsDriveParameter(const YParameter* parameter) {
  for (YLFO* lfo : Modulators) {
    YLock guard(&lfo->ListLock, true, true);
    for (YParameterLink* link : lfo->Links) {
      if (link != nullptr && link->GetTarget() == parameter) return true;
    }
  }
  return false;
}

void YAudioPlugin::ResolveModulatorTargets() {
  for (YLFO* lfo : Modulators) lfo->ResolveTargets();
}

bool YAudioPlugin::ModulatorLinksOutdated() {
  for (YLFO* lfo : Modulators) {
    if (lfo->ExposedParametersOutdated()) return true;
  }
  return false;
}

bool YAudioPlugin::RefreshModulatorLinks() {
  bool changed = false;
  for (YLFO* lfo : Modulators) changed = lfo->UpdateExposedParameters() || changed;
  return changed;
}

void YAudioPlugin::StoreModulators(YArchive& archive, bool links) {
  if (Modulators.count == 0 || archive.item == nullptr) return;
  const bool storing = archive.IsStoring();
  YXmlItem* container = archive.item->GetOrAddSubItem(YString("LFOs"));
  YArchive lfos = archive.ForChild(container);
  if (!links) {
    GuardedRun("YAudioPlugin::StoreLFO settings", [&] {
      for (int32_t k = 0; k < Modulators.count; ++k) {
        YLFO* lfo = Modulators[k];
        if (storing) {
          // Every modulator keeps its element, linked or not, so that a modulator that is
          // set up but not yet linked (or whose links are switched off) survives a save.
          YArchive child = lfos.ForChild(container->GetOrAddSubItem(ModulatorElementName(k)));
          lfo->StoreSettings(child);
        } else if (YXmlItem* found = container->FindSubItem(ModulatorElementName(k))) {
          YArchive child = lfos.ForChild(found);
          lfo->StoreSettings(child);
        } else {
          // No element: the whole modulator starts over, its shape and tempo sync too.
          lfo->CreateParameters();
          lfo->signal.ResetSettings(true);
          lfo->sync.Switch.SetOn(false);
          lfo->sync.syncLength.value.SetUnchecked(9);
          lfo->sync.syncType.value.SetUnchecked(0);
          lfo->sync.UpdateRate();
        }
      }
    });
    return;
  }
  GuardedRun("YAudioPlugin::StoreLFO parameters", [&] {
    for (int32_t k = 0; k < Modulators.count; ++k) {
      YLFO* lfo = Modulators[k];
      YXmlItem* element =
          storing ? container->GetOrAddSubItem(ModulatorElementName(k)) : container->FindSubItem(ModulatorElementName(k));
      if (element == nullptr) continue;
      YArchive child = lfos.ForChild(element);
      lfo->StoreParameters(child);
    }
  });
  if (container->attributes.count == 0 && container->subItems.count == 0) container->Delete();
  UpdateModulatorsActive(this);
}
