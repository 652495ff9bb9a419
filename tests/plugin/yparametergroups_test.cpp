// The own parameters in settings: the "#" marker of an item, the plain store of every own
// parameter, the store of one parameter group, the notify-plug-in switch and the preset
// operations of settings objects that have only Store.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "io/yarchivefields.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "plugin/ypresetable.h"
#include "test_host.h"
#include "text_util.h"

using testhost::GainPlugin;

namespace {

using testutil::T;

using StoreLog = std::vector<std::pair<std::string, bool>>;

// A parameter class that records every Store call with its force argument.
template <class Base>
struct Logged : Base {
  void Store(YArchive& archive, bool force) override {
    log->push_back({tag, force});
    Base::Store(archive, force);
  }
  StoreLog* log = nullptr;
  std::string tag;
};

// Own parameters in this order:
//   A, B, [Band] C, <end> D, <end, head set again> E, [Mid] F
// where [..] heads a group and <..> is a group-end marker.
struct GroupPlugin : GainPlugin {
  GroupPlugin() {
    Number(a, "A");
    Number(b, "B");
    Switch(band, "Band");
    Number(c, "C");
    Marker(end1, "End1");
    Number(d, "D");
    Marker(end2, "End2");
    end2.optionsE |= YParameter::kGroupHead;
    Number(e, "E");
    Switch(mid, "Mid");
    Number(f, "F");
  }
  void Number(Logged<YValueParameter>& p, const char* label) {
    p.log = &log;
    p.tag = label;
    p.InitializeFormatted(this, T(label), YString(), YString());
  }
  void Switch(Logged<YOnOffParameter>& p, const char* label) {
    p.log = &log;
    p.tag = label;
    p.InitializeOnOff(this, T(label), YString(), YString(), false, false);
  }
  void Marker(Logged<YOnOffParameter>& p, const char* label) {
    p.log = &log;
    p.tag = label;
    p.InitializeGroupEnd(this, T(label));
  }
  YParameter* Find(const std::string& tag) {
    for (Logged<YValueParameter>* p : {&a, &b, &c, &d, &e, &f}) {
      if (p->tag == tag) return p;
    }
    return nullptr;
  }
  StoreLog log;
  Logged<YValueParameter> a, b, c, d, e, f;
  Logged<YOnOffParameter> band, end1, end2, mid;
};

bool Marked(const YArchive& archive) { return (archive.flags & YArchive::HashKeys) != 0; }

}  // namespace

TEST(YParameterGroups, TheMarkerSelectsTheKeyForm) {
  struct Case {
    const char* label;
    bool present;
    YVariant value;
    bool marked;
  };
  YVariant one, zero, two, three, minusOne, textOne, textZero;
  one.SetInt8(1);
  zero.SetInt8(0);
  two.SetInt32(2);
  three.SetInt32(3);
  minusOne.SetInt32(-1);
  textOne.SetText(T("1"));
  textZero.SetText(T("0"));
  const Case cases[] = {{"absent", false, YVariant(), false}, {"true", true, one, true},
                        {"0", true, zero, false},            {"2", true, two, false},
                        {"3", true, three, true},            {"-1", true, minusOne, true},
                        {"text 1", true, textOne, true},     {"text 0", true, textZero, false}};
  for (const Case& c : cases) {
    for (const uint8_t before : {uint8_t{0}, YArchive::HashKeys}) {
      YXmlItem item;
      if (c.present) item.SetAttribute(YHashedName(T("#")), c.value);
      YArchive load{before, &item};
      load.TransferIndexFlag();
      EXPECT_EQ(Marked(load), c.marked) << c.label << " from " << int(before);
      EXPECT_FALSE(load.IsStoring());
    }
  }
  // Storing writes true, also over an older value, and the parameters write the "#" form.
  YXmlItem item;
  SetIntAttribute(item, "#", 0);
  YArchive store{YArchive::Storing, &item};
  store.TransferIndexFlag();
  EXPECT_TRUE(Marked(store));
  EXPECT_TRUE(yxml::ReadBool(item, "#", false));
  EXPECT_EQ(yxml::ReadInt(item, "#", 0), 1);
}

TEST(YParameterGroups, ThePlainStoreWritesTheMarkerAndSkipsUnstoredParameters) {
  GroupPlugin p;
  p.c.optionsB &= static_cast<uint8_t>(~YValueEvent::kStorable);
  p.d.SetNormalized(0.5);
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  p.YAudioPluginBase::Store(store);
  // Nothing differs from its default but D; the marker is written all the same.
  EXPECT_TRUE(yxml::ReadBool(item, "#", false));
  EXPECT_DOUBLE_EQ(yxml::ReadDouble(item, "#D", -1), 0.5);
  EXPECT_FALSE(item.HasAttribute("parameterD"));
  // The markers are named "~", so they are not stored either.
  const StoreLog expected = {{"A", false}, {"B", false}, {"Band", false}, {"D", false},
                             {"E", false}, {"Mid", false}, {"F", false}};
  EXPECT_EQ(p.log, expected);

  // An empty item still gets the marker when nothing at all is stored.
  GroupPlugin none;
  YXmlItem empty;
  YArchive storeEmpty{YArchive::Storing, &empty};
  for (YParameter* q : none.ownParameters) q->optionsB &= static_cast<uint8_t>(~YValueEvent::kStorable);
  none.YAudioPluginBase::Store(storeEmpty);
  EXPECT_TRUE(none.log.empty());
  EXPECT_TRUE(yxml::ReadBool(empty, "#", false));
  EXPECT_EQ(empty.subItems.count, 0);
}

TEST(YParameterGroups, LoadingReadsTheKeysTheMarkerNames) {
  struct Case {
    const char* label;
    int32_t marker;  // -1: no "#"
    double expected;
  } cases[] = {{"no marker", -1, 0.25}, {"# = 0", 0, 0.25}, {"# = 1", 1, 0.75}};
  for (const Case& c : cases) {
    GroupPlugin p;
    YXmlItem item;
    if (c.marker >= 0) SetIntAttribute(item, "#", c.marker);
    SetDoubleAttribute(item, "parameterA", 0.25);
    SetDoubleAttribute(item, "#A", 0.75);
    YArchive load{0, &item};
    p.YAudioPluginBase::Store(load);
    EXPECT_DOUBLE_EQ(p.a.value.Get(), c.expected) << c.label;
    // A key missing in the form that is read loads the default.
    EXPECT_DOUBLE_EQ(p.b.value.Get(), 0) << c.label;
  }
}

TEST(YParameterGroups, TreesWeWroteLoadThroughEveryStoredForm) {
  // Text XML and compressed binary XML, as the state, presets and undo write them.
  for (const bool binary : {false, true}) {
    GroupPlugin source;
    source.Initialize();
    source.a.SetNormalized(0.125);
    source.f.SetNormalized(0.875);
    YXmlItem item;
    item.name = T("Testsettings");
    YArchive store{YArchive::Storing, &item};
    source.Store(store);
    YMemoryStream stream;
    if (binary) {
      YXmlItem::WriteBinary(item, stream, true);
    } else {
      YXmlItem::WriteXml(item, stream, false, false);
    }
    stream.Seek(0, kSeekFromStart);
    YXmlItem read;
    YXmlItem::Load(read, stream);
    GroupPlugin target;
    YArchive load{0, &read};
    target.YAudioPluginBase::Store(load);
    EXPECT_TRUE(Marked(load)) << binary;
    EXPECT_DOUBLE_EQ(target.a.value.Get(), 0.125) << binary;
    EXPECT_DOUBLE_EQ(target.f.value.Get(), 0.875) << binary;
  }
}

TEST(YParameterGroups, AGroupRunsToTheNextHeader) {
  struct Case {
    const char* start;
    bool startForced;
    StoreLog expected;
  } cases[] = {
      // B has no forced-in-groups option, so it is not forced even in force mode.
      {"A", true, {{"A", true}, {"B", false}}},
      // Directly followed by a header: only the first parameter.
      {"B", false, {{"B", false}}},
      // Group-end markers continue a group, whether their head option is set or not.
      {"C", true, {{"C", true}, {"End1", true}, {"D", true}, {"End2", true}, {"E", true}}},
      // Without force mode nothing is forced.
      {"D", false, {{"D", false}, {"End2", false}, {"E", false}}},
      // The last parameter of the list.
      {"F", true, {{"F", true}}},
  };
  for (const Case& c : cases) {
    GroupPlugin p;
    p.b.optionsC &= static_cast<uint8_t>(~YValueEvent::kForcedInGroups);
    YParameter* start = p.Find(c.start);
    ASSERT_NE(start, nullptr) << c.start;
    if (!c.startForced) start->optionsC &= static_cast<uint8_t>(~YValueEvent::kForcedInGroups);
    YXmlItem item;
    YArchive store{YArchive::Storing, &item};
    EXPECT_TRUE(p.StoreParameterGroup(start, store)) << c.start;
    EXPECT_EQ(p.log, c.expected) << c.start;
    EXPECT_TRUE(yxml::ReadBool(item, "#", false)) << c.start;
  }
}

TEST(YParameterGroups, AGroupStartsAtAHeaderToo) {
  GroupPlugin p;
  p.a.SetNormalized(0.5);
  p.e.SetNormalized(0.5);
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  EXPECT_TRUE(p.StoreParameterGroup(&p.band, store));
  const StoreLog expected = {{"Band", true}, {"C", true}, {"End1", true},
                             {"D", true},    {"End2", true}, {"E", true}};
  EXPECT_EQ(p.log, expected);
  // Forced: every stored member is written, at its default too; A lies outside the group.
  EXPECT_TRUE(item.HasAttribute("#C"));
  EXPECT_DOUBLE_EQ(yxml::ReadDouble(item, "#E", -1), 0.5);
  EXPECT_FALSE(item.HasAttribute("#A"));
  EXPECT_FALSE(item.HasAttribute("#F"));
}

TEST(YParameterGroups, AGroupLoadMovesOnlyItsMembers) {
  struct Case {
    const char* label;
    bool marked;
    const char* prefix;
  } cases[] = {{"with marker", true, "#"}, {"older item", false, "parameter"}};
  for (const Case& c : cases) {
    GroupPlugin p;
    p.a.SetNormalized(0.5);
    p.f.SetNormalized(0.5);
    YXmlItem item;
    if (c.marked) SetBoolAttribute(item, "#", true);
    for (const char* name : {"A", "C", "E", "F"}) {
      SetDoubleAttribute(item, YHashedName(T((std::string(c.prefix) + name).c_str())), 0.25);
    }
    YArchive load{0, &item};
    EXPECT_TRUE(p.StoreParameterGroup(&p.c, load)) << c.label;
    EXPECT_DOUBLE_EQ(p.c.value.Get(), 0.25) << c.label;
    EXPECT_DOUBLE_EQ(p.e.value.Get(), 0.25) << c.label;
    EXPECT_DOUBLE_EQ(p.a.value.Get(), 0.5) << c.label;
    EXPECT_DOUBLE_EQ(p.f.value.Get(), 0.5) << c.label;
  }
}

TEST(YParameterGroups, AParameterOutsideTheListMovesOnlyTheMarker) {
  GroupPlugin p;
  GroupPlugin other;
  YValueParameter loose;
  loose.InitializeFormatted(nullptr, T("Loose"), YString(), YString());
  for (YParameter* start : {static_cast<YParameter*>(&other.a), static_cast<YParameter*>(&loose),
                            static_cast<YParameter*>(nullptr)}) {
    YXmlItem item;
    YArchive store{YArchive::Storing, &item};
    EXPECT_FALSE(p.StoreParameterGroup(start, store));
    EXPECT_TRUE(yxml::ReadBool(item, "#", false));
    YXmlItem old;
    SetDoubleAttribute(old, "parameterA", 0.25);
    SetIntAttribute(old, "#", 1);
    YArchive load{0, &old};
    EXPECT_FALSE(p.StoreParameterGroup(start, load));
    EXPECT_TRUE(Marked(load));
  }
  EXPECT_TRUE(p.log.empty());
  EXPECT_DOUBLE_EQ(p.a.value.Get(), 0);
  // An empty list.
  p.ownParameters.Clear();
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  EXPECT_FALSE(p.StoreParameterGroup(&p.a, store));
  EXPECT_TRUE(p.log.empty());
}

TEST(YParameterGroups, TheNotifySwitchDecidesWhetherAChangeMarksThePlugin) {
  for (const bool on : {false, true, false}) {
    GroupPlugin p;
    p.SetParametersNotifyPlugin(on);
    for (YParameter* q : p.ownParameters) {
      p.flagsB &= static_cast<uint8_t>(~YAudioPluginBase::kParametersChanged);
      q->NotifyChange();
      EXPECT_EQ((p.flagsB & YAudioPluginBase::kParametersChanged) != 0, on);
    }
  }
}

namespace {

// A settings object whose only transfer is Store.
struct Settings : YPresetable {
  void Store(YArchive& archive) override {
    StoreDoubleAttribute(archive, "Level", level, 1.0);
  }
  double level = 1.0;
};

}  // namespace

TEST(YPresetable, StoreOnlyObjectsLoadAndSaveThroughStore) {
  Settings s;
  YXmlItem preset;
  SetDoubleAttribute(preset, "Level", 0.5);
  EXPECT_TRUE(s.LoadPresetByStore(preset));
  EXPECT_DOUBLE_EQ(s.level, 0.5);
  // A preset without the key loads the default.
  YXmlItem empty;
  EXPECT_TRUE(s.LoadPresetByStore(empty));
  EXPECT_DOUBLE_EQ(s.level, 1.0);
  // The base answers no to naming the preset, so nothing is stored into the item.
  s.level = 0.25;
  YXmlItem saved;
  EXPECT_FALSE(s.SavePresetAndStore(saved));
  EXPECT_DOUBLE_EQ(s.level, 0.25);
  EXPECT_FALSE(saved.HasAttribute("Level"));
}
