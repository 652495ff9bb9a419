/*
 * Gives tests direct access to a plug-in's private members through static functions of one class.
 * Each call passes its plug-in through Base, which views a derived class as a YAudioPlugin and
 * keeps its constness, and then returns the member or runs the private step. The probe holds no
 * state and copies no member, so a returned reference lives only as long as the plug-in. A write
 * through it lands directly in the member, without any work a public setter might do.
 */
#pragma once
// The tests' view of YAudioPlugin's private state: what a test sets up before a block or
// reads after it, where no public operation gives it. Each takes the plug-in (or a class
// derived from it) and returns its member, writable through a non-const plug-in.
#include <utility>

#include "plugin/yaudioplugin.h"

class YAudioPluginProbe {
 public:
  // For a const plug-in P is deduced as a const type, so one template serves both cases. The auto&
  // matters: plain auto would return a copy, and a test's write would be lost.
  template <class P>
  static auto& LastNoteOnChannel(P& p) { return Base(p).lastNoteOnChannel_; }
  template <class P>
  static auto& previousBlockLength(P& p) { return Base(p).previousBlockLength_; }
  template <class P>
  static auto& modulationRunning(P& p) { return Base(p).modulationRunning_; }
  template <class P>
  static auto& multiParametersActive(P& p) { return Base(p).multiParametersActive_; }
  template <class P>
  static auto& meterMultiParameters(P& p) { return Base(p).meterMultiParameters_; }
  template <class P>
  static auto& dataUseCount(P& p) { return Base(p).dataUseCount_; }
  template <class P>
  static auto& GridSubBlocks(P& p) { return Base(p).gridSubBlocks_; }
  template <class P>
  static auto& MultiParameterOptions(P& p) { return Base(p).multiParameterOptions_; }
  template <class P>
  static auto& Arp(P& p) { return Base(p).arp_; }
  template <class P>
  static auto& editorRefresh(P& p) { return Base(p).editorRefresh_; }
  // YAudioPluginBase's.
  template <class P>
  static auto& attachments(P& p) { return Base(p).attachments_; }
  // Base members are found by inheritance through the same YAudioPlugin reference. A member of the
  // same name declared in YAudioPlugin would hide the base's one here.
  template <class P>
  static auto& programChangeEnabled(P& p) { return Base(p).programChangeEnabled_; }
  template <class P>
  static auto& undoHistory(P& p) { return Base(p).undoHistory_; }
  template <class P>
  static auto& guiStateSettings(P& p) { return Base(p).guiStateSettings_; }
  template <class P>
  static auto& secondaryName(P& p) { return Base(p).secondaryName_; }
  template <class P>
  static auto& pluginMIDIOutput(P& p) { return Base(p).pluginMIDIOutput_; }
  template <class P>
  static auto& meterDecay(P& p) { return Base(p).meterDecay_; }
  template <class P>
  static auto& meterFall(P& p) { return Base(p).meterFall_; }
  template <class P>
  static auto& midiThru(P& p) { return Base(p).midiThru_; }
  template <class P>
  static auto& controllerRampLength(P& p) { return Base(p).controllerRampLength_; }
  template <class P>
  static auto& sampleAccurateEvents(P& p) { return Base(p).sampleAccurateEvents_; }
  template <class P>
  static auto& eventTimeScale(P& p) { return Base(p).eventTimeScale_; }
  template <class P>
  static auto& eventTimeOffset(P& p) { return Base(p).eventTimeOffset_; }
  template <class P>
  static auto& lastProcessingTime(P& p) { return Base(p).lastProcessingTime_; }
  template <class P>
  static auto& processingFlags(P& p) { return Base(p).processingFlags_; }
  template <class P>
  static auto& schedule(P& p) { return Base(p).schedule_; }

  // Steps the plug-in runs itself, which the tests run one at a time.
  template <class P, class... A>
  static decltype(auto) ResolveChannelMode(P& p, A&&... args) { return Base(p).ResolveChannelMode(std::forward<A>(args)...); }
  // Forwarding keeps an lvalue argument an lvalue, so a step can write to a variable the test
  // passes in, and decltype(auto) hands back a reference or void unchanged. A braced list cannot
  // be passed, because its type cannot be deduced; build the object first.
  template <class P, class... A>
  static decltype(auto) ConvertChannelModeInput(P& p, A&&... args) { return Base(p).ConvertChannelModeInput(std::forward<A>(args)...); }
  template <class P, class... A>
  static decltype(auto) ConvertChannelModeOutput(P& p, A&&... args) { return Base(p).ConvertChannelModeOutput(std::forward<A>(args)...); }
  template <class P, class... A>
  static decltype(auto) ChannelModeKeepsBlock(P& p, A&&... args) { return Base(p).ChannelModeKeepsBlock(std::forward<A>(args)...); }
  template <class P, class... A>
  static decltype(auto) ApplyOutputCeiling(P& p, A&&... args) { return Base(p).ApplyOutputCeiling(std::forward<A>(args)...); }
  template <class P, class... A>
  static decltype(auto) ProcessOutputStageOutput(P& p, A&&... args) { return Base(p).ProcessOutputStageOutput(std::forward<A>(args)...); }
  template <class P, class... A>
  static decltype(auto) ApplyAuditionDifference(P& p, A&&... args) { return Base(p).ApplyAuditionDifference(std::forward<A>(args)...); }
  // The wrapper adds no set-up or ordering of its own, so a step sees just the state the test has
  // left in the plug-in.
  template <class P, class... A>
  static decltype(auto) SetupLimiter(P& p, A&&... args) { return Base(p).SetupLimiter(std::forward<A>(args)...); }
  template <class P, class... A>
  static decltype(auto) ResetMIDIControllersForLoad(P& p, A&&... args) { return Base(p).ResetMIDIControllersForLoad(std::forward<A>(args)...); }
  // Needs no plug-in, as the function it calls is static.
  static YString GetHelpPrelude() { return YAudioPlugin::GetHelpPrelude(); }

 private:
  // Converting to YAudioPlugin& fixes name lookup and access checks to that class, whatever a
  // derived test class declares. As it is a reference, nothing is sliced and a virtual step still
  // reaches its override.
  static YAudioPlugin& Base(YAudioPlugin& p) { return p; }
  // Without this overload a const plug-in could not be probed at all.
  static const YAudioPlugin& Base(const YAudioPlugin& p) { return p; }
};
