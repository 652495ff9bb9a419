// ombrivox-host: loads a VST2 or VST3 plug-in through its exported entry points, exactly as a
// host does, and runs audio files or a built-in test signal through it. See kUsage.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "audio_file.h"
#include "editor_window.h"
#include "hosted_plugin.h"

namespace host {
namespace {

// Parse prints this text for --help. The order of steps it promises is the order of the calls in
// Run, and the defaults and ranges it names are set in Options and Parse, so a change in one place
// needs the other. Inside the raw string a closing parenthesis directly followed by a quote would
// end the text.
constexpr const char* kUsage = R"(Usage: ombrivox-host PLUGIN [options]

Loads PLUGIN through its public entry points, as a host does, and runs audio through it.
PLUGIN is a VST2 library (Name.so) or a VST3 bundle (Name.vst3, or the .so inside it); a
library by itself that exports both interfaces is taken as VST2.

The steps run in this order: load, start at the sample rate and block size, --load-state,
every --param, --info, --list, --editor, render --input or --signal to --output (with every
--param-at), --save-state.

Options:
  --info                  print the interface, name, vendor, channels, parameter count and
                          latency (in samples)
  --list                  list the parameters: index, name, normalized value, value text and
                          label, separated by tabs
  --param NAME=VALUE      set a parameter to a normalized VALUE in [0, 1]; NAME is the
                          parameter's name (compared without regard to case) or its index;
                          may be given more than once
  --param-at NAME=VALUE@SAMPLE
                          change a parameter during the render, at frame SAMPLE of it
                          (0 is the first), as a host's automation does: VST3 gets the change
                          in the block's parameter changes at its offset; VST2, which has no
                          sample positions, gets it on the audio thread just before a block
                          that starts there (the host splits its block); may be given more
                          than once, changes at one frame go in the order given
  --input FILE            the main input (any audio file libsndfile reads)
  --sidechain FILE        the side-chain input; without it the side-chain is silent
  --signal KIND           a built-in main input instead of --input: sine[:HZ] (440 Hz unless
                          given), noise, impulse or silence
  --sidechain-signal KIND a built-in side-chain input
  --seconds S             the length of a built-in signal, and how long --editor keeps the
                          editor open (default 1)
  --channels N            the channels of a built-in signal (default: the plug-in's main
                          input channels, at least 1)
  --output FILE           the rendered audio, as a 32-bit float WAV file with the plug-in's
                          output channels
  --rate HZ               the sample rate (default: the input file's, else 48000); an input
                          file at another rate is an error (nothing is resampled)
  --block N               the block size, 1 to 65536 (default 512); the last block may be
                          shorter
  --offline               tell the plug-in that it renders offline, not in real time
  --editor                open the plug-in's editor in a window of the X display DISPLAY
                          names, run it as a host does (the host's own run loop for VST3,
                          an idle call every 25 ms for VST2) and print the window's sizes and
                          every edit the plug-in reports: "begin edit ID", "perform edit ID
                          VALUE", "end edit ID"
  --screenshot FILE       with --editor: the window's pixels as a PNG file when it closes
  --load-state FILE       load the plug-in's state chunk from FILE
  --save-state FILE       save the plug-in's state chunk into FILE
  --help                  print this text

A file with fewer channels than the plug-in's input repeats its last channel. The exit status
is 0 on success, 1 when the plug-in or a file fails and 2 for a wrong command line.
)";

// A mistake in the command line, which main turns into exit status 2 where any other HostError
// gives 1. It derives from HostError, so its handler has to stand before the one for
// std::exception.
struct UsageError : HostError {
  using HostError::HostError;
};

// The command line as given, before the plug-in is loaded. An empty string means the option was
// absent.
struct Options {
  std::string plugin;
  bool info = false;
  bool list = false;
  // Settings stay text until the plug-in is loaded, because a parameter's name can be looked up
  // only there.
  std::vector<std::string> params;
  std::vector<std::string> timedParams;
  std::string input, sidechain, signal, sidechainSignal, output;
  std::string loadState, saveState;
  bool editor = false;
  std::string screenshot;
  double seconds = 1.0;
  // Here 0 means not given, as it does for rate: Run then takes the plug-in's main input count,
  // and the input file's rate or 48000.
  int channels = 0;
  double rate = 0.0;
  int block = 512;
  bool offline = false;
};

// from_chars ignores the locale, so the decimal sign is a point everywhere. It stops at the first
// character it can't use, hence the test against end: "0.5x" is refused rather than read as 0.5.
// It also accepts "inf" and "nan", which the isfinite test turns away, so callers' range checks
// see ordinary numbers.
double ParseNumber(const std::string& text, const std::string& what) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
    throw UsageError("The " + what + " \"" + text + "\" is not a number.");
  }
  return value;
}

// Both bounds are allowed values. A number too large for int comes back as an error from
// from_chars and gets the same message as one out of range.
int ParseCount(const std::string& text, const std::string& what, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < low || value > high) {
    throw UsageError("The " + what + " must be a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", not \"" + text + "\".");
  }
  return value;
}

// Reads the arguments from left to right and then checks how they fit together. When a
// single-valued option is repeated, the last one counts, while --param and --param-at collect.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Taking the value moves i on, so the loop does not see it as an argument of its own. It is
    // taken as it stands, even when it begins with dashes.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError("The option " + arg + " needs a value.");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      // Ends the program at once, so --help works without a plug-in and without the checks after
      // the loop.
      std::exit(0);
    } else if (arg == "--info") {
      o.info = true;
    } else if (arg == "--list") {
      o.list = true;
    } else if (arg == "--param") {
      o.params.push_back(value());
    } else if (arg == "--param-at") {
      o.timedParams.push_back(value());
    } else if (arg == "--input") {
      o.input = value();
    } else if (arg == "--sidechain") {
      o.sidechain = value();
    } else if (arg == "--signal") {
      o.signal = value();
    } else if (arg == "--sidechain-signal") {
      o.sidechainSignal = value();
    } else if (arg == "--seconds") {
      o.seconds = ParseNumber(value(), "length in seconds");
      if (o.seconds <= 0.0 || o.seconds > 3600.0)
        throw UsageError("The length must be above 0 and at most 3600 seconds.");
    } else if (arg == "--channels") {
      o.channels = ParseCount(value(), "channel count", 1, 256);
    } else if (arg == "--output") {
      o.output = value();
    } else if (arg == "--rate") {
      o.rate = ParseNumber(value(), "sample rate");
      if (o.rate < 1000.0 || o.rate > 1536000.0)
        throw UsageError("The sample rate must be from 1000 to 1536000 Hz.");
    } else if (arg == "--block") {
      o.block = ParseCount(value(), "block size", 1, 65536);
    } else if (arg == "--offline") {
      o.offline = true;
    } else if (arg == "--editor") {
      o.editor = true;
    } else if (arg == "--screenshot") {
      o.screenshot = value();
    } else if (arg == "--load-state") {
      o.loadState = value();
    } else if (arg == "--save-state") {
      o.saveState = value();
    } else if (arg.rfind("--", 0) == 0) {
      // The test before this, rfind from position 0, matches only at the start of the argument, so
      // it asks for a prefix. It comes after the known options and keeps a mistyped one from being
      // taken for the plug-in's path.
      throw UsageError("Unknown option " + arg + " (see --help).");
    } else if (o.plugin.empty()) {
      o.plugin = arg;
    } else {
      throw UsageError("Only one plug-in can be given; \"" + arg + "\" is one too many.");
    }
  }
  // The combinations are checked after the loop, so the order of the options does not matter, and
  // before anything is read or loaded.
  if (o.plugin.empty()) throw UsageError("Name the plug-in to load (see --help).");
  if (!o.input.empty() && !o.signal.empty())
    throw UsageError("Give --input or --signal, not both.");
  if (!o.sidechain.empty() && !o.sidechainSignal.empty()) {
    throw UsageError("Give --sidechain or --sidechain-signal, not both.");
  }
  if (!o.screenshot.empty() && !o.editor) throw UsageError("--screenshot needs --editor.");
  // Run decides whether to render by the same test. The two must agree, since Run relies on an
  // output path being there when it renders.
  const bool render = !o.input.empty() || !o.signal.empty();
  if (render && o.output.empty()) throw UsageError("Give --output FILE for the rendered audio.");
  if (!render && !o.output.empty()) throw UsageError("--output needs --input or --signal.");
  if (!render && !o.timedParams.empty()) throw UsageError("--param-at needs --input or --signal.");
  if (!render && (!o.sidechain.empty() || !o.sidechainSignal.empty())) {
    throw UsageError("A side-chain input needs a main input (--input or --signal).");
  }
  return o;
}

// A deterministic built-in signal: the same text always gives the same samples.
Audio MakeSignal(const std::string& kind, int channels, double rate, double seconds) {
  Audio audio;
  audio.channels = channels;
  audio.sampleRate = rate;
  // At least one frame: 0.00001 s at 48000 Hz is 0.48 frames, which rounds to 0 and is raised to
  // 1. Besides giving a render something to do, this makes sure the loop below runs and meets an
  // unknown name.
  const long frames = std::max(1L, std::lround(seconds * rate));
  audio.samples.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
  std::string name = kind;
  double frequency = 440.0;
  // "sine:1000" splits into the name sine and 1000 Hz. Any other kind with a colon is refused, and
  // "sine:" fails in ParseNumber because nothing follows the colon.
  if (const std::size_t colon = kind.find(':'); colon != std::string::npos) {
    name = kind.substr(0, colon);
    frequency = ParseNumber(kind.substr(colon + 1), "signal frequency");
    // A sine at or above half the sample rate can't be represented and would fold to another
    // frequency. The default of 440 Hz needs no such test, as Run lets no rate below 1000 Hz
    // through.
    if (name != "sine" || frequency <= 0.0 || frequency >= rate / 2.0) {
      throw UsageError("Only a sine takes a frequency, above 0 and below half the sample rate.");
    }
  }
  // The fixed start makes noise repeat exactly from run to run. It also means that a main input
  // and a side-chain of noise with the same channel count get the same samples.
  uint32_t seed = 0x2545F491u;
  for (long f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      float v = 0.0f;
      if (name == "sine") {
        // The phase comes from the frame number rather than from a running sum, so rounding errors
        // don't add up over a long signal. The peak is 0.5, half of full scale.
        v = static_cast<float>(0.5 *
                               std::sin(2.0 * M_PI * frequency * static_cast<double>(f) / rate));
      } else if (name == "noise") {
        // The unsigned arithmetic wraps at 32 bits by design. The seed moves on for each channel
        // too, so the channels of one frame get successive values instead of copies.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2 to the 24th lie in [0, 1); taking off 0.5 gives noise
        // from -0.5 up to just below 0.5.
        v = static_cast<float>(static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
      } else if (name == "impulse") {
        v = f == 0 ? 1.0f : 0.0f;
      } else if (name != "silence") {
        throw UsageError("Unknown signal \"" + kind + "\" (sine[:HZ], noise, impulse or silence).");
      }
      audio.samples[static_cast<std::size_t>(f) * static_cast<std::size_t>(channels) +
                    static_cast<std::size_t>(c)] = v;
    }
  }
  return audio;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, so bytes pass through unsigned char
  // first.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A key made of digits alone is an index, so a parameter whose name is all digits is reached by
// its index. Any other key is compared with the names, ignoring case and outer blanks; when two
// parameters share a name, the lower index wins.
int FindParameter(HostedPlugin& plugin, const std::string& key) {
  const int count = plugin.ParameterCount();
  const bool digits = !key.empty() && std::all_of(key.begin(), key.end(),
                                                  [](char c) { return c >= '0' && c <= '9'; });
  // With 12 parameters the indices 0 to 11 pass. A bad index is a usage error (status 2), while an
  // unknown name below is a HostError (status 1).
  if (digits) return ParseCount(key, "parameter index", 0, std::max(0, count - 1));
  const std::string wanted = Lower(Trim(key));
  for (int i = 0; i < count; ++i) {
    if (Lower(Trim(plugin.ParameterName(i))) == wanted) return i;
  }
  throw HostError("The plug-in has no parameter named \"" + key + "\" (see --list).");
}

struct Setting {
  int index = 0;
  double value = 0.0;
};

// Turns NAME=VALUE into an index and a checked value; option is named in the message when the
// equals sign is missing.
Setting ParseSetting(HostedPlugin& plugin, const std::string& setting, const char* option) {
  // Splitting at the last equals sign lets a name contain one: "A=B=0.25" sets the parameter "A=B"
  // to 0.25.
  const std::size_t equals = setting.rfind('=');
  if (equals == std::string::npos)
    throw UsageError(std::string(option) + " wants NAME=VALUE, not \"" + setting + "\".");
  const double value = ParseNumber(Trim(setting.substr(equals + 1)), "parameter value");
  if (value < 0.0 || value > 1.0)
    throw UsageError("A parameter value must be from 0 to 1, not \"" + setting + "\".");
  return {FindParameter(plugin, setting.substr(0, equals)), value};
}

// Settings are applied in the order given, so the last one for a parameter stands. Each is parsed
// just before it is set, so an error in a later one comes after the earlier ones have been
// applied.
void SetParameters(HostedPlugin& plugin, const std::vector<std::string>& settings) {
  for (const std::string& text : settings) {
    const Setting setting = ParseSetting(plugin, text, "--param");
    plugin.SetParameter(setting.index, setting.value);
  }
}

// A parameter change at a frame counted from the start of the whole render, not of a block.
struct TimedChange {
  Setting setting;
  long frame = 0;
};

// In the order they play; changes at one frame keep the order of the command line.
std::vector<TimedChange> ParseTimedChanges(HostedPlugin& plugin, const std::vector<std::string>& texts,
                                           long frames) {
  std::vector<TimedChange> changes;
  for (const std::string& text : texts) {
    // The last at sign separates the frame, so a parameter's name may contain one; the part before
    // it goes through the same parser as --param.
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos)
      throw UsageError("--param-at wants NAME=VALUE@SAMPLE, not \"" + text + "\".");
    TimedChange change;
    change.setting = ParseSetting(plugin, text.substr(0, at), "--param-at");
    const std::string frame = Trim(text.substr(at + 1));
    long value = 0;
    auto [ptr, ec] = std::from_chars(frame.data(), frame.data() + frame.size(), value);
    if (ec != std::errc() || ptr != frame.data() + frame.size() || value < 0) {
      throw UsageError("The sample of a --param-at must be a whole number from 0, not \"" + frame + "\".");
    }
    // Frames count from 0, so in a render of 48000 frames the last one that can be named is 47999.
    if (value >= frames) {
      throw UsageError("The change \"" + text + "\" lies beyond the render's " + std::to_string(frames) +
                       " samples.");
    }
    change.frame = value;
    changes.push_back(change);
  }
  // Render walks the list once with an index that only moves forward, so it must be ascending. The
  // stable sort keeps two changes at one frame in their given order, which decides the value that
  // remains.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TimedChange& a, const TimedChange& b) { return a.frame < b.frame; });
  return changes;
}

// Six decimals, with a decimal point whatever the locale: 0.5 becomes "0.500000". A value too long
// for the buffer gives "?".
std::string Number(double value) {
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(buffer, end) : "?";
}

// The shortest text that reads back as the same double: 44100.0 becomes "44100". Two rates that
// differ in the last digits therefore also look different in the message that compares them.
std::string Shortest(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "?";
}

// Run calls this after the start, the state and the parameters, so the values shown are those of
// the plug-in as set up, such as its latency at the chosen rate.
void PrintInfo(HostedPlugin& plugin) {
  std::printf("interface: %s\nname: %s\nvendor: %s\n", plugin.Kind().c_str(), plugin.Name().c_str(),
              plugin.Vendor().c_str());
  std::printf("main inputs: %d\nside-chain inputs: %d\noutputs: %d\nparameters: %d\nlatency: %d\n",
              plugin.MainInputs(), plugin.SideChainInputs(), plugin.Outputs(),
              plugin.ParameterCount(), plugin.LatencySamples());
  // The plug-in's text goes out as plain data, since a percent sign in it would be taken as a
  // conversion by printf.
  std::fputs(plugin.Details().c_str(), stdout);
}

// The first column is the index that --param and --param-at accept in place of the name.
void PrintParameters(HostedPlugin& plugin) {
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    std::printf("%d\t%s\t%s\t%s\t%s\n", i, plugin.ParameterName(i).c_str(),
                Number(plugin.ParameterValue(i)).c_str(), plugin.ParameterDisplay(i).c_str(),
                plugin.ParameterLabel(i).c_str());
  }
}

// Copies frames [start, start + n) of the source into the plug-in's channel buffers; a source
// with fewer channels repeats its last one, a missing or shorter source gives silence.
void Fill(const Audio* source, long start, int n, std::vector<std::vector<float>>& channels,
          int first, int count) {
  for (int c = 0; c < count; ++c) {
    // first shifts the channels into the shared buffer list: with two main inputs, side-chain
    // channel 0 goes to buffer 2.
    std::vector<float>& buffer = channels[static_cast<std::size_t>(first + c)];
    for (int i = 0; i < n; ++i) {
      const long frame = start + i;
      // The frame is tested per sample, so a side-chain that ends inside a block is followed by
      // silence from that very frame. For the channel, a stereo source feeding four inputs
      // supplies its channels 0, 1, 1 and 1.
      buffer[static_cast<std::size_t>(i)] =
          source != nullptr && source->channels > 0 && frame < source->frames()
              ? source->at(frame, std::min(c, source->channels - 1))
              : 0.0f;
    }
  }
}

// Feeds the main input through the plug-in block by block and writes the collected output. The
// main input sets the length: a longer side-chain is cut off, and the output has exactly as many
// frames, with the reported latency left in. It needs a started plug-in whose maximum block size
// is at least block, and changes sorted by frame.
void Render(HostedPlugin& plugin, const Audio& main, const Audio* side, int block,
            const std::vector<TimedChange>& changes, const std::string& output) {
  const int mainChannels = plugin.MainInputs();
  const int sideChannels = plugin.SideChainInputs();
  const int outputs = plugin.Outputs();
  // One list holds the main channels first and the side-chain channels after them, the order
  // Process expects.
  std::vector<std::vector<float>> in(static_cast<std::size_t>(mainChannels + sideChannels),
                                     std::vector<float>(static_cast<std::size_t>(block)));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outputs),
                                      std::vector<float>(static_cast<std::size_t>(block)));
  std::vector<float*> inPointers, outPointers;
  for (auto& b : in) inPointers.push_back(b.data());
  for (auto& b : out) outPointers.push_back(b.data());
  Audio result;
  result.channels = outputs;
  result.sampleRate = main.sampleRate;
  result.samples.resize(static_cast<std::size_t>(main.frames()) *
                        static_cast<std::size_t>(outputs));
  // The first change not yet delivered; it lives outside the loop so that it carries over from
  // block to block.
  std::size_t next = 0;
  for (long start = 0; start < main.frames(); start += block) {
    // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488.
    const int n = static_cast<int>(std::min<long>(block, main.frames() - start));
    Fill(&main, start, n, in, 0, mainChannels);
    Fill(side, start, n, in, mainChannels, sideChannels);
    // An output the plug-in leaves unwritten then gives silence rather than the samples of the
    // previous block.
    for (auto& b : out) std::fill(b.begin(), b.end(), 0.0f);
    // The block goes in one call, or, for an interface without sample positions, in pieces
    // that start at its changes.
    int done = 0;
    while (done < n) {
      int end = n;
      for (; next < changes.size() && changes[next].frame < start + n; ++next) {
        const int offset = static_cast<int>(changes[next].frame - start);
        // Without sample offsets, a change ahead of done ends the piece there and stays in the
        // list. For a block of 512 with a change at frame 100, the first pass processes 100
        // frames; on the second, offset equals done, so the change is delivered and the other 412
        // frames follow. Because a cut needs offset above done, no piece is empty and the loop
        // moves on.
        if (!plugin.TakesSampleOffsets() && offset > done) {
          end = offset;
          break;
        }
        // An interface with offsets gets all of the block's changes here before its single Process
        // call. Otherwise the change sits at the start of the coming piece, so its offset is 0.
        plugin.SetParameterInBlock(changes[next].setting.index, changes[next].setting.value,
                                   plugin.TakesSampleOffsets() ? offset : 0);
      }
      // The pointers are set anew for each piece, moved on by the frames already done, so the
      // pieces fill one block without gaps.
      for (std::size_t c = 0; c < in.size(); ++c) inPointers[c] = in[c].data() + done;
      for (std::size_t c = 0; c < out.size(); ++c) outPointers[c] = out[c].data() + done;
      plugin.Process(inPointers.data(), outPointers.data(), end - done);
      done = end;
    }
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < outputs; ++c) {
        // Turns the separate channel buffers into interleaved frames: with two outputs, frame 3
        // lands at samples 6 and 7.
        result.samples[static_cast<std::size_t>(start + i) * static_cast<std::size_t>(outputs) +
                       static_cast<std::size_t>(c)] =
            out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
      }
    }
  }
  WriteAudio(output, result);
}

// The editor in a window of its own for seconds, then its picture, then closed.
void RunEditor(HostedPlugin& plugin, double seconds, const std::string& screenshot) {
  // The window is made before the editor opens and is destroyed when this function returns, after
  // CloseEditor, so the editor does not lose its parent while open.
  EditorWindow window(plugin.Name());
  if (!plugin.OpenEditor(window)) throw HostError("The plug-in has no editor.");
  constexpr int kIdleMilliseconds = 25;
  window.Run(seconds, kIdleMilliseconds, [&plugin] { plugin.IdleEditor(); });
  // The picture is taken while the editor is still open, since its pixels are part of the window.
  if (!screenshot.empty()) window.Screenshot(screenshot);
  plugin.CloseEditor();
}

// Carries out the steps in the order the usage text gives. Files are read before the plug-in is
// loaded, because the input's rate may decide the rate it starts with, and an unreadable file then
// fails early.
int Run(const Options& o) {
  Audio main, side;
  const bool render = !o.input.empty() || !o.signal.empty();
  if (!o.input.empty()) main = ReadAudio(o.input);
  if (!o.sidechain.empty()) side = ReadAudio(o.sidechain);
  // An explicit --rate comes first, then the main input file's rate, then 48000. A side-chain file
  // does not set the rate; it only has to match.
  double rate = o.rate > 0.0 ? o.rate : (!o.input.empty() ? main.sampleRate : 48000.0);
  for (const auto* file : {&main, &side}) {
    // An input that was not given still has 0 channels and is passed over. A 48000 Hz side-chain
    // beside a 44100 Hz main input ends here.
    if (file->channels > 0 && file->sampleRate != rate) {
      throw HostError("An input file has a sample rate of " + Shortest(file->sampleRate) +
                      " Hz, not the " + Shortest(rate) + " Hz asked for; nothing is resampled.");
    }
  }
  // Parse has already checked --rate; this catches a rate that came from the input file.
  if (rate < 1000.0 || rate > 1536000.0)
    throw HostError("The input's sample rate is outside 1000 to 1536000 Hz.");

  auto plugin = LoadPlugin(o.plugin);
  ProcessSettings settings;
  settings.sampleRate = rate;
  settings.maxBlockSize = o.block;
  settings.offline = o.offline;
  plugin->Start(settings);
  if (!o.loadState.empty()) plugin->LoadState(ReadBytes(o.loadState));
  // The parameters follow the state, so that --param overrides what the state file holds.
  SetParameters(*plugin, o.params);
  if (o.info) PrintInfo(*plugin);
  if (o.list) PrintParameters(*plugin);
  // The editor works on the same plug-in instance as the render and the saved state below, so
  // changes made in it can carry over into both.
  if (o.editor) RunEditor(*plugin, o.seconds, o.screenshot);
  if (render) {
    // The built-in signals are made only now because their default channel count comes from the
    // loaded plug-in. One without a main input still gets a single channel, as the main input sets
    // the render's length.
    const int channels = o.channels > 0 ? o.channels : std::max(1, plugin->MainInputs());
    if (!o.signal.empty()) main = MakeSignal(o.signal, channels, rate, o.seconds);
    if (!o.sidechainSignal.empty()) {
      side = MakeSignal(o.sidechainSignal, std::max(1, plugin->SideChainInputs()), rate, o.seconds);
    }
    // Only a warning: with no side-chain inputs, Render asks for no side-chain channels and the
    // signal goes unused.
    if (side.channels > 0 && plugin->SideChainInputs() == 0) {
      std::fprintf(stderr,
                   "warning: the plug-in has no side-chain input; the side-chain is ignored\n");
    }
    // Fewer channels are spread (the last one repeats); more would be dropped without a word.
    const struct {
      const Audio& audio;
      int taken;
      const char* what;
    } feeds[] = {{main, plugin->MainInputs(), "main input"}, {side, plugin->SideChainInputs(), "side-chain"}};
    for (const auto& feed : feeds) {
      // A six-channel file for a stereo input is refused here. A plug-in that takes no channels of
      // a kind is left out: a main input then serves for its length alone.
      if (feed.taken > 0 && feed.audio.channels > feed.taken) {
        throw HostError("The " + std::string(feed.what) + " has " + std::to_string(feed.audio.channels) +
                        " channels, but the plug-in takes " + std::to_string(feed.taken) +
                        "; nothing is mixed down.");
      }
    }
    // The changes are parsed this late because they are checked against the render's length, known
    // only once the main input exists.
    const std::vector<TimedChange> changes = ParseTimedChanges(*plugin, o.timedParams, main.frames());
    Render(*plugin, main, side.channels > 0 ? &side : nullptr, o.block, changes, o.output);
  }
  // Saved after the editor and the render but before Stop, so the chunk reflects the parameter
  // changes made along the way.
  if (!o.saveState.empty()) WriteBytes(o.saveState, plugin->SaveState());
  plugin->Stop();
  return 0;
}

}  // namespace
}  // namespace host

// Turns failures into the exit statuses the usage text promises, with the message on stderr so
// that stdout keeps to the requested output.
int main(int argc, char** argv) {
  try {
    return host::Run(host::Parse(argc, argv));
  } catch (const host::UsageError& e) {
    std::fprintf(stderr, "ombrivox-host: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ombrivox-host: %s\n", e.what());
    return 1;
  } catch (...) {
    // Code in the plug-in may throw something not derived from std::exception; without this
    // handler that would terminate the program instead of giving status 1.
    std::fprintf(stderr, "ombrivox-host: the plug-in failed with an unknown exception\n");
    return 1;
  }
}
