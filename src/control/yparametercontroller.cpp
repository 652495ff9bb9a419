/*
 * Implements parameters that pass their calls on to another parameter, and the controller that
 * owns a list of links to parameters. A passed-on call finds its target through the controller's
 * list while holding the list lock, so the target pointer is used only inside that call. Loads
 * build a new list aside, exchange it with the current one under ListLock and delete the old links
 * after the lock is released. The range parameters are such passing parameters, built as one block
 * that points back to the controller. The parameter lock keeps the values of its linked parameters
 * from Capture to Restore and finds the parameters again by name.
 */
#include "control/yparametercontroller.h"

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "core/yformatter.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yconfiguration.h"

// ---- forwarding ----

template <typename R, typename F>
R YForwardingParameter::Forward(std::atomic<int32_t>& flag, R neutral, F&& operation) const {
  // Runs the operation with the target, which may be null, or returns neutral without running it
  // when the flag is taken or the lock is refused. A chain of targets that leads back here
  // therefore ends instead of recursing. Unlock is declared after Release, so the lock is given
  // back before the flag.
  int32_t expected = 0;
  if (!flag.compare_exchange_strong(expected, 1)) return neutral;
  struct Release {
    std::atomic<int32_t>& flag;
    ~Release() {
      int32_t one = 1;
      flag.compare_exchange_strong(one, 0);
    }
  } release{flag};
  YLockable* lock = GetLock();
  // A refused lock leaves before Unlock exists, so nothing is unlocked that was not held; Release
  // still clears the flag. Without a lock object the operation runs unlocked.
  if (lock != nullptr && !lock->Lock(!IsNonBlocking(), true, false)) return neutral;
  struct Unlock {
    YLockable* lock;
    ~Unlock() {
      if (lock != nullptr) lock->Unlock(true);
    }
  } unlock{lock};
  return operation(GetTarget());
}

void YForwardingParameter::SetTargetNormalized(double x) {
  const bool ran = Forward(OperationBusy, false, [&](YParameter* target) {
    if (target != nullptr) target->SetTargetNormalized(x);
    return true;
  });
  // Told after Forward has returned, with flag and lock free again: a listener that reads this
  // parameter from inside the operation would find the flag taken and get the neutral 0. The
  // notice also goes out when there was no target.
  if (ran) NotifyChange();
}

bool YForwardingParameter::SetNormalized(double x) {
  const bool changed = Forward(OperationBusy, false, [&](YParameter* target) {
    return target != nullptr && target->SetNormalized(x);
  });
  // Follows only when the target reports a change, and again outside the flag and the lock.
  if (changed) PostChange(x);
  return changed;
}

// The 0 of a missing target or a busy flag looks the same as a real 0 to the caller. This holds
// for the other numeric getters too.
double YForwardingParameter::GetNormalizedTarget() {
  return Forward(OperationBusy, 0.0, [](YParameter* t) { return t != nullptr ? t->GetNormalizedTarget() : 0.0; });
}

double YForwardingParameter::GetNormalized() {
  return Forward(OperationBusy, 0.0, [](YParameter* t) { return t != nullptr ? t->GetNormalized() : 0.0; });
}

void YForwardingParameter::SnapToTarget() {
  Forward(OperationBusy, false, [](YParameter* t) {
    if (t != nullptr) t->SnapToTarget();
    return true;
  });
}

void YForwardingParameter::ResetPrevious() {
  Forward(OperationBusy, false, [](YParameter* t) {
    if (t != nullptr) t->ResetPrevious();
    return true;
  });
}

double YForwardingParameter::GetDefaultNormalized() {
  return Forward(OperationBusy, 0.0, [](YParameter* t) { return t != nullptr ? t->GetDefaultNormalized() : 0.0; });
}

void YForwardingParameter::Validate() {
  Forward(OperationBusy, false, [](YParameter* t) {
    if (t != nullptr) t->Validate();
    return true;
  });
}

void YForwardingParameter::Refresh() {
  Forward(OperationBusy, false, [](YParameter* t) {
    if (t != nullptr) t->Refresh();
    return true;
  });
}

bool YForwardingParameter::ApplyGainFactor(double factor) {
  return Forward(OperationBusy, false, [&](YParameter* t) { return t != nullptr && t->ApplyGainFactor(factor); });
}

// Texts have a flag of their own, so a running operation does not turn them into empty texts
// through its flag.
YString YForwardingParameter::GetValueText() {
  return Forward(TextBusy, YString(), [](YParameter* t) { return t != nullptr ? t->GetValueText() : YString(); });
}

YString YForwardingParameter::FormatValue(double x) {
  return Forward(TextBusy, YString(), [&](YParameter* t) { return t != nullptr ? t->FormatValue(x) : YString(); });
}

double YForwardingParameter::ParseValue(const YString& text) {
  return Forward(TextBusy, 0.0, [&](YParameter* t) { return t != nullptr ? t->ParseValue(text) : 0.0; });
}

YString YForwardingParameter::GetHelpText() const {
  return Forward(TextBusy, YString(), [](YParameter* t) { return t != nullptr ? t->GetHelpText() : YString(); });
}

// Looks the link up anew for each call instead of keeping a pointer, so an exchanged list leaves
// nothing stale behind. Forward calls this with the lock already held. Member follows the order of
// kMembers in UpdateRangeParameters.
YParameter* YLinkRangeParameter::GetTarget() const {
  YParameterLink* link = Controller != nullptr ? Controller->GetLink(LinkNumber) : nullptr;
  if (link == nullptr) return nullptr;
  switch (Member) {
    case 0:
      return &link->Value;
    case 1:
      return &link->MaxValue;
    case 2:
      return &link->Range;
    default:
      return nullptr;
  }
}

// ---- the link lists ----

void YParameterLinkList::Transfer(YArchive& archive, YParameterLinkArray& list, const char* elementName,
                                  bool clearFirst, YAudioPlugin* owner, YMultiParameter* controller) {
  // A store appends one child element per link. A load adds to the list, which is emptied first
  // only on request. A controller selects the transfer with bank interpolation; without one the
  // plain link transfer runs.
  const YString name = YString::ConstructFromAscii(elementName);
  if (archive.IsStoring()) {
    for (YParameterLink* link : list) {
      YArchive child = archive.ForChild(archive.item->AppendSubItem(name));
      controller != nullptr ? link->TransferInterpolation(child, controller) : link->Transfer(child);
    }
    return;
  }
  if (clearFirst) YParameterController::ClearLinks(list);
  YXmlSubItemIterator children;
  children.Start(*archive.item, name);
  while (children.Next()) {
    YXmlItem* item = children.current;
    // Owned here until the list takes it, so a transfer that throws frees this link. The links
    // already added stay in the list, and the caller has to delete them.
    auto link = std::make_unique<YParameterLink>(owner);
    if (controller != nullptr) link->ResetBankValues();
    YArchive child = archive.ForChild(item);
    controller != nullptr ? link->TransferInterpolation(child, controller) : link->Transfer(child);
    list.Add(link.release());
  }
}

YParameterController::YParameterController(YAudioPlugin* owner) : Owner(owner) {
  // Not virtual here: a subclass's own form runs again from its constructor.
  YParameterController::UpdateRangeParameters();
}

YParameterController::~YParameterController() {
  // The range parameters hold a pointer to this controller and to its ListLock and reach into the
  // links, so they go before the links do.
  RangeParameters.reset();
  ClearLinks(Links);
  DisconnectAll();
}

namespace {

// Hands the pointers of from over to to (which is emptied first); from is empty afterwards.
void MoveLinks(YParameterLinkArray& from, YParameterLinkArray& to) {
  // Clear drops the pointers without deleting the links, so a list passed as to must not be the
  // last holder of any.
  to.Clear();
  for (YParameterLink* link : from) to.Add(link);
  from.Clear();
}

}  // namespace

void YParameterController::ClearLinks(YParameterLinkArray& list) {
  for (YParameterLink* link : list) delete link;
  list.Clear();
}

// Takes over the links of loaded and leaves it empty. The old links are moved aside under the lock
// and deleted after it, so readers under ListLock see either list whole and do not wait for the
// deletions. RefreshLinkOwners takes ListLock again, so the lock has to admit its holder twice.
void YParameterController::ReplaceLinks(YParameterLinkArray& loaded) {
  YParameterLinkArray old;
  {
    YLock lock(&ListLock, true, true);
    MoveLinks(Links, old);
    MoveLinks(loaded, Links);
    RefreshLinkOwners();
  }
  ClearLinks(old);
}

void YParameterController::TransferLinks(YArchive& archive) {
  if (archive.IsStoring()) {
    YParameterLinkList::Transfer(archive, Links, "Parameter", false, Owner, GetBankOwner());
    return;
  }
  // The current links stay untouched until the whole list has been read. If a link throws, the
  // ones read so far are deleted, the exception goes on, and the controller keeps its old list.
  YParameterLinkArray loaded;
  try {
    YParameterLinkList::Transfer(archive, loaded, "Parameter", false, Owner, GetBankOwner());
  } catch (...) {
    ClearLinks(loaded);
    throw;
  }
  ReplaceLinks(loaded);
}

void YParameterController::ResolveTargets() {
  YLock lock(&ListLock, true, true);
  for (YParameterLink* link : Links) link->ResolveTarget();
}

void YParameterController::RefreshLinkOwners() {
  YLock lock(&ListLock, true, true);
  for (YParameterLink* link : Links) {
    link->Owner = Owner;
    // Binds to the address of the link's own TargetIndex. The lists hold pointers, so moving a
    // link between lists does not move that address.
    link->Value.Bind(Owner, &link->TargetIndex, &ListLock);
    link->MaxValue.Bind(Owner, &link->TargetIndex);
  }
}

// The links go into the same item, after the base class has saved its part. If that returns false,
// no links are written.
bool YParameterController::SavePreset(YXmlItem& item, int32_t number, YControl* window,
                                      bool skipPrompt, const YString& name) {
  if (!YPresetable::SavePreset(item, number, window, skipPrompt, name)) return false;
  YArchive archive{YArchive::Storing, &item};
  TransferLinks(archive);
  return true;
}

// Returns false when reading throws a YException, in which case the old links are still in place,
// as TransferLinks exchanges them last.
bool YParameterController::LoadPreset(YXmlItem& item, YControl* window) {
  static_cast<void>(window);
  bool loaded = false;
  GuardedRun("LoadPreset", [&] {
    try {
      YLock lock(Owner != nullptr ? Owner->GetDataLock() : nullptr, true, true);
      // Emptied before the load, so that the report at the end covers this load alone.
      if (Owner != nullptr) Owner->settings->parameterReplacementLog = YString();
      // A load only reads the item (its look-up caches aside).
      YArchive archive{0, const_cast<YXmlItem*>(&item)};
      TransferLinks(archive);
      loaded = true;
    } catch (const YException&) {
      loaded = false;
    }
  });
  // The stored names that were mapped to present parameters while the links loaded.
  if (Owner != nullptr) Owner->LogParameterReplacement(true);
  return loaded;
}

// Moves the links aside under the lock and deletes them after it, as ReplaceLinks does.
void YParameterController::Reset() {
  YParameterLinkArray old;
  {
    YLock lock(&ListLock, true, true);
    MoveLinks(Links, old);
  }
  ClearLinks(old);
}

bool YParameterController::RangeParametersOutdated() const {
  const bool wanted = ParameterRangesEnabled || IsPluginSwitchOn(YPluginSwitch::kACM);
  return wanted != (RangeParameters != nullptr);
}

// Creates or drops the block to match the current switches and returns whether it did either.
bool YParameterController::UpdateRangeParameters() {
  if (!RangeParametersOutdated()) return false;
  // Past the check above, the wish and the present state are known to differ, so a missing block
  // means that one is wanted.
  const bool wanted = RangeParameters == nullptr;
  if (!wanted) {
    RangeParameters.reset();
    return true;
  }
  auto block = std::make_unique<LinkRangeBlock>();
  static const char* const kMembers[3] = {"Value", "MaxValue", "Range"};
  for (int32_t n = 1; n <= LinkRangeBlock::kLinks; ++n) {
    YFormatter prefix(YString("Parameter {0} "));
    prefix.Arg(YString::FromInteger(n));
    for (int32_t member = 0; member < 3; ++member) {
      // Three parameters per link, one after the other: "Parameter 2 Range" has n = 2 and member =
      // 2 and lands at index 5, with LinkNumber 1.
      YLinkRangeParameter& parameter = block->parameters[(n - 1) * 3 + member];
      YString name = prefix.GetText();
      name.Append(YString::ConstructFromAscii(kMembers[member]));
      parameter.name = name;
      parameter.shortName = name;
      parameter.Controller = this;
      parameter.Lock = &ListLock;
      parameter.LinkNumber = n - 1;
      parameter.Member = member;
      // From the fifth link on, the parameters lose the host-visible bit and get an order number
      // of their own; the first four links keep the defaults.
      if (n >= 5) {
        parameter.order = 120000;
        parameter.optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
      }
    }
  }
  // Put in place only once it is completely filled, so RangeParameters does not hold a half-built
  // block if something above throws.
  RangeParameters = std::move(block);
  return true;
}

// Withdraws the wish for range parameters unless one of them is modulated. The block itself stays
// until UpdateRangeParameters next runs, and it stays then too if the plug-in switch asks for it.
void YParameterController::ReleaseRangeParameters() {
  if (!ParameterRangesEnabled || RangeParameters == nullptr) return;
  ParameterRangesEnabled = false;
  YAudioPlugin* root = Owner != nullptr ? Owner->GetRoot() : nullptr;
  if (root == nullptr) return;
  for (YLinkRangeParameter& parameter : RangeParameters->parameters) {
    if (IsParameterModulated(root, &parameter)) {
      ParameterRangesEnabled = true;
      return;
    }
  }
}

// ---- the parameter lock ----

void YParamLock::Reset() {
  YParameterController::Reset();
  Enabled = false;
}

void YParamLock::Store(YArchive& archive) {
  StoreBoolAttribute(archive, "Enabled", Enabled, false);
  TransferLinks(archive);
}

// Calls may nest, and only the outermost one takes the values; NestingDepth counts them for
// Restore. Active keeps the state of Enabled at this moment, so a load that changes Enabled does
// not by itself decide whether Restore acts.
void YParamLock::Capture() {
  Active = Enabled;
  if (!Active) return;
  if (NestingDepth == 0) {
    YLock lock(&ListLock, true, true);
    snapshot.Clear();
    for (YParameterLink* link : Links) {
      YParameter* target = link->GetTarget();
      const double v = ClampUnitInterval(target != nullptr ? target->GetNormalized() : 0);
      link->Value.value.Set(v);
      // A name that does not resolve is not restored.
      const bool restorable = link->ParameterEnabled && target != nullptr;
      // A link that is disabled or has no target still gets an entry, with an empty name, and
      // Restore skips it.
      snapshot.Add(Snapshot{restorable ? link->ParameterName : YString(), v, restorable});
    }
  }
  ++NestingDepth;
}

// The counterpart of Capture. After two captures the first call just lowers the depth from 2 to 1,
// and the second writes the values back. Restoring earlier would let the rest of the outer load
// overwrite them.
void YParamLock::Restore() {
  if (!Active) return;
  if (NestingDepth == 1) {
    // By name: the load may have rebuilt the table and replaced the lock's own links.
    for (const Snapshot& entry : snapshot) {
      if (!entry.enabled) continue;
      const int32_t row = FindParameterIndexByName(Owner, entry.name, nullptr);
      // A parameter that the load removed has no row, and its value is dropped.
      if (row < 0) continue;
      YParameter* target = Owner->GetTable()[row].parameter;
      if (target->SetNormalized(entry.value)) target->SetTargetNormalized(entry.value);
    }
    snapshot.Clear();
  }
  if (NestingDepth > 0) --NestingDepth;
}
