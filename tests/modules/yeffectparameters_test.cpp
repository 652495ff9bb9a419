// The parameter classes of the effect modules: their texts, parse rules and travels, and
// the file parameter over a folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "io/yfile.h"
#include "modules/yeffectparameters.h"
#include "modules/ymodulefactory.h"
#include <filesystem>

#include "io/yxmlitem.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;

// A fresh folder under the temporary folder, removed with everything in it.
struct Folder {
  Folder() {
    path = testutil::TempDirectory() + "/ombrivox_fileparam_" + std::to_string(::getpid());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

}  // namespace

TEST(YEffectParameters, WholePercentsRoundHalvesToEven) {
  YIntPercentParameter p;
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0.125, "12%"}, {0.375, "38%"}, {1.0, "100%"}, {0.0, "0%"}, {0.005, "0%"}, {0.015, "2%"}};
  for (const Case& c : cases) {
    p.value.Set(c.v);
    EXPECT_EQ(S(p.GetValueText()), c.text) << c.v;
    EXPECT_EQ(S(p.FormatValue(c.v)), c.text) << c.v;
  }
}

TEST(YEffectParameters, DryWetShowsTheMixerWeights) {
  YDryWetParameter p;
  p.value.min = -2;
  p.value.max = 2;
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1, "100% wet, 100% dry"},  {-1.5, "-100% wet, 50% dry"}, {1.5, "100% wet, 50% dry"},
               {0, "0% wet, 100% dry"},    {2, "100% wet, 0% dry"},     {-1, "-100% wet, 100% dry"},
               {-2, "-100% wet, 0% dry"},  {0.125, "12% wet, 100% dry"}};
  for (const Case& c : cases) {
    p.value.Set(c.v);
    EXPECT_EQ(S(p.GetValueText()), c.text) << c.v;
    EXPECT_EQ(S(p.FormatValue(p.value.ToNormalized(c.v))), c.text) << c.v;
  }
  YDryWetValue clamped(nullptr, 5, -2, 2);
  EXPECT_EQ(clamped.Get(), 2);
  EXPECT_EQ(clamped.def, 5);
  EXPECT_EQ(clamped.changed, 1);
  EXPECT_DOUBLE_EQ(clamped.inc, 0.001);
  EXPECT_DOUBLE_EQ(clamped.maxinc, 0.01);
}

TEST(YEffectParameters, PercentParseAndSignedPercentTexts) {
  YIntPercentParameter a;
  YSignedPercentParameter b;
  b.value.min = -1;
  b.value.max = 1;
  EXPECT_DOUBLE_EQ(a.ParseValue(YString("75")), 0.75);
  EXPECT_DOUBLE_EQ(a.ParseValue(YString("7,5")), 0.075);
  EXPECT_DOUBLE_EQ(a.ParseValue(YString("250")), 1.0);
  EXPECT_DOUBLE_EQ(b.value.FromNormalized(b.ParseValue(YString("75"))), 0.75);
  b.value.Set(0.005);
  EXPECT_EQ(S(b.GetValueText()), "+0.50%");
  b.value.Set(-0.25);
  EXPECT_EQ(S(b.GetValueText()), "-25.0%");
}

TEST(YEffectParameters, LogFrequencyTargetsOnTheLogScale) {
  YLogFrequencyParameter p;
  p.SetRange(20, 20000, 440);
  p.SetTargetNormalized(0.5);
  EXPECT_NEAR(p.GetProcessing(), 632.455532, 1e-5);
  EXPECT_NEAR(p.GetNormalizedTarget(), 0.5, 1e-12);
  p.SetProcessing(5);
  EXPECT_EQ(p.GetNormalizedTarget(), 0);
  EXPECT_NEAR(p.GetDefaultNormalized(), std::log(22.0) / std::log(1000.0), 1e-12);
  EXPECT_NEAR(p.value.FromNormalized(p.ParseValue(YString("2 kHz"))), 2000, 1e-9);
  EXPECT_EQ(S(p.FormatValue(1)), S(FormatFrequency(20000)));
}

TEST(YEffectParameters, SquareLawAndQuarticTravels) {
  YSquareLawGainValue g(nullptr, 1, 0, 2);
  EXPECT_DOUBLE_EQ(g.ToNormalized(0.5), 0.5);
  EXPECT_DOUBLE_EQ(g.FromNormalized(0.5), 0.5);
  EXPECT_DOUBLE_EQ(g.ToNormalized(1), std::sqrt(0.5));
  g.Set(0);
  EXPECT_TRUE(g.Step(4));
  EXPECT_NEAR(g.GetNormalized(), 4 * 2.5e-4, 1e-12);
  EXPECT_EQ(S(g.GetFormattedText()), S(FormatDecibels(g.Get() * g.Get())));
  YQuarticValue q(nullptr, 0.7071067811865476, 0.05, 100);
  EXPECT_NEAR(q.GetNormalized(), 0.2847, 5e-5);
  EXPECT_NEAR(q.FromNormalized(q.GetNormalized()), 0.7071067811865476, 1e-12);
  YWidthValue w(nullptr, -1, -1, 2);
  EXPECT_EQ(S(w.GetFormattedText()), "Mono");
  w.Set(0.5);
  EXPECT_EQ(S(w.GetFormattedText()), "50.0%");
}

TEST(YEffectParameters, FileParameterWalksTheFilesOfItsFolder) {
  Folder dir;
  YFileParameter p;
  p.InitializeFile(nullptr, YString("File"), YString("File"), YString(), YString("Plate/Medium 01.flac"), 2,
                   nullptr);
  p.baseFolder = testutil::U(dir.path);
  const std::string folder = dir.path + "/Plate";
  std::filesystem::create_directories(folder);
  // No files: every position shows "Undefined" and setting one keeps the path.
  for (double x : {0.0, 0.5, 0.75, 1.0}) {
    EXPECT_EQ(S(p.FormatValue(x)), "Undefined") << x;
    EXPECT_FALSE(p.SetNormalized(x)) << x;
    EXPECT_EQ(S(p.path), "Plate/Medium 01.flac");
  }
  std::ofstream(folder + "/Only.wav") << "x";
  // A new file is seen once the list is read again, which a changed path makes happen.
  p.path = YString("Plate/Only.wav");
  for (double x : {0.0, 0.5, 1.0}) {
    EXPECT_EQ(S(p.FormatValue(x)), "Only") << x;
    p.SetNormalized(x);
    EXPECT_EQ(S(p.path), "Plate/Only.wav");
  }
  std::ofstream(folder + "/Big.wav") << "x";
  std::ofstream(folder + "/Small.flac") << "x";
  p.path = YString("Plate/Big.wav");
  EXPECT_EQ(p.GetListCount(), 3);
  EXPECT_EQ(p.GetNormalized(), 0);
  EXPECT_TRUE(p.SetNormalized(1));
  EXPECT_EQ(S(p.path), "Plate/Small.flac");
  EXPECT_EQ(S(p.GetValueText()), "Small");
  EXPECT_DOUBLE_EQ(p.GetNormalized(), 1);
  EXPECT_EQ(S(p.GetAbsolutePath()), folder + "/Small.flac");
}

TEST(YEffectParameters, FileParameterIsThePathItsControlsEdit) {
  YFileParameter p;
  p.InitializeFile(nullptr, YString("File"), YString("File"), YString(), YString("Plate/Medium 01.flac"), 1,
                   nullptr);
  p.baseFolder = YString("/library");
  YPathParameter& model = p;
  EXPECT_EQ(S(model.GetBaseFolder()), "/library");
  int notices = 0;
  struct Counter : YEventReceiver {
    void On(YEventArgs*) { ++*count; }
    int* count;
  } counter;
  counter.count = &notices;
  p.ChangedNow.AddHandler(&counter, &Counter::On);
  int edits = 0;
  Counter edited;
  edited.count = &edits;
  p.ValueChanged.AddHandler(&edited, &Counter::On);
  model.SetPathText(YString("Room/Small.wav"));
  model.SetCustomPath(true);
  model.OnPathEdited();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(S(p.path), "Room/Small.wav");
  EXPECT_TRUE(p.customPath);
  // Only the panel or the field: the caption edit is not one of the kinds it is made with.
  p.InitializeFile(nullptr, YString("File"), YString("File"), YString(), YString(), 1 | YPathParameter::kCaptionEdit,
                   nullptr);
  EXPECT_EQ(p.kind, YPathParameter::kPathField);
}

TEST(YEffectParameters, FileParameterStoresPathAndCustomFlag) {
  YFileParameter a;
  a.InitializeFile(nullptr, YString("File"), YString("File"), YString(), YString("Plate/Medium 01.flac"), 2,
                   nullptr);
  a.path = YString("/elsewhere/x.wav");
  a.customPath = true;
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  a.Store(save, false);
  YFileParameter b;
  b.InitializeFile(nullptr, YString("File"), YString("File"), YString(), YString("Plate/Medium 01.flac"), 2,
                   nullptr);
  YArchive load{YArchive::HashKeys, &item};
  b.Store(load, false);
  EXPECT_EQ(S(b.path), "/elsewhere/x.wav");
  EXPECT_TRUE(b.customPath);
  EXPECT_EQ(S(b.GetAbsolutePath()), "/elsewhere/x.wav");
  YXmlItem plain;
  a.customPath = false;
  YArchive save2{YArchive::Storing, &plain};
  a.Store(save2, false);
  YArchive load2{YArchive::HashKeys, &plain};
  b.Store(load2, false);
  EXPECT_FALSE(b.customPath);
  // A state without the file leaves no file, not the default one.
  YXmlItem empty;
  YArchive load3{YArchive::HashKeys, &empty};
  b.Store(load3, false);
  EXPECT_TRUE(b.path.IsEmpty());
}

static int32_t frequencyPanels = 0;

// The module factory names a parameter from its 8-bit texts straight into the process's pool;
// it must keep what naming it from 16-bit copies of the same texts keeps: the same texts, the
// same stored flag, and a long name as the very copy of the pool that every instance shares,
// never the caller's bytes (the modules build many of their keys in temporaries).
TEST(YEffectParameters, FactoryNamesAreTheTextsGivenOneCopyInThePool) {
  const std::string longHelp = std::string("<name>Output gain</name> raises or lowers the ") +
                               "module's output after every other stage, in decibels.";
  const std::string pastPoolBlock(8192, 'x');
  const struct {
    const char* name;
    const char* shortName;
    const char* help;
  } cases[] = {
      {"Gain", "gain", "Output gain"},
      {"Frequency (Hz)", "Frequency1", longHelp.c_str()},  // a name with its unit, a help on the heap
      {"Attack (ms)", "A", ""},                             // short and empty texts stay in the record
      {"Mix", "Mix", "Mix"},                                // fits the parameter's own room
      {"Dual", "Dual", "Dual"},                             // one unit past it
      {"Dry/Wet", "~", "Never stored"},                     // the short name of an unstored parameter
      {"H\xF6he \xB0", "H\xF6he", "Tiefe in \xB5s"},        // 8-bit units above ASCII
      {pastPoolBlock.c_str(), "Long", ""},                  // too long for the pool: a copy of its own
  };
  for (const auto& c : cases) {
    // The short name from a temporary, gone before the names are read.
    YValueParameter made;
    {
      const std::string key = c.shortName;
      InitializeNumber(made, nullptr, c.name, key.c_str(), c.help, 0, 10, 5);
    }
    YValueParameter fromUnits;
    fromUnits.InitializeFormatted(nullptr, YString::ConstructFromAscii(c.name),
                                  YString::ConstructFromAscii(c.shortName),
                                  YString::ConstructFromAscii(c.help));
    const std::string label = std::string(c.name).substr(0, 20) + " / " + c.shortName;
    EXPECT_TRUE(made.GetName(false) == YString::ConstructFromAscii(c.name)) << label;
    EXPECT_TRUE(made.GetHelpText() == YString::ConstructFromAscii(c.help)) << label;
    const std::pair<const YShortString*, const YShortString*> texts[] = {
        {&made.name, &fromUnits.name},
        {&made.shortName, &fromUnits.shortName},
        {&made.helpText, &fromUnits.helpText}};
    for (const auto& [text, expected] : texts) {
      EXPECT_TRUE(YString(*text) == YString(*expected)) << label;
      ASSERT_EQ(text->IsNarrow(), expected->IsNarrow()) << label;
      if (text->IsNarrow()) EXPECT_EQ(text->GetNarrow(), expected->GetNarrow()) << label;
    }
    EXPECT_EQ(made.HasOption(made.optionsB, YValueEvent::kStorable),
              fromUnits.HasOption(fromUnits.optionsB, YValueEvent::kStorable))
        << label;
  }
}

TEST(YLog10FrequencyValue, OffersTheNoteToFrequencyPanelForAudibleDecades) {
  YEntryPanelMakers& makers = GetEntryPanelMakers();
  const YEntryPanelMakers saved = makers;
  makers.noteToFrequency = [](YEditDialogWindow*) { ++frequencyPanels; };
  struct Case {
    double minimum, maximum;
    int32_t panels;
  };
  for (const Case c : {Case{1.30103, 4.30103, 1}, Case{0, 1.2, 0}, Case{4.4, 5, 0}}) {
    frequencyPanels = 0;
    YLog10FrequencyValue value(nullptr, c.minimum, c.minimum, c.maximum);
    value.AddEntryPanels(nullptr);
    EXPECT_EQ(frequencyPanels, c.panels) << c.minimum << ".." << c.maximum;
  }
  makers = saved;
}
