#pragma once
// What the authoring tool uses to put a chain together: processors placed in cells with the
// rows they read, parameters set by their table names and value texts, and multiparameters
// with their links, each link naming its target by the row name the owner's table gives it.
// Every step checks itself and throws std::runtime_error, so a mistake in the mode tables
// stops the tool instead of writing a chain that loads with a part missing.
#include <cstdint>
#include <string>
#include <vector>

#include "control/ymultiparameter.h"
#include "control/yparameterlink.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"

namespace author {

using Slot = YAudioPluginModular::Processor;

std::string Utf8(const YString& text);
YString Text(const std::string& text);

// One modular host being authored: the root, the plain nested host or a mode chain.
class Chain {
 public:
  explicit Chain(YAudioPluginModular* chainHost) : host(chainHost) {}

  // A new processor of the catalogue row (its short, long or display name) at the cell, with
  // the stored id; inputs are the rows its inputs read (empty: its own row), in order.
  Slot* Place(int32_t row, int32_t column, const char* type, const std::string& id,
              std::vector<int32_t> inputs = {});
  // Only row 0 reaches the host's output; the rows that carry side signals end inside.
  void OnlyFirstRowOut();

  YAudioPluginModular* host;
};

// The module parameter whose table name (of the module's own table) is name; throws.
YParameter* Find(Slot* slot, const std::string& name);
// Sets the parameter from a value text as the user would type it, and checks that the value
// shown afterwards is the one asked for (so a unit the parameter does not read is caught).
void Set(Slot* slot, const std::string& name, const std::string& text);
void SetNormalized(Slot* slot, const std::string& name, double x);
// The value text the parameter shows now.
std::string Shown(Slot* slot, const std::string& name);

// The multiparameter of the host at index, named, in the given mode.
YMultiParameter* Multi(YAudioPluginModular* host, int32_t index, const std::string& name,
                       int32_t mode = YMultiParameter::kNormal);
void SetBanks(YMultiParameter* multi, const std::vector<std::string>& names);
void SetValue(YMultiParameter* multi, double value);

// A link from the multiparameter to a parameter that the owner's table holds (its own
// modules' parameters, or a nested host's rows), mapping 0..1 onto [from, to] of the target's
// normalized range.
YParameterLink* Link(YMultiParameter* multi, YParameter* target, double from, double to);
// The normalized value the target takes at the multiparameter's value x (a whole number of
// banks for a Banks-mode multiparameter: bank b takes values[b]).
void SetBankValues(YParameterLink* link, const std::vector<double>& values);
// The name of the owner's table row of the parameter; throws when it has none.
std::string RowName(YAudioPlugin* owner, YParameter* parameter, int32_t* row = nullptr);

// Parameter rows of a freshly made module of every catalogue row, for designing chains.
void ListModules(YAudioPluginModular& host);

}  // namespace author

namespace author {
// The link's input x passes through the formula before the range (mpN: the owner's N-th
// multiparameter, from 1).
void Formula(YParameterLink* link, const std::string& text);
}  // namespace author
