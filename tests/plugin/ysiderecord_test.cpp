#include "plugin/ysiderecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "../realtime_watch.h"
#include "core/yrealtime.h"
#include "gui/controlbase/ycontrol.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameter.h"
#include "plugin/yvalue.h"

namespace {

struct Counted {
  Counted() { made.fetch_add(1); }
  ~Counted() { made.fetch_sub(1); }
  int32_t field = 0;
  static std::atomic<int32_t> made;
};
std::atomic<int32_t> Counted::made{0};

// A parameter and a value that tell whether their fields aside were made.
class SideParameter : public YValueParameter {
 public:
  bool KeepsExtras() const { return GetExtras() != nullptr; }
};

// What a parameter's fields point at.
struct ShownControl : YControl {};

struct Around {
  YValueParameter ring;
  ShownControl control;
};

class SideValue : public YDoubleValue {
 public:
  bool KeepsExtras() const { return GetExtras() != nullptr; }
};

// Every field aside given its default.
void SetDefaults(SideParameter& p) {
  p.SetAlternateName(YString());
  p.SetControl(nullptr);
  p.SetLinked(nullptr);
  p.SetMaximum(1.7e308);
  p.SetModulation(nullptr);
  p.value.SetId(YShortString("value"));
  p.value.SetFormat(YShortString());
  p.value.SetOrigin(0.0);
}

}  // namespace

// Threads that set a first field of one object at once (the editor attaching a control while
// a load sets a modulation) share the one record that was published first; the others are
// freed, and the record goes with its object.
TEST(YSideRecord, ThreadsMakingItAtOnceShareOneRecord) {
  {
    YSideRecord<Counted> record;
    EXPECT_EQ(record.Get(), nullptr);
    constexpr int32_t kThreads = 6;
    std::atomic<int32_t> ready{0};
    std::vector<Counted*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        Counted& kept = record.Make();
        seen[t] = &kept;
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (Counted* kept : seen) EXPECT_EQ(kept, record.Get());
    EXPECT_EQ(Counted::made.load(), 1);
    EXPECT_EQ(&record.Make(), record.Get()) << "made once";
  }
  EXPECT_EQ(Counted::made.load(), 0);
}

// What a parameter and its value keep aside reads alike whether the record was made or not:
// an object that never set a field reads its default, a setter that sets the default makes
// nothing, and one that sets another value and then the default again reads as the first.
TEST(YSideRecord, ParametersAndValuesReadAlikeWithAndWithoutTheirRecord) {
  YValueParameter other;
  YValueParameter fresh;
  fresh.value.max = 4;
  fresh.value.Set(2.5);
  const struct {
    const char* name;
    void (*set)(SideParameter& p, YValueParameter& other);
    bool makes;
  } cases[] = {
      {"nothing", [](SideParameter&, YValueParameter&) {}, false},
      {"defaults", [](SideParameter& p, YValueParameter&) { SetDefaults(p); }, false},
      {"set and set back",
       [](SideParameter& p, YValueParameter& o) {
         p.SetAlternateName(YString("Wet"));
         p.SetLinked(&o);
         p.SetMaximum(2.0);
         p.SetModulation(std::make_unique<YParameterModulation>(&p));
         p.value.SetId(YShortString("amount"));
         p.value.SetFormat(YShortString("{0.1} x"));
         p.value.SetOrigin(0.5);
         SetDefaults(p);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideParameter p;
    p.value.max = 4;
    p.SetNames(nullptr, YString("Mix"), YString("mix"), YString());
    c.set(p, other);
    EXPECT_EQ(p.KeepsExtras(), c.makes);
    EXPECT_TRUE(p.GetName(true) == YString("Mix"));
    EXPECT_TRUE(p.GetAlternateName().IsEmpty());
    EXPECT_EQ(p.GetControl(), nullptr);
    EXPECT_EQ(p.GetLinked(), nullptr);
    EXPECT_EQ(p.GetMaximum(), 1.7e308);
    EXPECT_EQ(p.GetModulation(), nullptr);
    EXPECT_TRUE(YString(p.value.GetId()) == YString("value"));
    EXPECT_TRUE(p.value.GetFormat().IsEmpty());
    EXPECT_EQ(p.value.GetOrigin(), 0.0);
    p.value.Set(2.5);
    EXPECT_TRUE(p.GetValueText() == fresh.GetValueText());
    EXPECT_EQ(p.value.GetOriginNormalized(), fresh.value.GetOriginNormalized());
  }
  // A value's own record alike.
  SideValue v;
  v.SetId(YShortString("value"));
  v.SetFormat(YShortString());
  v.SetOrigin(0.0);
  EXPECT_FALSE(v.KeepsExtras());
  v.SetOrigin(-0.0);
  EXPECT_TRUE(v.KeepsExtras());
}

// Each field set reads back, and the fields beside it keep their defaults.
TEST(YSideRecord, EachFieldSetReadsBackAndLeavesTheOthers) {
  Around around;
  struct Read {
    const char* alternate;
    bool control;
    bool linked;
    double maximum;
    bool modulation;
    const char* id;
    const char* format;
    double origin;
  };
  const struct {
    const char* name;
    void (*set)(SideParameter& p, Around& around);
    Read read;
  } cases[] = {
      {"alternate name",
       [](SideParameter& p, Around&) { p.SetAlternateName(YString("Wet")); },
       {"Wet", false, false, 1.7e308, false, "value", "", 0.0}},
      {"control",
       [](SideParameter& p, Around& a) { p.SetControl(&a.control); },
       {"", true, false, 1.7e308, false, "value", "", 0.0}},
      {"ring",
       [](SideParameter& p, Around& a) { p.SetLinked(&a.ring); },
       {"", false, true, 1.7e308, false, "value", "", 0.0}},
      {"maximum",
       [](SideParameter& p, Around&) { p.SetMaximum(-3.0); },
       {"", false, false, -3.0, false, "value", "", 0.0}},
      {"modulation",
       [](SideParameter& p, Around&) {
         p.SetModulation(std::make_unique<YParameterModulation>(&p));
       },
       {"", false, false, 1.7e308, true, "value", "", 0.0}},
      {"id",
       [](SideParameter& p, Around&) { p.value.SetId(YShortString("amount")); },
       {"", false, false, 1.7e308, false, "amount", "", 0.0}},
      {"format",
       [](SideParameter& p, Around&) { p.value.SetFormat(YShortString("{0.1} x")); },
       {"", false, false, 1.7e308, false, "value", "{0.1} x", 0.0}},
      {"origin",
       [](SideParameter& p, Around&) { p.value.SetOrigin(0.25); },
       {"", false, false, 1.7e308, false, "value", "", 0.25}},
      // A negative zero is a value of its own (the tempo sync's phase starts its arc there).
      {"negative zero origin",
       [](SideParameter& p, Around&) { p.value.SetOrigin(-0.0); },
       {"", false, false, 1.7e308, false, "value", "", -0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideParameter p;
    p.SetNames(nullptr, YString("Mix"), YString("mix"), YString());
    c.set(p, around);
    // A value's fields go to the value's own record, the others to the parameter's.
    const bool valueField = std::strcmp(c.read.id, "value") != 0 || *c.read.format != 0 ||
                            c.read.origin != 0 || std::signbit(c.read.origin);
    EXPECT_EQ(p.KeepsExtras(), !valueField);
    EXPECT_TRUE(YString(p.GetAlternateName()) == YString::ConstructFromAscii(c.read.alternate));
    EXPECT_EQ(p.GetControl(), c.read.control ? static_cast<YControl*>(&around.control) : nullptr);
    EXPECT_EQ(p.GetLinked(), c.read.linked ? &around.ring : nullptr);
    EXPECT_EQ(p.GetMaximum(), c.read.maximum);
    EXPECT_EQ(p.GetModulation() != nullptr, c.read.modulation);
    EXPECT_TRUE(YString(p.value.GetId()) == YString::ConstructFromAscii(c.read.id));
    EXPECT_TRUE(YString(p.value.GetFormat()) == YString::ConstructFromAscii(c.read.format));
    EXPECT_EQ(p.value.GetOrigin(), c.read.origin);
    EXPECT_EQ(std::signbit(p.value.GetOrigin()), std::signbit(c.read.origin));
  }
}

// Setters given what a parameter already holds make no record and take no heap block, nor
// does a write to a record already made: such a setter costs the audio thread nothing.
TEST(YSideRecord, SettingDefaultsOnTheAudioThreadAllocatesNothing) {
  if (!testutil::RealtimeWatch::IsActive())
    GTEST_SKIP() << "the watch is part of the sanitizer build";
  SideParameter p;
  YValueParameter kept;
  kept.value.SetFormat(YShortString("{0.1} x"));
  testutil::RealtimeWatch watch;
  {
    const YAudioThreadScope audio;
    p.SetControl(nullptr);
    p.SetLinked(nullptr);
    p.SetMaximum(1.7e308);
    p.value.SetOrigin(0.0);
    p.value.SetFormat(YShortString());
    kept.value.SetOrigin(0.5);
  }
  EXPECT_EQ(watch.AllocationCount(), 0) << watch.Describe();
  EXPECT_FALSE(p.KeepsExtras());
  EXPECT_EQ(kept.value.GetOrigin(), 0.5);
}
