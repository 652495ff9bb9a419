// The product's top level: the two input gains, the dry and wet A/B paths, the dry/wet mix
// and the output gain, with the nine multiparameters that a user and a host see.
#include <stdexcept>

#include "builder.h"
#include "modes.h"
#include "product/ycustomplugin.h"

namespace author {

namespace {

void Help(YMultiParameter* multi, const char* info) { multi->Info = Text(info); }

YAudioPluginModular* Nested(Slot* slot) {
  auto* host = dynamic_cast<YAudioPluginModular*>(slot->Module);
  if (host == nullptr) throw std::runtime_error(Utf8(slot->FullName) + " is no modular host");
  return host;
}

}  // namespace

void BuildProduct(CustomPlugin& plugin) {
  Chain root(&plugin);
  // Row 0 carries A and row 3 B; the dry mix goes to row 1 and meets the wet path on row 0.
  Slot* a = root.Place(0, 0, "VolPan", "A");
  Slot* b = root.Place(3, 0, "VolPan", "B");
  Slot* dry = root.Place(1, 1, "Ratio", "Dry A/B", {0, 3});
  Slot* wet = root.Place(0, 1, "Modular 6", "Wet A/B", {0, 3});
  Slot* mix = root.Place(0, 2, "Ratio", "Dry/Wet", {1, 0});
  Slot* out = root.Place(0, 3, "VolPan", "Volume & panorama 1");
  root.OnlyFirstRowOut();
  // Equal-gain crossfades, so that the ends give each input exactly and a full mix of two
  // correlated signals does not swell.
  for (Slot* s : {dry, mix}) Set(s, "Mode", "Linear");

  Chain modes(Nested(wet));
  std::vector<Slot*> chains;
  for (int32_t c = 0; c < 16; ++c) {
    const ModeBuilder& mode = kModes[c];
    Slot* slot = modes.Place(0, c, "Modular extended", mode.name, {0, 3});
    chains.push_back(slot);
    Chain chain(Nested(slot));
    if (chain.host->MultiParameters.count < 4) throw std::runtime_error("a mode chain has fewer than four multiparameters");
    YMultiParameter* ab = Multi(chain.host, 0, "A/B");
    SetValue(ab, 0);
    Help(ab, "<name>A/B</name> moves the mode from input A to input B.");
    YMultiParameter* invert = Multi(chain.host, 1, "Invert", YMultiParameter::kSwitch);
    SetValue(invert, 0);
    Help(invert, "<name>Invert</name> swaps the roles of A and B.");
    for (int32_t k = 0; k < 2; ++k) {
      if (mode.extra[k] != nullptr) Multi(chain.host, 2 + k, mode.extra[k]);
    }
    mode.build(chain);
    slot->Enabled.SetOn(c == 0);
  }
  modes.OnlyFirstRowOut();

  // The nine multiparameters of the product.
  YMultiParameter* ab = Multi(&plugin, 0, "A/B");
  SetBanks(ab, {"A", "B"});
  SetValue(ab, 0);
  ab->ValueMode = 4;
  Help(ab, "<name>A/B</name> moves the effect from the main input A to the side-chain B.");
  Link(ab, Find(dry, "Ratio"), 0, 1);
  for (Slot* chain : chains) Link(ab, &Nested(chain)->MultiParameters[0]->GetValueParameter(), 0, 1);

  std::vector<std::string> names;
  for (const ModeBuilder& mode : kModes) names.push_back(mode.name);
  YMultiParameter* mode = Multi(&plugin, 1, "Mode");
  SetBanks(mode, names);
  SetValue(mode, 0);
  mode->ValueMode = 3;
  // A selector: hosts then offer the sixteen modes as steps instead of a slider.
  mode->EditorKind = 14;
  Help(mode, "<name>Mode</name> selects the effect of the wet path.");
  for (int32_t c = 0; c < 16; ++c) {
    YParameterLink* link = Link(mode, &chains[static_cast<std::size_t>(c)]->Enabled, 0, 1);
    std::vector<double> values(16, 0.0);
    values[static_cast<std::size_t>(c)] = 1.0;
    SetBankValues(link, values);
    link->Interpolate = false;
  }

  YMultiParameter* dryWet = Multi(&plugin, 2, "Dry/Wet");
  SetValue(dryWet, 1);
  Help(dryWet, "<name>Dry/Wet</name> mixes the dry A/B mix with the effect.");
  Link(dryWet, Find(mix, "Ratio"), 0, 1);

  YMultiParameter* invert = Multi(&plugin, 3, "Invert", YMultiParameter::kSwitch);
  SetValue(invert, 0);
  invert->MinIsOff = true;
  Help(invert, "<name>Invert</name> swaps the roles of A and B in the effect.");
  // Its text is that of its first link's target: the morph chain's switch, which shows the
  // morph's "Off"/"On"; then every other chain's.
  invert->ValueMode = 2;
  Link(invert, &Nested(chains[2])->MultiParameters[1]->GetValueParameter(), 0, 1);
  for (std::size_t c = 0; c < chains.size(); ++c) {
    if (c != 2) Link(invert, &Nested(chains[c])->MultiParameters[1]->GetValueParameter(), 0, 1);
  }

  struct Gain {
    int32_t index;
    const char* name;
    Slot* slot;
    const char* info;
  } gains[3] = {
      {4, "A Gain", a, "<name>A Gain</name> sets the level of the main input A."},
      {5, "B Gain", b, "<name>B Gain</name> sets the level of the side-chain input B."},
      {6, "Out Gain", out, "<name>Out Gain</name> sets the output level."},
  };
  for (const Gain& g : gains) {
    YMultiParameter* multi = Multi(&plugin, g.index, g.name);
    SetValue(multi, 0.5);
    multi->Origin = 0.5;
    multi->ValueMode = 2;
    Help(multi, g.info);
    Link(multi, Find(g.slot, "Output"), 0, 1);
  }

  // The meters show silence until the audio side measures something: a stored level of a
  // run long gone is no reading.
  YMultiParameter* meterA = Multi(&plugin, 7, "Input A", YMultiParameter::kMeter);
  SetValue(meterA, 0);
  Help(meterA, "<name>Input A</name> shows the level of the main input after its gain.");
  Link(meterA, &a->MetersOut, 0, 1);
  YMultiParameter* meterB = Multi(&plugin, 8, "Input B", YMultiParameter::kMeter);
  SetValue(meterB, 0);
  Help(meterB, "<name>Input B</name> shows the level of the side-chain input after its gain.");
  Link(meterB, &b->MetersOut, 0, 1);

  // The stored module values are those the multiparameters give them.
  for (Slot* chain : chains) {
    for (YMultiParameter* multi : Nested(chain)->MultiParameters) multi->PropagateValue(false, true);
  }
  plugin.BuildParameterTable(true);
  for (YMultiParameter* multi : plugin.MultiParameters) multi->PropagateValue(false, true);
}

}  // namespace author
