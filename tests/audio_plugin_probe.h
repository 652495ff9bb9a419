#pragma once
// The tests' view of YAudioPlugin's private state: what a test sets up before a block or
// reads after it, where no public operation gives it. Each takes the plug-in (or a class
// derived from it) and returns its member, writable through a non-const plug-in.
#include "plugin/yaudioplugin.h"

class YAudioPluginProbe {
 public:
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
  // YAudioPluginBase's.
  template <class P>
  static auto& attachments(P& p) { return Base(p).attachments_; }
  template <class P>
  static auto& programChangeEnabled(P& p) { return Base(p).programChangeEnabled_; }
  template <class P>
  static auto& undoHistory(P& p) { return Base(p).undoHistory_; }

 private:
  static YAudioPlugin& Base(YAudioPlugin& p) { return p; }
  static const YAudioPlugin& Base(const YAudioPlugin& p) { return p; }
};
