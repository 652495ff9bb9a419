#include "plugin/yparameter.h"

#include "control/yparametermodulation.h"
#include "core/yexception.h"
#include "core/yrealtime.h"
#include "core/ytextfilter.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yautomation.h"
#include "plugin/yeditorhook.h"
#include "plugin/yownposts.h"

// Thousands of parameters an instance: what a field adds to these is paid that many times.
static_assert(sizeof(YValueEvent) <= 184, "the event base of every parameter");
static_assert(sizeof(YParameter) <= 208, "the base of every parameter class");

// ---- YParameterExtras ----

YParameterExtras::YParameterExtras() = default;

YParameterExtras::~YParameterExtras() = default;

// ---- YValueEvent ----

YValueEvent::~YValueEvent() {
  if (YAudioPostQueue* queue = queuedPost.load(std::memory_order_acquire)) queue->Forget(this);
  if (yownposts::Catcher* catcher = yownposts::Current()) catcher->Forget(this);
}

// ---- an instance's own drain ----

namespace {

thread_local yownposts::Catcher* t_catcher = nullptr;
thread_local uint64_t t_globalPosts = 0;

}  // namespace

yownposts::CatchScope::CatchScope(Catcher* catcher) : outer(t_catcher) { t_catcher = catcher; }

yownposts::CatchScope::~CatchScope() { t_catcher = outer; }

yownposts::Catcher* yownposts::Current() { return t_catcher; }

uint64_t yownposts::GlobalPostsOnThisThread() { return t_globalPosts; }

bool yownposts::Deliver(YValueEvent* event, bool fromAudioThread) {
  if (event == nullptr || event->Changed.GetHandlerCount() == 0) return false;
  YEventArgs args;
  args.queue = &GlobalEventQueue;
  args.sender = event;
  if (fromAudioThread) args.data = YValueEvent::AudioThreadPost();
  return event->Changed.ExecuteImmediately(&args);
}

YString YValueEvent::GetHelpText() const { return YString(helpText); }

void YValueEvent::SetTargetNormalized(double x) {
  static_cast<void>(x);
  NotifyChange();
}

bool YValueEvent::SetNormalized(double x) {
  PostChange(x);
  return true;
}

bool YValueEvent::ApplyGainFactor(double factor) {
  static_cast<void>(factor);
  return false;
}

YString YValueEvent::GetName(bool alternate) const {
  static_cast<void>(alternate);
  return YString();
}

YString YValueEvent::GetDisplayName(bool withPrefix) const {
  static_cast<void>(withPrefix);
  return YString();
}

YString YValueEvent::FormatValue(double x) {
  static_cast<void>(x);
  return YString();
}

double YValueEvent::ParseValue(const YString& text) { return text.ToDouble(); }

void YValueEvent::Store(YArchive& archive, bool force) {
  static_cast<void>(archive);
  static_cast<void>(force);
}

bool YValueEvent::NotifyChange() {
  if ((optionsA & kMarksOwner) != 0 && owner != nullptr) {
    owner->flagsB |= YAudioPluginBase::kParametersChanged;
  }
  YEventArgs args;
  args.sender = this;
  return ChangedNow.ExecuteImmediately(&args);
}

bool YValueEvent::PostChange(double x) {
  static_cast<void>(x);
  if (YAudioThreadScope::IsAudioThread()) {
    YAudioPlugin* root = owner != nullptr ? owner->GetRoot() : nullptr;
    if (root != nullptr) root->audioPosts.Push(this);
    return true;
  }
  PostChangeNow();
  return true;
}

void* YValueEvent::AudioThreadPost() {
  static char mark;
  return &mark;
}

void YValueEvent::PostChangeNow(bool fromAudioThread) {
  // An instance's own drain runs it, without the process-wide lock. Most of what it is
  // handed has no handler (a value that nobody listens to): nothing to keep.
  if (yownposts::Catcher* catcher = t_catcher) {
    if (Changed.GetHandlerCount() == 0 || catcher->Take(this, fromAudioThread)) return;
  }
  // The handler and pending tests and the post are one step under the event lock.
  YEventLock lock;
  if (Changed.GetHandlerCount() > 0 && Changed.GetPendingCount() == 0) {
    YEventArgs args;
    args.sender = this;
    if (fromAudioThread) args.data = AudioThreadPost();
    if (Changed.Post(&GlobalEventQueue, &args)) ++t_globalPosts;
  }
}

// ---- YParameter ----

YParameter::~YParameter() {
  // A control exists only once the GUI toolkit has installed the hook.
  if (YControl* attached = GetAttachedControl()) YEditorHook::Get()->LeaveControl(*attached, *this);
}

namespace {

const YShortString kNoAlternateName;

}  // namespace

const YShortString& YParameter::GetAlternateName() const {
  const YParameterExtras* kept = GetExtras();
  return kept != nullptr ? kept->alternateName : kNoAlternateName;
}

void YParameter::SetAlternateName(YShortString text) {
  if (!text.IsEmpty() || GetExtras() != nullptr) MakeExtras().alternateName = std::move(text);
}

YString YParameter::GetName(bool alternate) const {
  if (alternate && (optionsC & kHasAlternateName) != 0) return YString(GetAlternateName());
  return YString(name);
}

void YParameter::RaiseGesture(YGestureArgs* args) {
  if ((optionsD & kGestureRowsDue) != 0) YAudioPlugin::ConnectGestureRows(this, true);
  Gesture.ExecuteImmediately(args);
}

void YParameter::UpdateControl() {
  YControl* shown = GetControl();
  if (shown == nullptr) return;
  YEditorHook::Get()->ShowControlState(*shown, (optionsB & kEnabled) != 0,
                                       (optionsE & kVisible) != 0);
}

void YParameter::SetValueAndNotify(bool reportValue, bool applyDirectly, bool postChanged) {
  const bool routed = (optionsA & kInTable) != 0 && (optionsA & kImmediate) == 0;
  YEventArgs args;
  args.sender = this;
  if (applyDirectly || !routed) {
    SetTargetNormalized(GetNormalized());
  } else {
    ApplyRequest.ExecuteImmediately(&args);
  }
  if (reportValue) ValueChanged.ExecuteImmediately(&args);
  if (postChanged) PostChange(GetNormalized());
}

namespace {

// Every instance names its parameters alike, and a name longer than a parameter's own room
// took a heap block in each parameter of each instance: such a name of 8-bit units is
// borrowed from the process's pool instead (pooled, which text is returned as), which keeps
// one copy for all of them. Any other text is returned itself, not copied: a parameter's
// three texts were copied twice on their way in.
const YString& Pooled(const YString& text, YString& pooled) {
  const int32_t length = text.GetLength();
  if (text.IsNarrow() || length <= YShortString::kInlineMax || length >= YStringSet::kBlockSize) return text;
  // One pass over the units: the 8-bit form the pool keeps, or the text itself at the first
  // unit that has none (or a NUL, which would end the borrowed text early).
  char folded[YStringSet::kBlockSize];
  if (NarrowUnitsPrefix(text.GetWide(), length, folded, true) != length) return text;
  pooled.SetLiteral(YSharedStringSet::AddBytes(folded, length));
  return pooled;
}

}  // namespace

YString YParameter::NameFromBytes(const char* text) {
  const std::size_t length = std::strlen(text);
  // The same bounds as Pooled's: only a name past the parameter's own room, and short of a
  // pool block, is pooled (the bytes of a C text hold no NUL and are all 8-bit units).
  if (length <= static_cast<std::size_t>(YShortString::kInlineMax) ||
      length >= static_cast<std::size_t>(YStringSet::kBlockSize)) {
    return YString::ConstructFromAscii(text);
  }
  YString pooled;
  pooled.SetLiteral(YSharedStringSet::AddBytes(text, static_cast<int32_t>(length)));
  return pooled;
}

void YParameter::SetNames(YAudioPlugin* newOwner, const YString& givenName,
                          const YString& givenShortName, const YString& givenHelpText) {
  YString pooledName;
  YString pooledShortName;
  YString pooledHelpText;
  const YString& newName = Pooled(givenName, pooledName);
  const YString& newShortName = Pooled(givenShortName, pooledShortName);
  const bool unstored = newShortName.GetLength() == 1 && newShortName.GetAt(0) == u'~';
  if (unstored) {
    name = newName;
    optionsB &= static_cast<uint8_t>(~kStorable);
  } else if (!newName.IsEmpty()) {
    name = newName;
    shortName = newShortName.IsEmpty() ? newName : newShortName;
  }
  helpText = Pooled(givenHelpText, pooledHelpText);
  if (newOwner != nullptr) {
    owner = newOwner;
    newOwner->ownParameters.Add(this);
  }
}

void YParameter::PrefixName(const YString& prefix) {
  if (GetAlternateName().IsEmpty()) SetAlternateName(name);
  name = YShortString(JoinWithDash(prefix, YString(name)));
}

YString YParameter::GetStoreKey(bool newStyle, bool force) const {
  YString key = newStyle ? YString("#") : YString("parameter");
  key.Append(YString(shortName));
  if (force && (optionsE & kStripDigits) != 0) {
    const int32_t length = key.GetLength();
    const bool keepLast = (optionsC & kKeepLastUnit) != 0 && length >= 1;
    const bool keepBefore = (optionsD & kKeepUnitBeforeLast) != 0 && length >= 2;
    const char16_t last = keepLast ? key.GetAt(length - 1) : u'\0';
    const char16_t beforeLast = keepBefore ? key.GetAt(length - 2) : u'\0';
    key.TrimLeftDigits();
    key.TrimRightDigits();
    if (keepBefore) key.Append(YString(&beforeLast, 1));
    if (keepLast) key.Append(YString(&last, 1));
  }
  return key;
}

bool YParameter::MayStore(const YArchive& archive) const {
  if ((optionsB & kStorable) == 0) return false;
  if ((optionsC & kStoredInPresets) == 0 && archive.HasPresetMark()) return false;
  return true;
}

void YParameter::Transfer(YArchive& archive, const YString& key) {
  YParameterModulation* modulation = GetModulation();
  if (modulation == nullptr || archive.item == nullptr) return;
  YString subName("MOD");
  subName.Append(key);
  YXmlItem* sub = archive.item->GetOrAddSubItem(subName);
  YArchive inner = archive.ForChild(sub);
  modulation->Store(inner);
  if (sub->attributes.count == 0 && sub->subItems.count == 0) sub->Delete();
}

// ---- DeferredUpdateScope ----

DeferredUpdateScope::DeferredUpdateScope(YAudioPlugin* owner) : plugin(owner) {
  if (plugin == nullptr) return;
  saved = (plugin->tableFlags & YAudioPluginBase::kRebuildDeferred) != 0;
  plugin->tableFlags |= YAudioPluginBase::kRebuildDeferred;
}

DeferredUpdateScope::~DeferredUpdateScope() {
  if (plugin == nullptr) return;
  if (saved) return;
  plugin->tableFlags &= static_cast<uint8_t>(~YAudioPluginBase::kRebuildDeferred);
  // A rebuild runs registration code of modules and hooks that may throw; leaving a
  // destructor with it would end the host's process.
  GuardedRun("DeferredUpdateScope::~DeferredUpdateScope",
             [&] { plugin->BuildParameterTable(true); });
}
