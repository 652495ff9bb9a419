/*
 * Carries the band parameters of an EQ graph into a plug-in's table and reports their values
 * later. Registration and reporting walk the same fixed order through GetParameter, whose null for
 * a missing set both simply skip.
 */
#include "plugin/yeqparameterregistrar.h"

#include "dsp/eq/yeqgraph.h"
#include "plugin/yaudiopluginbase.h"
#include "plugin/yeqbandparameterset.h"

void YEqParameterRegistrar::RegisterParameters(YAudioPluginBase* plugin) {
  // The flag is set even for a null plug-in; ReportBand then returns at once.
  Owner.ParametersRegistered = true;
  Plugin = plugin;
  if (plugin == nullptr) return;
  for (int32_t i = 0; i < Owner.BandCount; ++i) {
    YString band("EQ ");
    band.Append(YString::FromInteger(i + 1));
    const YString group = JoinWithDash(Owner.Parameters.Prefix, band);
    for (int32_t k = 0; k < kRegistered; ++k) {
      if (YParameter* p = GetParameter(i, k)) plugin->AddParameter(p, group);
    }
  }
}

YParameter* YEqParameterRegistrar::GetParameter(int32_t index, int32_t k) const {
  const YEqBandParameterList& list = Owner.Parameters;
  if (index < 0 || index >= list.BandSets.GetCount() || k < 0 || k >= kRegistered) return nullptr;
  // The plug-in core builds every set the list holds.
  auto* set = dynamic_cast<YEqBandParameterSet*>(list.BandSets[index]);
  if (set == nullptr) return nullptr;
  // The order here gives k its meaning, and kRegistered must match its length.
  YParameter* const parameters[kRegistered] = {&set->enable, &set->frequency, &set->gain, &set->q,
                                                &set->type, &set->harmonics, &set->semitones};
  return parameters[k];
}

void YEqParameterRegistrar::ReportBand(int32_t index) {
  if (Plugin == nullptr) return;
  for (int32_t k = 0; k < kRegistered; ++k) {
    YParameter* p = GetParameter(index, k);
    if (p == nullptr) continue;
    // A negative row, for a parameter without one, sends nothing.
    const int32_t row = Plugin->GetParameterRowIndex(p);
    if (row >= 0) Plugin->ParameterChanged(row, p->GetNormalized());
  }
}
