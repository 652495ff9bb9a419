#pragma once
// The plug-in core's process-wide state, written once when the library loads and only read
// afterwards, and the sort order of preset paths.
#include <cstdint>

#include "core/ystring.h"

// The record every plug-in's GUI state points to. Most fields are read by the modules and
// the modulation code, which give them their meaning.
struct YGuiState {
  int32_t first = 0;
  int32_t second = 1;
  int32_t third = 0;
  void* pointers[2] = {nullptr, nullptr};
  // Read by the modulation's drift test.
  bool analogDriftEnabled = false;
  double doubles[2] = {0.5, 0};
  int32_t count = 2;
  uint16_t shortValue = 1;
  uint64_t firstWide = 1;
  double scale = 1.0;
  uint64_t secondWide = 0;
  // Read by the plug-in's processing.
  int32_t size = 16;
  // MIDI note number to frequency in Hz; note 69 is 440 Hz.
  double noteFrequencies[128] = {};
  bool flag = false;
};

// The one record of the process.
YGuiState& GetGuiState();

// Entries at the top level (no '/') before entries inside folders; otherwise the natural
// order (letters without regard to case and accents, digit runs by value).
int32_t ComparePresetPaths(const YString& a, const YString& b);
