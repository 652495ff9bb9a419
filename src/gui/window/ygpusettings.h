#pragma once
// The process-wide GPU settings and their file "GPU.xml" in the brand's per-user data
// folder, shared by every product of the brand on the computer: OpenGL, the GUI timer's
// frame rate, DPI scaling, keyboard handling inside hosts, sleep on silence, tablet mode
// and a few sample-loading limits. The window manager reads the file once when it is made;
// the settings menu changes values and writes it back.
#include <atomic>
#include <cstdint>

#include "core/ystring.h"

class YXmlItem;

struct YGpuSettings {
  // 0 software drawing, 1 OpenGL, 2 OpenGL without the off-screen frame buffer; switched
  // to 0 for the rest of the process when an OpenGL set-up fails.
  std::atomic<int32_t> Enable{2};
  bool HDPI = true;
  // Ticks per second of the GUI timer, always within kMinFps to kMaxFps.
  int32_t FPS = 40;
  bool EnablePluginKeyboardInput = false;
  bool ForwardPluginKeyboardInput = true;
  bool PluginSleepOnSilence = true;
  bool CheckForUpdates = true;
  bool SaturationAntialiasing = true;
  int32_t SamplePreloadingLength = 1;
  int32_t SampleMaxMemory = 10000;
  bool SampleMinimizeSize = true;
  // "DisableYBX" is the XML writers' own switch (io/yxmlbinary.h).
  int32_t ParallelLoadingThreads = 4;
  YString SampleRoot;
  bool TabletMode = false;
};

namespace ygpu {

inline constexpr int32_t kMinFps = 1;
inline constexpr int32_t kMaxFps = 1000;
inline constexpr int32_t kDefaultFps = 40;

// The process's settings.
YGpuSettings& Settings();
// Puts every setting back to its value before any file was read (tests).
void ResetSettings();

// "Samples" in the program-files folder, whether it exists or not.
YString DefaultSampleRoot();

// A frame rate the timer can use: a file's 0 or below would divide by zero, and more than
// a tick per millisecond is none.
int32_t ClampFps(int32_t fps);
// The GUI timer's period in milliseconds: 1000 / FPS, integer division.
int32_t TimerPeriod();

// Moves every setting between the variables and item: store writes the attributes that
// differ from their if-absent values and removes the others, load reads each attribute or
// takes its if-absent value. Other attributes of item stay.
void StoreGpuSettings(YXmlItem& item, bool store);

// The path of "GPU.xml"; throws when the user data folder is unknown.
YString GpuSettingsPath();
// Reads "GPU.xml"; a missing or unreadable file leaves every setting as it is.
void ReadGpuSettings();
// Writes the settings into "GPU.xml", keeping what else the file held; a write failure
// throws.
void SaveGpuSettingsFile();

}  // namespace ygpu
