// Host names of parameter rows, the names signature, and the lookup of parameter names that
// earlier versions stored.
#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/yformattedparameter.h"
#include "test_host.h"
#include "win32/message_box.h"
#include "text_util.h"

namespace {

using testutil::T;

// Answers each box with IDOK at once, so one raised while a test runs cannot hold it up waiting
// for a click.
int QuietBox(const char16_t*, const char16_t*, uint32_t) { return platform::IDOK; }

// Its display name is fixed and differs from its row name "Band 1 - Saturation - Drive", so an
// assertion can tell which of the two the plugin used.
struct DisplayParameter : YValueParameter {
  bool HasDisplayName() const override { return true; }
  YString GetDisplayName(bool) const override { return T("Drive 3 dB"); }
};

// Creates one parameter for each given name, in the given order, and the display parameter after
// them. The rows are held by pointer because each is initialized with the plugin before the vector
// grows; their addresses must not move when it does.
class NamesPlugin : public testhost::GainPlugin {
 public:
  explicit NamesPlugin(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      auto p = std::make_unique<YValueParameter>();
      p->InitializeFormatted(this, T(n), YString(), YString());
      parameters.push_back(std::move(p));
    }
    display.InitializeFormatted(this, T("Band 1 - Saturation - Drive"), YString(), YString());
    OutputOptions = 0;
  }
  std::vector<std::unique_ptr<YValueParameter>> parameters;
  DisplayParameter display;
};

// The order matters: tests address rows 0, 2 and 8 by number. Several rows end in "Gain", and the
// lookup of plain "Gain" must settle on the first, "Band 1 - Gain".
const std::vector<std::string> kRows = {
    "Band 1 - Gain",
    "Output Left Gain",
    "Modulators - Mod 12 - Rate",
    "Modulators - Mod 3 - Parameter 1 Value",
    "MultiParameters - Param 3 - Parameter 1 Value",
    "EQ 2 - Gain",
    "Legato - Time",
    "MIDI controllers - 1 Enabled",
    "Dry Wet Mix",
    "Delay Left Time",
};

// The hook is replaced in the initializer list, so it is in place before the plugin is built and
// attached. The destructor body puts the former hook back before the host member is destroyed.
struct Fixture {
  Fixture() : previous(platform::SetMessageBoxHook(&QuietBox)) {
    plugin = new NamesPlugin(kRows);
    host.AttachPlugin(plugin, T("Host"));
  }
  ~Fixture() { platform::SetMessageBoxHook(previous); }
  platform::MessageBoxHook previous;
  testhost::RecordingHost host;
  NamesPlugin* plugin;
};

}  // namespace

TEST(YParameterNames, ShortAndFullHostNames) {
  Fixture f;
  YAudioPlugin& p = *f.plugin;
  // The short form moves the last " - " part to the front and puts everything before it in
  // parentheses, so "Modulators - Mod 12 - Rate" becomes "Rate (Modulators - Mod 12)". A name
  // without a separator, such as row 8, stays as it is.
  EXPECT_EQ(p.GetParameterName(0, false), T("Gain (Band 1)"));
  EXPECT_EQ(p.GetParameterName(0, true), T("Band 1 - Gain"));
  EXPECT_EQ(p.GetParameterName(8, false), T("Dry Wet Mix"));
  EXPECT_EQ(p.GetParameterName(2, false), T("Rate (Modulators - Mod 12)"));
  // An index below 0 or equal to the row count gives an empty name.
  EXPECT_EQ(p.GetParameterName(-1, true), YString());
  EXPECT_EQ(p.GetParameterName(p.GetTable().GetCount(), true), YString());
  const int32_t display = p.GetParameterIndex(T("Band 1 - Saturation - Drive"));
  ASSERT_GE(display, 0);
  EXPECT_EQ(p.GetParameterName(display, false), T("Drive 3 dB"));
  // For a child row the two forms change: the short one joins the group parts without separators
  // and ends in the display name in place of "Drive", while the full one is the display name
  // alone.
  p.GetTable()[display].isChildRow = true;
  EXPECT_EQ(p.GetParameterName(display, false), T("Band 1 Saturation Drive 3 dB"));
  EXPECT_EQ(p.GetParameterName(display, true), T("Drive 3 dB"));
}

TEST(YParameterNames, TheSignatureTellsTheHostOnlyOfChangedNames) {
  Fixture f;
  YAudioPlugin& p = *f.plugin;
  const YString first = p.ComputeParameterNamesSignature();
  EXPECT_EQ(first.GetLength(), 32);
  // With nothing renamed the signature must repeat exactly, because a difference is what makes the
  // plugin notify the host.
  EXPECT_EQ(p.ComputeParameterNamesSignature(), first);
  // With false the host is told only if the signature has changed; with true it is told
  // regardless, which brings the count to 1.
  p.UpdateHostParameterNames(false);
  EXPECT_EQ(f.host.Count("UpdateParameterNames"), 0);
  p.UpdateHostParameterNames(true);
  EXPECT_EQ(f.host.Count("UpdateParameterNames"), 1);
  // A renamed row changes the signature and reaches the host once.
  p.GetTable()[0].name = p.GetTable().Pool(T("Band 1 - Level"));
  p.UpdateHostParameterNames(false);
  // The first call has already stored the new signature, so this one finds no change and the count
  // stays at 1 + 1 = 2.
  p.UpdateHostParameterNames(false);
  EXPECT_EQ(f.host.Count("UpdateParameterNames"), 2);
  testhost::GainPlugin nested;
  // A nested module has an empty signature.
  nested.flagsA |= YAudioPluginBase::kNestedChild;
  EXPECT_EQ(nested.ComputeParameterNamesSignature(), YString());
}

TEST(YParameterNames, OlderNamesMapOntoTodaysRows) {
  struct Case {
    const char* stored;
    const char* row;
    // Set where the lookup rewrites the stored name and records the replacement.
    bool logged;
    // Set where only word similarity finds the row; the log line then carries an extra suffix.
    bool similar;
  } cases[] = {
      {"Band 1 - Gain", "Band 1 - Gain", false, false},
      {"Region selection - Time", "Legato - Time", false, false},
      {"Output Gain (Left)", "Output Left Gain", true, false},
      {"Delay Time (Left)", "Delay Left Time", true, false},
      {"LFO 12 - Rate", "Modulators - Mod 12 - Rate", true, false},
      {"LFO 3 - Value", "Modulators - Mod 3 - Parameter 1 Value", true, false},
      {"Modulators - LFO 3 - Value", "Modulators - Mod 3 - Parameter 1 Value", true, false},
      {"MultiParameter 3 - Value", "MultiParameters - Param 3 - Parameter 1 Value", true, false},
      {"Equalizer band 2 - Gain", "EQ 2 - Gain", true, false},
      {"MIDI controllers - Controller 1 Enabled", "MIDI controllers - 1 Enabled", true, false},
      {"Gain", "Band 1 - Gain", true, false},
      {"Wet Mix", "Dry Wet Mix", true, false},
      {"Mix Amount", "Dry Wet Mix", true, true},
      {"(Left) Zzz", "Output Left Gain", true, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    YAudioPlugin& p = *f.plugin;
    // Emptied so that the comparison below sees this lookup's entry alone.
    p.settings->parameterReplacementLog = YString();
    YString out;
    const int32_t row = p.FindParameterIndexByName(T(c.stored), &out);
    ASSERT_GE(row, 0) << c.stored;
    EXPECT_EQ(YString::ConstructFromAscii(p.GetTable()[row].name), T(c.row)) << c.stored;
    const YString& log = p.settings->parameterReplacementLog;
    // An empty out does not mean failure: "Region selection - Time" finds "Legato - Time" without
    // logging or filling out. Callers have to judge by the returned row.
    if (!c.logged) {
      EXPECT_TRUE(log.IsEmpty()) << c.stored;
      EXPECT_TRUE(out.IsEmpty()) << c.stored;
      continue;
    }
    EXPECT_EQ(out, T(c.row)) << c.stored;
    // For "Mix Amount" this builds "Mix Amount   >>>>   Dry Wet Mix   (similarity!)" and a
    // newline; the match is exact, spaces included.
    std::string expected = std::string(c.stored) + "   >>>>   " + c.row;
    if (c.similar) expected += "   (similarity!)";
    expected += "\n";
    EXPECT_EQ(log, T(expected)) << c.stored;
  }
  // A name that shares no word with any row resolves to none, and nothing is logged.
  Fixture f;
  f.plugin->settings->parameterReplacementLog = YString();
  YString out;
  EXPECT_EQ(f.plugin->FindParameterIndexByName(T("Zzz"), &out), -1);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(f.plugin->settings->parameterReplacementLog.IsEmpty());
}

TEST(YParameterNames, HostileNamesEndQuicklyAndAnEmptyTableGivesNoRow) {
  Fixture f;
  YAudioPlugin& p = *f.plugin;
  // Three shapes of long input: 60004 characters of nested parentheses around one word, 5042
  // repeated groups of 13 characters, and a single word of 65536 characters.
  std::string deep(30000, '(');
  deep += "Gain";
  deep += std::string(30000, ')');
  std::string many;
  while (many.size() < 65536) many += "Word (Inner) ";
  // The lookups run on a thread of their own, measured by the processor time that thread
  // has had: a loaded machine stretches the wall clock, not that. Generous: a rewrite that
  // never ends (or a quadratic one over these names) passes it, and is stopped there.
  std::vector<int32_t> rows;
  // Only this flag is read while the thread runs. The rows vector has no lock, so it must not be
  // touched before the join.
  std::atomic<bool> done{false};
  std::thread lookups([&] {
    for (const std::string& name : {deep, many, std::string(65536, 'x')}) {
      rows.push_back(p.FindParameterIndexByName(T(name)));
    }
    done = true;
  });
  clockid_t clock;
  ASSERT_EQ(pthread_getcpuclockid(lookups.native_handle(), &clock), 0);
  constexpr double kProcessorSeconds = 20;
  while (!done.load()) {
    timespec used{};
    // A failed clock reading is ignored, as the loop still ends through the done flag.
    if (clock_gettime(clock, &used) == 0 && used.tv_sec + used.tv_nsec * 1e-9 > kProcessorSeconds) {
      // The thread cannot be stopped; the process ends with the failure.
      std::fprintf(stderr, "the hostile names took over %g s of processor time\n", kProcessorSeconds);
      // Ends the process without running destructors or exit handlers while the lookup thread is
      // still working.
      std::_Exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  lookups.join();
  // Makes sure that all three lookups returned a result, since the loop below would also pass over
  // an empty vector.
  ASSERT_EQ(rows.size(), 3u);
  for (const int32_t row : rows) {
    // A row, or none for a name that shares no word with any row.
    EXPECT_GE(row, -1);
    EXPECT_LT(row, p.GetTable().GetCount());
  }
  testhost::GainPlugin empty;
  empty.OutputOptions = 0;
  EXPECT_EQ(empty.FindParameterIndexByName(T("Anything")), -1);
}
