#include "product/ycustomplugin.h"
#include "product/yeditoractions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatscanner.h"
#include "core/yformatter.h"
#include "core/yglobals.h"
#include "core/ymodule.h"
#include "core/ymoduleregistry.h"
#include "core/yprocessshared.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/ywindowsystem.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yguidescription.h"
#include "presets/ycoloreditorpresets.h"
#include "presets/ypresetmanagerplugingroup.h"
#include "product/yeventpump.h"
#include "product/ypresetbrowser.h"
#include "product/yproductdata.h"
#include "product/yproductimages.h"
#include "product/yproductmodule.h"

namespace {

// The automation options that the descriptor's root attributes of the same names set. An
// absent attribute gives 0, except "ModularExMods", which gives 1.
struct SwitchOption {
  const char* key;
  uint8_t YAutomationOptions::*member;
};
struct CountOption {
  const char* key;
  int32_t YAutomationOptions::*member;
  int32_t absent;
};

constexpr SwitchOption kSwitchOptions[] = {
    {"OscAutomateStepSequencer", &YAutomationOptions::OscAutomateStepSequencer},
    {"OscAutomateCustomShape", &YAutomationOptions::OscAutomateCustomShape},
    {"OscAutomateTransform", &YAutomationOptions::OscAutomateTransform},
    {"OscAutomateShapeHarmonics", &YAutomationOptions::OscAutomateShapeHarmonics},
    {"OscAutomateHarmonics", &YAutomationOptions::OscAutomateHarmonics},
    {"ModulatorAutomateShape", &YAutomationOptions::ModulatorAutomateShape},
    {"FreeformEqAutomateShape", &YAutomationOptions::FreeformEqAutomateShape},
    {"DynamicsAutomateCustomShape", &YAutomationOptions::DynamicsAutomateCustomShape},
    {"DynamicsAutomateEq", &YAutomationOptions::DynamicsAutomateEq},
    {"HalvastoAutomateTaps", &YAutomationOptions::HalvastoAutomateTaps},
    {"HalvastoAutomateMPRanges", &YAutomationOptions::HalvastoAutomateMPRanges},
    {"VorkaneAutomateMPRanges", &YAutomationOptions::VorkaneAutomateMPRanges},
    {"VorkaneAutomateFollowerEq", &YAutomationOptions::VorkaneAutomateFollowerEq},
    {"VorkaneAutomateFollowerTransform", &YAutomationOptions::VorkaneAutomateFollowerTransform},
    {"SpectralDynamicsAutomateShapes", &YAutomationOptions::SpectralDynamicsAutomateShapes},
    {"TransientAutomateShapes", &YAutomationOptions::TransientAutomateShapes},
    {"TransformerAutomateShapes", &YAutomationOptions::TransformerAutomateShapes},
};
constexpr CountOption kCountOptions[] = {
    {"ModularExMods", &YAutomationOptions::ModularExMods, 1},
    {"ModularExMPs", &YAutomationOptions::ModularExMPs, 0},
    {"VorkaneModulators", &YAutomationOptions::VorkaneModulators, 0},
    {"HalvastoModulators", &YAutomationOptions::HalvastoModulators, 0},
};

// The registry makes the product's module object with the product's factory; installed at
// load, before any entry point asks for the module. This file holds the factory every entry
// point calls, so no link that can create an instance leaves the registration out.
const bool kProductModuleFactoryInstalled = [] {
  SetProductModuleFactory(&CreateProductModuleObject);
  return true;
}();

// The module factories of the catalogue and the standard multiparameters, which the chain of
// the modular state is built from; installed once, before the first instance reads it.
void RegisterProductServices() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterEffectModules();
    RegisterMultibandModules();
    if (GetMultiParameterFactory() == nullptr) SetMultiParameterFactory(&CreateMultiParameter);
  });
}

// The base constructor builds the instance's module catalogue from the installed factories,
// so they are installed before it runs: the first instance of a process gets them too.
const YPluginCreationContext& WithProductServices(const YPluginCreationContext& context) {
  RegisterProductServices();
  return context;
}

YHashedName Key(const char* name) { return YHashedName(YString::ConstructFromAscii(name)); }

int32_t ReadInt(const YXmlItem& item, const char* key, int32_t absent) {
  return yxml::ReadInt(item, Key(key), absent);
}

bool IsNamed(const YXmlItem& item, const char* name) {
  return CompareFoldedTexts(item.name, YString::ConstructFromAscii(name)) == 0;
}

void LoadDocument(YXmlItem& item, YDataRange bytes) {
  YMemoryStream stream;
  stream.Attach(bytes.data, bytes.size);
  YXmlItem::Load(item, stream);
}

// The library's own modular state as read once for the process: every instance loads its
// chain from a copy of it, where reading it again inflated and parsed the whole chain for
// each (YProcessShared: without it an instance reads its own). Only copied from once read,
// so any thread may copy it.

// FNV-1a over the bytes: far cheaper than reading them, and it tells the bytes that were read
// from others put at the same place (a test's replaced state).
uint64_t HashBytes(YDataRange bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (int64_t i = 0; i < bytes.size; ++i) hash = (hash ^ bytes.data[i]) * 0x100000001B3ull;
  return hash;
}

struct EmbeddedState {
  EmbeddedState() : bytes(GetEmbeddedModularState()), hash(HashBytes(bytes)) {
    try {
      LoadDocument(read, bytes);
      readable = true;
    } catch (const YException&) {
    }
  }
  // Whether state is the range that was read, with the same bytes.
  bool Holds(YDataRange state) const {
    return state.data == bytes.data && state.size == bytes.size && HashBytes(state) == hash;
  }
  YDataRange bytes;
  uint64_t hash;
  YXmlItem read;
  bool readable = false;
};

// The read state of the bytes, when they are the library's own as the process read them;
// null when they are not, do not read, or the library's statics are going.
const YXmlItem* EmbeddedModularState(YDataRange state) {
  const EmbeddedState* read = YProcessShared<EmbeddedState>::Get();
  return read != nullptr && read->readable && read->Holds(state) ? &read->read : nullptr;
}

// The fields of a comma-separated list of integers, each an optional '-' and decimal digits;
// reading a field stops at its first other character, and an empty field reads 0.
void ReadIntegerList(const YString& text, YIntArray& out) {
  const char16_t* units = text.GetWide();
  const int32_t n = text.GetLength();
  int32_t i = 0;
  while (true) {
    bool negative = false;
    int64_t value = 0;
    int32_t k = i;
    if (k < n && units[k] == u'-') {
      negative = true;
      ++k;
    }
    while (k < n && units[k] >= u'0' && units[k] <= u'9') {
      // Saturated, so an overlong number stays out of range instead of wrapping into it.
      value = std::min<int64_t>(value * 10 + (units[k] - u'0'), std::numeric_limits<int32_t>::max());
      ++k;
    }
    out.Add(static_cast<int32_t>(negative ? -value : value));
    while (i < n && units[i] != u',') ++i;
    if (i >= n) break;
    ++i;
  }
}

void SetByteAttribute(YXmlItem& item, const char* key, int8_t value) {
  YVariant stored;
  stored.SetInt8(value);
  item.SetAttribute(Key(key), stored);
}

YString SlotKey(const char* stem, const YString& suffix) {
  YString key = YString::ConstructFromAscii(stem);
  key.Append(suffix);
  return key;
}

// A text attribute that is written only when not empty and cleared when absent.
void StoreTextAttribute(YArchive& archive, const YString& key, YString& text) {
  YXmlItem& item = *archive.item;
  const YHashedName name(key);
  if (archive.IsStoring()) {
    if (!text.IsEmpty()) SetTextAttribute(item, name, text);
  } else {
    text = item.GetAttributeText(name, YString());
  }
}

// The product's resource library (the Open Sans faces) is registered when the library is
// loaded, before any module starts the global state that reads it.
const bool g_resourcesRegistered = [] {
  const YDataRange resources = GetEmbeddedResources();
  RegisterEmbeddedLibrary(resources.data, static_cast<int32_t>(resources.size));
  return true;
}();

}  // namespace

// ---- construction ----

CustomPlugin::CustomPlugin(const YPluginCreationContext& context)
    : CustomPlugin(context, GetEmbeddedDescriptor(), GetEmbeddedModularState()) {}

CustomPlugin::CustomPlugin(const YPluginCreationContext& context, YDataRange descriptor,
                           YDataRange modularState)
    : YVantor1(WithProductServices(context)), modularStateBytes(modularState) {
  // Parameter groups of the modules (the reverb's designer) get their presets from here.
  InstallGroupPresets();
  InstallColorEditorPresets();
  SetNames(YString("Ombrivox"), YString());
  guiDescription = std::make_unique<YGuiDescription>();
  SyncPresetSlotSwitches();
  LoadDescriptor(descriptor);
  // The chain is loaded by Initialize, but a state that could only give an empty chain is
  // refused here, where the factory shows why: the product never passes audio through as a
  // stand-in for itself.
  auto state = std::make_unique<YXmlItem>();
  LoadModularState(*state);
  CheckModularState(*state);
  checkedState = std::move(state);
}

void CustomPlugin::LoadModularState(YXmlItem& state) const {
  try {
    if (const YXmlItem* read = EmbeddedModularState(modularStateBytes)) {
      state = *read;
      return;
    }
    LoadDocument(state, modularStateBytes);
  } catch (const YException& e) {
    throw BrokenModularState(e.message);
  }
}

YException CustomPlugin::BrokenModularState(const YString& reason) {
  YFormatter text{YString("The modular state in the library is broken: {0}")};
  text.Arg(reason);
  return YException(YString("CustomPlugin"), text.GetText(), 0);
}

void CustomPlugin::CheckModularState(const YXmlItem& state) const {
  if (!IsNamed(state, "YVantorsettings")) {
    YFormatter text{YString("its root element is \"{0}\", not \"YVantorsettings\".")};
    text.Arg(state.name);
    throw BrokenModularState(text.GetText());
  }
  const YXmlItem* plugins = state.FindSubItem(YString("Plugins"));
  if (plugins == nullptr) throw BrokenModularState(YString("it has no \"Plugins\" element."));
  for (const YXmlItem* element = plugins->subItems.first; element != nullptr; element = element->next) {
    if (!IsNamed(*element, "Plugin")) continue;
    for (const char* key : {"X", "Y", "Name"}) {
      if (!element->HasAttribute(Key(key))) {
        YFormatter text{YString("a module has no \"{0}\".")};
        text.Arg(YString::ConstructFromAscii(key));
        throw BrokenModularState(text.GetText());
      }
    }
    const YString entryName = element->GetAttributeText(Key("Name"), YString());
    const int32_t x = ReadInt(*element, "X", -1);
    const int32_t y = ReadInt(*element, "Y", -1);
    if (x < 0 || x >= RowCount || y < 0 || y >= ColumnCount) {
      YFormatter text{YString("module {0} lies outside the processor grid, at {1}, {2}.")};
      text.Arg(entryName).Arg(YString::FromInteger(x)).Arg(YString::FromInteger(y));
      throw BrokenModularState(text.GetText());
    }
    const YModuleCatalogEntry* entry = FindCatalogEntry(entryName);
    if (entry == nullptr || entry->Factory == nullptr) {
      YFormatter text{YString("module {0} is not available in this build.")};
      text.Arg(entryName);
      throw BrokenModularState(text.GetText());
    }
  }
}

void CustomPlugin::LoadDescriptor(YDataRange descriptor) {
  YXmlItem& root = Descriptor();
  LoadDocument(root, descriptor);
  YAutomationOptions& options = settings->automation;
  for (const SwitchOption& option : kSwitchOptions) {
    options.*option.member = static_cast<uint8_t>(ReadInt(root, option.key, 0) != 0 ? 1 : 0);
  }
  for (const CountOption& option : kCountOptions) {
    options.*option.member = ReadInt(root, option.key, option.absent);
  }
}

YXmlItem& CustomPlugin::Descriptor() { return guiDescription->root; }
const YXmlItem& CustomPlugin::Descriptor() const { return guiDescription->root; }

CustomPlugin* CreateProductPlugin(const YPluginCreationContext& context) {
  try {
    return new CustomPlugin(context);
  } catch (const YException& e) {
    YFormatter text{YString("Could not create plugin {0}.\n\nError: {1}")};
    text.Arg(context.productName).Arg(e.message);
    ShowWarningBox(text.GetText());
    throw;
  }
}

// ---- initialisation ----

void CustomPlugin::Initialize() {
  YVantor1::Initialize();
  const bool wasDeferred = (tableFlags & kRebuildDeferred) != 0;
  tableFlags |= kRebuildDeferred;
  // The scope closes on every way out, so a failing entry never leaves the table frozen.
  struct DeferredScope {
    CustomPlugin& plugin;
    bool wasDeferred;
    bool closed = false;
    void Close() {
      closed = true;
      if (wasDeferred) return;
      plugin.tableFlags &= static_cast<uint8_t>(~kRebuildDeferred);
      plugin.BuildParameterTable(true);
    }
    ~DeferredScope() {
      if (!closed && !wasDeferred) {
        plugin.tableFlags &= static_cast<uint8_t>(~kRebuildDeferred);
        GuardedRun("CustomPlugin::Initialize", [&] { plugin.BuildParameterTable(true); });
      }
    }
  } scope{*this, wasDeferred};

  {
    std::unique_ptr<YXmlItem> state = std::move(checkedState);
    if (state == nullptr) {
      state = std::make_unique<YXmlItem>();
      LoadModularState(*state);
      CheckModularState(*state);
    }
    // What the chain's loader could not load it keeps as a load message instead of failing;
    // for the library's own state that is a broken product, not a smaller one.
    settings->texts[0] = YString();
    YArchive load{0, state.get()};
    YAudioPluginModular::Store(load);
    if (!settings->texts[0].IsEmpty()) throw BrokenModularState(settings->texts[0]);
  }
  // The chain's multiparameter settings carry their own preset switches; the descriptor's
  // list has the last word.
  ApplyIgnoredMultiParameters();
  SetBypass(false);

  YXmlItem& root = Descriptor();
  if (root.HasAttribute(Key("latencyreporting"))) {
    EnableLatencyReporting = root.GetAttribute().ToInt() != 0;
  }

  ResolveChainReferences();

  SetupPresetTargets();
  scope.Close();
  // A new instance starts at the values its chain was stored with: nothing glides there from
  // the modules' construction defaults in its first blocks (a glide whose course would also
  // depend on the host's block size).
  SnapParametersToTargets();
  // An instance that a host created (through the product's module) has its posted changes
  // taken up while no editor is open; instances made without the module (a test's) drain the
  // queue themselves.
  if (module != nullptr) yeventpump::Register(this);
}

CustomPlugin::~CustomPlugin() {
  yeventpump::Withdraw(this);
  OnEditorClosing();
}

void CustomPlugin::StopBackgroundWork() { yeventpump::Withdraw(this); }

void CustomPlugin::Deinitialize() {
  // Once withdrawn, the drive runs what this instance still has queued without its locks:
  // nothing of it may be left there. A drain in progress may post more before the
  // withdrawal (which waits for it) returns.
  CancelPendingEvents();
  yeventpump::Withdraw(this);
  CancelPendingEvents();
  YVantor1::Deinitialize();
}

void CustomPlugin::SnapParametersToTargets() {
  BuildParameterTable(true);
  YParameterTable& rows = GetTable();
  for (int32_t i = 0; i < rows.GetCount(); ++i) {
    YParameter* parameter = rows[i].parameter;
    parameter->SnapToTarget();
    parameter->ResetPrevious();
  }
}

void CustomPlugin::ResolveChainReferences() {
  YXmlItem& root = Descriptor();
  CeilingParameter = nullptr;
  YOwnedPointerArray<YStoreModuleEntry>& entries = guiDescription->storeModules;
  entries.Clear();
  for (YXmlItem* child = root.subItems.first; child != nullptr; child = child->next) {
    if (!IsNamed(*child, "storemodule")) continue;
    const YString moduleId = child->value.ToString();
    auto entry = std::make_unique<YStoreModuleEntry>();
    entry->id = child->GetAttributeText(Key("id"), moduleId);
    entry->module = FindModuleById(moduleId)->Module;
    entry->presets = ReadInt(*child, "presets", 1) != 0;
    entries.Add(entry.release());
  }

  if (root.HasAttribute(Key("CeilingParam"))) {
    const YString entryName = root.GetAttribute().ToString();
    const int32_t index = GetParameterIndex(entryName);
    if (index < 0) throw YException(entryName, YString("Ceiling parameter has not been found."), 0);
    CeilingParameter = table[index].parameter;
  }
}

void CustomPlugin::CreateParameters() {
  YVantor::CreateParameters();
  MinChannelCount = 1;
  BusChannelCount = 2;
  // The host sees only the multiparameters.
  HostFeatures |= kHostSeesMultiParametersOnly;
  SetMultiParameterLimit(std::numeric_limits<int32_t>::max());
  if (module != nullptr) module->SetName(nameTexts[0]);

  const YXmlItem& root = Descriptor();
  MultiParameterCount = ReadInt(root, "multi", 0);
  ModulatorCount = ReadInt(root, "mod", 0);
  MIDIControllerCount = ReadInt(root, "midi", 0);
  ResetOnPreset = ReadInt(root, "resetonpreset", 0) != 0;
  const int32_t buses = ReadInt(root, "sidechain", 0) != 0 ? 2 : 1;
  InputBusCount = buses;
  busValue3 = buses;
  SetupPresetSlots();
  const int32_t interpolation = ReadInt(root, "smartinterpolation", 32);
  for (int32_t& length : settings->InterpolationLengths) length = interpolation;
}

void CustomPlugin::CreateControllers() {
  YVantor::CreateControllers();
  ApplyIgnoredMultiParameters();
}

void CustomPlugin::ApplyIgnoredMultiParameters() {
  const YXmlItem* ignored = Descriptor().FindSubItem(YString("ignoremultiparameters"));
  if (ignored == nullptr) return;
  for (YMultiParameter* multi : MultiParameters) multi->InPresetSlots = true;
  YIntArray indices;
  ReadIntegerList(ignored->value.ToString(), indices);
  for (int32_t index : indices) {
    if (index < 1 || index > MultiParameters.count) {
      throw YException(YString(), YString("Incorrect ignore multiparameters settings."), 0);
    }
    YMultiParameter* multi = MultiParameters[index - 1];
    multi->InPresetSlots = false;
    multi->StorableInPresets = false;
  }
}

void CustomPlugin::ApplyHostVisibility() {
  YVantor1::ApplyHostVisibility();
  const int32_t visible = GetPublicMultiParameterCount();
  for (int32_t i = 0; i < MultiParameters.count; ++i) {
    uint8_t& options = MultiParameters[i]->GetValueParameter().optionsA;
    if (i < visible) {
      options |= YValueEvent::kHostVisible;
    } else {
      options &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    }
  }
}

double CustomPlugin::GetOutputCeiling() {
  if (CeilingParameter == nullptr) return YVantor1::GetOutputCeiling();
  auto* numeric = dynamic_cast<YFormattedParameter*>(CeilingParameter);
  if (numeric == nullptr) return YVantor1::GetOutputCeiling();
  double start = 0;
  double increment = 0;
  numeric->GetGainRamp(1, start, increment, 1.0);
  return start;
}

// ---- descriptor counts ----

int32_t CustomPlugin::GetPublicMultiParameterCount(const YGuiDescription& description) {
  return ReadInt(description.root, "publicmulti", 0);
}

int32_t CustomPlugin::GetPresetFolderCount(const YGuiDescription& description) {
  return ReadInt(description.root, "presetfolders", 1);
}

int32_t CustomPlugin::GetPublicMultiParameterCount() const {
  return GetPublicMultiParameterCount(*guiDescription);
}

int32_t CustomPlugin::GetPublicMultiParameterLimit() const {
  const YGuiDescription& d = *guiDescription;
  const int32_t slots = std::min(d.slotValuesA.count, d.slotValuesB.count);
  return std::max(0, std::min({GetPublicMultiParameterCount(), MultiParameters.count, slots}));
}

// ---- preset slots ----

void CustomPlugin::SyncPresetSlotSwitches() {
  YGuiDescription& d = *guiDescription;
  d.slotASwitch.Set(d.activeSlot == 0 ? 1 : 0);
  d.slotBSwitch.Set(d.activeSlot == 1 ? 1 : 0);
}

void CustomPlugin::SetupPresetSlots() {
  YGuiDescription& d = *guiDescription;
  // A negative count sizes the slots to nothing.
  const int32_t count = std::max(0, GetPublicMultiParameterCount());
  for (YDoubleArray* slot : {&d.slotValuesA, &d.slotValuesB}) {
    ResizeRecords(*slot, count);
    for (double& value : *slot) value = 0;
  }
  const int32_t maxFactor = ReadInt(d.root, "maxoversampling", 8);
  int32_t maxIndex = 0;
  while (maxIndex < 30 && (int64_t{2} << maxIndex) <= maxFactor) ++maxIndex;
  d.oversampling.max = maxIndex;
  if (d.oversampling.Get() > maxIndex) d.oversampling.Set(maxIndex);
  ResizableEditor = ReadInt(d.root, "resizable", 1) != 0;
}

void CustomPlugin::SetupPresetTargets() {
  YGuiDescription& d = *guiDescription;
  for (YXmlItem* child = d.root.subItems.first; child != nullptr; child = child->next) {
    if (!IsNamed(*child, "presetid")) continue;
    const YString entryName = child->GetRequiredAttribute(Key("name")).ToString();
    auto members = std::make_unique<YIntArray>();
    // The fields are trimmed and empty ones skipped: "1, 3,,5" names 1, 3 and 5.
    YStringArray fields;
    child->value.ToString().Split(u',', fields, YString());
    for (int32_t f = 0; f < fields.count; ++f) {
      YString field = fields[f];
      field.TrimLeft();
      field.TrimRight();
      if (!field.IsEmpty()) ReadIntegerList(field, *members);
    }
    // The section's modules by id; one that names no module of the chain ends the set-up.
    auto modules = std::make_unique<YStringArray>();
    ReadPresetSectionModules(*child, *modules);
    d.AddPresetTarget(entryName);
    d.presetTargetMembers.Add(members.release());
    d.presetTargetTexts.Add(modules.release());
  }
}

void CustomPlugin::CapturePresetSlot() {
  YGuiDescription& d = *guiDescription;
  YDoubleArray& active = d.activeSlot == 0 ? d.slotValuesA : d.slotValuesB;
  YDoubleArray& other = d.activeSlot == 0 ? d.slotValuesB : d.slotValuesA;
  const int32_t n = GetPublicMultiParameterLimit();
  for (int32_t i = 0; i < n; ++i) active[i] = MultiParameters[i]->GetValueParameter().value.Get();
  if (!d.slotsInitialised) {
    const int32_t copied = std::min(active.count, other.count);
    for (int32_t i = 0; i < copied; ++i) other[i] = active[i];
    d.slotsInitialised = true;
  }
}

void CustomPlugin::ApplyPresetSlot(bool announce) {
  YGuiDescription& d = *guiDescription;
  YDoubleArray& active = d.activeSlot == 0 ? d.slotValuesA : d.slotValuesB;
  const int32_t n = GetPublicMultiParameterLimit();
  for (int32_t i = 0; i < n; ++i) {
    YMultiParameter* multi = MultiParameters[i];
    if (!multi->InPresetSlots) continue;
    YMultiParameterValue& value = multi->GetValueParameter();
    // A stored value that is no number keeps the multiparameter where it is.
    if (!std::isfinite(active[i])) active[i] = value.value.Get();
    const double x = std::clamp(active[i], value.value.min, value.value.max);
    value.SetProcessing(x);
    value.value.Set(x);
    // A switch the user made reaches the host; a state being loaded is the host's own.
    if (announce && !(multi->Mode == YMultiParameter::kTrigger && multi->Randomizer) && !multi->ControlsMPs) {
      value.SetValueAndNotify(true, true, true);
      multi->PropagateValue(true, true);
    } else {
      multi->PropagateValue(false, true);
    }
  }
}

void CustomPlugin::StorePresetSlot(YArchive& archive, const char* childName, int32_t slot) {
  YGuiDescription& d = *guiDescription;
  YDoubleArray& values = slot == 0 ? d.slotValuesA : d.slotValuesB;
  YXmlItem* child = archive.item->GetOrAddSubItem(YString::ConstructFromAscii(childName));
  const int64_t bytes = static_cast<int64_t>(values.count) * static_cast<int64_t>(sizeof(double));
  if (archive.IsStoring()) {
    child->SetBinaryValue(values.data, bytes, true);
    return;
  }
  const int64_t read = values.count > 0 ? child->GetBinaryValue(values.data, bytes, true, 1) : 0;
  const int32_t complete = static_cast<int32_t>(read / static_cast<int64_t>(sizeof(double)));
  const int32_t n = std::min(values.count, MultiParameters.count);
  // A state that ends early (or has no slots) leaves the rest at the defaults, whatever the
  // instance held before the load.
  for (int32_t i = complete; i < n; ++i) values[i] = MultiParameters[i]->GetValueParameter().value.def;
}

void CustomPlugin::StoreModules(YArchive& archive) {
  const bool preset = archive.HasPresetMark();
  for (YStoreModuleEntry* entry : guiDescription->storeModules) {
    if (!entry->presets && preset) continue;
    if (entry->module == nullptr) continue;
    YArchive child = archive.ForChild(archive.item->GetOrAddSubItem(entry->id));
    entry->module->Store(child);
  }
}

void CustomPlugin::ApplyOversampling() {
  SetOversamplingFactor(1 << std::clamp(guiDescription->oversampling.Get(), 0, 30));
}

// ---- settings ----

void CustomPlugin::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  // A YException goes on to the state code, which reports it and hands no partial state to
  // the host; any other exception is reported here and ends the transfer.
  try {
    TransferOwnSettings(archive);
  } catch (const YException&) {
    throw;
  } catch (...) {
    GuardedRun("CustomPlugin::Store", [] { throw; });
  }
}

void CustomPlugin::TransferOwnSettings(YArchive& archive) {
  {
    YGuiDescription& d = *guiDescription;
    YXmlItem& item = *archive.item;
    const bool storing = archive.IsStoring();

    if (storing) {
      if (Bypass.IsOn()) SetByteAttribute(item, "Bypass", 1);
    } else {
      SetBypass(ReadInt(item, "Bypass", 0) != 0);
    }

    if (storing) {
      if (d.oversampling.Get() != 0) SetIntAttribute(item, Key("Oversampling"), d.oversampling.Get());
    } else {
      // Clamped to the offered choices, so a foreign state cannot ask for an unbounded factor.
      d.oversampling.Set(std::clamp(ReadInt(item, "Oversampling", 0), 0,
                                    static_cast<int32_t>(d.oversampling.max)));
    }
    ApplyOversampling();

    if (storing) {
      if (d.activeSlot != 0) SetByteAttribute(item, "AB", static_cast<int8_t>(d.activeSlot));
    } else {
      d.activeSlot = ReadInt(item, "AB", 0) != 0 ? 1 : 0;
    }
    SyncPresetSlotSwitches();

    if (ResizableEditor) {
      const YHashedName key = Key("EditorSize2");
      if (storing) {
        YFormatter size{YString("{0.6},{1.6}")};
        size.ArgInt(StoredEditorSize[0]).ArgInt(StoredEditorSize[1]);
        YVariant text;
        text.SetText(size.GetText());
        item.SetAttribute(key, text);
      } else if (item.HasAttribute(key)) {
        const YString text = item.GetAttribute().ToString();
        int32_t width = 0;
        int32_t height = 0;
        YFormatScanner comma(YString("{0},{1}"), text);
        if (comma.GetCount() == 2) {
          comma.ReadInt(width).ReadInt(height);
        } else {
          YFormatScanner semicolon(YString("{0};{1}"), text);
          semicolon.ReadInt(width).ReadInt(height);
        }
        StoredEditorSize[0] = width;
        StoredEditorSize[1] = height;
      }
    }

    const bool folders = GetPresetFolderCount(d) != 0;
    for (int32_t i = 0; i < d.GetPresetTargetCount(); ++i) {
      const YString& suffix = d.presetTargetNames[i];
      if (folders) {
        StoreTextAttribute(archive, SlotKey("PresetFolderA", suffix), d.presetFoldersA[i]);
        StoreTextAttribute(archive, SlotKey("PresetFolderB", suffix), d.presetFoldersB[i]);
      }
      StoreTextAttribute(archive, SlotKey("PresetNameA", suffix), d.presetNamesA[i]);
      StoreTextAttribute(archive, SlotKey("PresetNameB", suffix), d.presetNamesB[i]);
    }

    StoreModules(archive);
    if (storing) CapturePresetSlot();
    StorePresetSlot(archive, "a", 0);
    StorePresetSlot(archive, "b", 1);
    if (!storing) ApplyPresetSlot();
    d.slotsInitialised = true;
  }
}

void CustomPlugin::StoreSettings(YArchive& archive) {
  if (archive.IsStoring()) {
    YAudioPluginModular::Store(archive);
    return;
  }
  // A loaded chain replaces the modules that the ceiling parameter and the store-module
  // entries point into: neither may keep pointing at the old ones.
  CeilingParameter = nullptr;
  for (YStoreModuleEntry* entry : guiDescription->storeModules) entry->module = nullptr;
  YAudioPluginModular::Store(archive);
  ResolveChainReferences();
}

// ---- editor ----

void CustomPlugin::BuildEditorColours(YXmlItem& colours) const {
  colours.name = YString("D");
  const YXmlItem& root = Descriptor();
  for (int32_t n = 0; n < 4; ++n) {
    YString key("color");
    key.Append(YString::FromInteger(n));
    if (!root.HasAttribute(YHashedName(key))) continue;
    YVariant text;
    text.SetText(root.GetAttribute().ToString());
    YString target("MainColor");
    target.Append(YString::FromInteger(n));
    colours.SetAttribute(YHashedName(target), text);
  }
}

bool CustomPlugin::CanCreateEditor() {
  // Without a window system no editor can open at all (the base makes none either); that is
  // no broken installation to warn about.
  YWindowSystem* system = GetWindowSystem();
  if (system == nullptr) return false;
  InstallProductEditorActions();
  try {
    YXmlItem colours;
    BuildEditorColours(colours);
    system->InitializeGUI(module, colours);
    return true;
  } catch (const YException&) {
    ShowWarningBox(YString(
        "Could not load the required resources. The software hasn't been installed correctly. Please "
        "reinstall the software and contact our support if that doesn't help."));
    return false;
  }
}

YAudioPluginEditor* CustomPlugin::CreateEditorWindow(YWindowControl* parent, const YString& editorName) {
  RegisterProductImages();
  // Owned here until it is built: an element that fails deletes the editor, whose
  // destructor takes its controls out of the multiparameters again.
  auto editor = std::make_unique<CustomPluginEditor>(parent, editorName, this);
  editor->LoadGuiDescription();
  return editor.release();
}
