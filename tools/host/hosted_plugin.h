#pragma once
// What the command-line host needs of a loaded plug-in, whichever interface it came through.
// Every failure the user can cause (a bad path, a library that is not a plug-in, a plug-in
// that refuses a call) is thrown as HostError with a sentence that says what went wrong.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

class EditorWindow;

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ProcessSettings {
  double sampleRate = 48000.0;
  int maxBlockSize = 512;
  bool offline = false;  // tell the plug-in it renders offline, not in real time
};

class HostedPlugin {
 public:
  virtual ~HostedPlugin() = default;

  virtual std::string Kind() const = 0;  // "VST2" or "VST3"
  virtual std::string Name() = 0;
  virtual std::string Vendor() = 0;
  // Interface-specific facts worth showing (flags, ids, versions), one "key: value" per line.
  virtual std::string Details() = 0;

  // Channels of the main input, of the side-chain input and of the output that Process uses.
  virtual int MainInputs() = 0;
  virtual int SideChainInputs() = 0;
  virtual int Outputs() = 0;

  virtual int ParameterCount() = 0;
  virtual std::string ParameterName(int index) = 0;
  virtual std::string ParameterDisplay(int index) = 0;
  virtual std::string ParameterLabel(int index) = 0;
  virtual double ParameterValue(int index) = 0;
  // A normalized value in [0, 1]; it reaches the audio at the next Process call.
  virtual void SetParameter(int index, double value) = 0;
  // A change that the next Process call delivers as automation does, on the audio thread, at
  // sample offset within its block. An interface without sample positions (VST2) takes only
  // offset 0: the caller splits the block there.
  virtual bool TakesSampleOffsets() const = 0;
  virtual void SetParameterInBlock(int index, double value, int offset) = 0;

  virtual void Start(const ProcessSettings& settings) = 0;
  // inputs holds MainInputs() + SideChainInputs() channels, outputs Outputs() channels, each
  // of frames samples (at most the maximum block size given to Start).
  virtual void Process(float* const* inputs, float* const* outputs, int frames) = 0;
  virtual void Stop() = 0;

  // ---- the editor (editor_window.h) ----
  // Opens the plug-in's editor in window, sized to what the editor reports, and from then
  // on logs the edits the plug-in reports; false when the plug-in has no editor.
  virtual bool OpenEditor(EditorWindow& window) = 0;
  // What the host does for an open editor every 25 ms (VST2's idle call).
  virtual void IdleEditor() {}
  virtual void CloseEditor() = 0;

  virtual int LatencySamples() = 0;
  virtual std::vector<uint8_t> SaveState() = 0;
  virtual void LoadState(const std::vector<uint8_t>& state) = 0;
};

// A state a plug-in refused, for the message: its length and its first bytes, with every byte
// that is not printable ASCII escaped, so a binary file never drives the terminal.
std::string DescribeState(const std::vector<uint8_t>& state);

// A .so file is loaded as a VST2 plug-in; a .vst3 bundle folder (or the library inside one)
// as a VST3 module, whose first audio effect class is created.
// The message for a library dlopen refused, with the loader's reason.
std::string LoadFailure(const std::string& path);

std::unique_ptr<HostedPlugin> LoadVst2(const std::string& path);
std::unique_ptr<HostedPlugin> LoadVst3(const std::string& path);
std::unique_ptr<HostedPlugin> LoadPlugin(const std::string& path);

// The musical transport the host plays: 120 beats per minute in 4/4 from sample 0.
struct Transport {
  static constexpr double kTempo = 120.0;
  static double QuarterNotes(int64_t samplePosition, double sampleRate) {
    return static_cast<double>(samplePosition) / sampleRate * kTempo / 60.0;
  }
};

}  // namespace host
