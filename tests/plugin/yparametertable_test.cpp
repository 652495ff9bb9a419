#include "plugin/yparametertable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "box_capture.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "test_host.h"
#include "text_util.h"

using testhost::GainPlugin;
using testhost::ManualClock;
using testhost::RecordingHost;

namespace {

using testutil::T;

std::string Text(const char* name) { return name == nullptr ? std::string() : std::string(name); }

using testutil::BoxCapture;
using testutil::Boxes;

// A plug-in with a list of value parameters; which ones hosts see is given per name.
struct TablePlugin : GainPlugin {
  void Add(const std::string& parameterName, bool visible) {
    auto p = std::make_unique<YValueParameter>();
    p->InitializeFormatted(this, T(parameterName), YString(), YString());
    if (!visible) p->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    parameters.push_back(std::move(p));
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < GetTable().GetCount(); ++i) names.push_back(Text(GetTable()[i].name));
    return names;
  }
  std::vector<std::unique_ptr<YParameter>> parameters;
};

}  // namespace

TEST(YParameterTable, HashOfNames) {
  EXPECT_EQ(HashParameterName(""), 0u);
  EXPECT_EQ(HashParameterName("a"), 0xCA2E9442u);
  EXPECT_EQ(HashParameterName("A"), HashParameterName("a"));
  EXPECT_NE(HashParameterName("\xE9"), HashParameterName("e"));
}

TEST(YParameterTable, VisibleRowsComeFirstByOneForwardPass) {
  struct Case {
    std::vector<std::pair<std::string, bool>> rows;
    std::vector<std::string> order;
  } cases[] = {
      {{{"U1", false}, {"U2", false}, {"U3", false}, {"V1", true}}, {"V1", "U2", "U3", "U1"}},
      {{{"V1", true}, {"U1", false}, {"V2", true}}, {"V1", "V2", "U1"}},
      {{{"V1", true}, {"V2", true}, {"U1", false}}, {"V1", "V2", "U1"}},
  };
  for (const Case& c : cases) {
    TablePlugin p;
    for (const auto& [name, visible] : c.rows) p.Add(name, visible);
    p.Initialize();
    EXPECT_EQ(p.RowNames(), c.order);
    EXPECT_EQ(p.GetPublicParameterCount(), static_cast<int32_t>(std::count_if(
                                               c.rows.begin(), c.rows.end(),
                                               [](const auto& r) { return r.second; })));
    for (int32_t i = 0; i < p.GetTable().GetCount(); ++i) {
      YParameterRecord& row = p.GetTable()[i];
      EXPECT_EQ(row.index, i);
      EXPECT_EQ(row.parameter->tableIndex, i);
      EXPECT_NE(row.parameter->optionsA & YValueEvent::kInTable, 0);
    }
  }
  // A nested child keeps its order but counts its visible rows.
  TablePlugin child;
  child.flagsA |= YAudioPluginBase::kNestedChild;
  child.Add("U1", false);
  child.Add("V1", true);
  child.Initialize();
  EXPECT_EQ(child.RowNames(), (std::vector<std::string>{"U1", "V1"}));
  EXPECT_EQ(child.GetPublicParameterCount(), 1);
}

TEST(YParameterTable, ABuildRunsOnceAndNotWhileDisabled) {
  TablePlugin p;
  p.Add("A", true);
  p.tableFlags &= static_cast<uint8_t>(~YAudioPluginBase::kTableEnabled);
  p.Initialize();
  EXPECT_EQ(p.GetTable().GetCount(), 0);
  p.tableFlags |= YAudioPluginBase::kTableEnabled;
  p.Initialize();
  EXPECT_EQ(p.GetTable().GetCount(), 1);
  p.Initialize();
  EXPECT_EQ(p.GetTable().GetCount(), 1);
  p.ClearParameters();
  EXPECT_EQ(p.GetTable().GetCount(), 0);
  EXPECT_EQ(p.GetPublicParameterCount(), 0);
  p.Add("B", true);
  p.Initialize();
  EXPECT_EQ(p.GetParameterIndex(T("B")), 1);
}

TEST(YParameterTable, GroupsNameTheirRowsAndMarkersEndThem) {
  TablePlugin p;
  YOnOffParameter band, sub, end;
  YValueParameter gain, q, after;
  band.InitializeOnOff(&p, T("Band 1"), YString(), YString(), true, true);
  gain.InitializeFormatted(&p, T("Gain"), YString(), YString());
  sub.InitializeOnOff(&p, T("Shelf"), YString(), YString(), false, false);
  sub.optionsE &= static_cast<uint8_t>(~YParameter::kGroupHead);
  q.InitializeFormatted(&p, T("Q"), YString(), YString());
  end.InitializeGroupEnd(&p, T("End"));
  end.optionsE |= YParameter::kGroupHead;
  after.InitializeFormatted(&p, T("Mix"), YString(), YString());
  p.Initialize();
  EXPECT_EQ(p.RowNames(), (std::vector<std::string>{"Band 1 - Band 1", "Band 1 - Gain",
                                                    "Band 1 - Shelf - Shelf", "Band 1 - Shelf - Q",
                                                    "Mix"}));
  // A prefix that ends in "- " is joined without a second separator.
  TablePlugin prefixed;
  YValueParameter level;
  level.InitializeFormatted(nullptr, T("Level"), YString(), YString());
  prefixed.AddParameter(&level, T("Out - "));
  EXPECT_EQ(Text(prefixed.GetTable()[0].name), "Out - Level");
}

TEST(YParameterTable, InstancesShareTheirRowNamesAndAChangeInOneLeavesTheOthers) {
  const auto make = [](TablePlugin& p) {
    auto head = std::make_unique<YOnOffParameter>();
    head->InitializeOnOff(&p, T("Band 1"), YString(), YString(), true, false);
    p.parameters.push_back(std::move(head));
    p.Add("Gain", true);
    p.Add("Q", false);
    p.Initialize();
  };
  TablePlugin first;
  auto second = std::make_unique<TablePlugin>();
  make(first);
  make(*second);
  const std::vector<std::string> names{"Band 1 - Band 1", "Band 1 - Gain", "Band 1 - Q"};
  ASSERT_EQ(first.RowNames(), names);
  ASSERT_EQ(second->RowNames(), names);
  for (int32_t i = 0; i < first.GetTable().GetCount(); ++i) {
    EXPECT_EQ(first.GetTable()[i].name, second->GetTable()[i].name) << names[static_cast<size_t>(i)];
  }
  // The second rebuilds its table with one more row, then goes.
  second->Add("Shelf", true);
  second->ClearParameters();
  second->Initialize();
  EXPECT_EQ(second->RowNames(),
            (std::vector<std::string>{"Band 1 - Band 1", "Band 1 - Gain", "Band 1 - Shelf", "Band 1 - Q"}));
  second.reset();
  EXPECT_EQ(first.RowNames(), names);
  EXPECT_EQ(first.GetParameterIndex(T("Band 1 - Gain")), 1);
  BoxCapture boxes;
  EXPECT_EQ(first.GetParameterIndex(T("Band 1 - Shelf")), -1);
}

TEST(YParameterTable, TwoThousandRowsLookUpByNameAndObjectAsALinearSearchDoes) {
  TablePlugin p;
  for (int g = 0; g < 40; ++g) {
    auto head = std::make_unique<YOnOffParameter>();
    head->InitializeOnOff(&p, T("Group " + std::to_string(g)), YString(), YString(), true, false);
    p.parameters.push_back(std::move(head));
    for (int i = 0; i < 49; ++i) p.Add("P" + std::to_string(i), (g + i) % 3 != 0);
  }
  p.Initialize();
  ASSERT_EQ(p.GetTable().GetCount(), 2000);
  // The visible rows keep their registration order.
  int32_t lastVisible = -1;
  for (int32_t i = 0; i < p.GetPublicParameterCount(); ++i) {
    YParameter* parameter = p.GetTable()[i].parameter;
    EXPECT_NE(parameter->optionsA & YValueEvent::kHostVisible, 0);
    int32_t position = -1;
    for (int32_t k = 0; k < p.ownParameters.count; ++k) {
      if (p.ownParameters[k] == parameter) position = k;
    }
    EXPECT_GT(position, lastVisible);
    lastVisible = position;
  }
  for (int32_t i = 0; i < p.GetTable().GetCount(); ++i) {
    YParameterRecord& row = p.GetTable()[i];
    int32_t linear = -1;
    for (int32_t k = 0; k < p.GetTable().GetCount() && linear < 0; ++k) {
      if (std::string(p.GetTable()[k].name) == row.name) linear = k;
    }
    ASSERT_EQ(p.GetParameterIndex(T(row.name)), linear) << row.name;
    ASSERT_EQ(p.GetParameterRowIndex(row.parameter), i);
  }
  EXPECT_EQ(p.GetParameterRowIndex(nullptr), -1);
}

TEST(YParameterTable, LargeTablesOfTheSameNamesFindAsTheirOwnRowsDo) {
  // Tables of 300 rows: the same names in the same order (whose index the process keeps),
  // one name changed, two names swapped, and a name repeated, each built twice; every name
  // is found where a linear search of its own table finds its last row.
  auto names = [](int variant) {
    std::vector<std::string> list;
    for (int i = 0; i < 300; ++i) list.push_back("Row " + std::to_string(i));
    if (variant == 1) list[150] = "Other 150";
    if (variant == 2) std::swap(list[10], list[290]);
    if (variant == 3) list[200] = list[20];
    return list;
  };
  for (int round = 0; round < 2; ++round) {
    for (int variant : {0, 1, 2, 3, 0}) {
      TablePlugin p;
      for (const std::string& name : names(variant)) p.Add(name, true);
      p.Initialize();
      ASSERT_EQ(p.GetTable().GetCount(), 300);
      for (const std::string& name : names(0)) {
        int32_t linear = -1;
        for (int32_t k = 0; k < p.GetTable().GetCount(); ++k) {
          if (Text(p.GetTable()[k].name) == name) linear = k;
        }
        BoxCapture boxes;
        ASSERT_EQ(p.GetParameterIndex(T(name)), linear) << variant << " " << name;
      }
      BoxCapture boxes;
      EXPECT_EQ(p.GetParameterIndex(T("Other 150")) >= 0, variant == 1);
    }
  }
}

TEST(YParameterTable, TheNameIndexFindsTheLastRowOfANameWhateverItsSize) {
  // Sized for the rows, sized too small, and never sized (the inserts grow it).
  for (int32_t sizedFor : {3000, 10, -1}) {
    std::vector<std::string> names;
    // The index compares with the name of the row it holds, as a table's does.
    auto nameOf = [](const void* list, int32_t row) {
      return (*static_cast<const std::vector<std::string>*>(list))[static_cast<size_t>(row)].c_str();
    };
    YParameterNameIndex index(nameOf, &names);
    if (sizedFor >= 0) index.Size(sizedFor);
    for (int i = 0; i < 3000; ++i) names.push_back("Wet A/B - Mod " + std::to_string(i % 1500));
    for (int32_t row = 0; row < 3000; ++row) index.Insert(names[static_cast<size_t>(row)].c_str(), row);
    EXPECT_EQ(index.GetCount(), 3000);
    for (int i = 0; i < 1500; ++i) {
      // Each name was given to two rows; the later one is found.
      ASSERT_EQ(index.Find(names[static_cast<size_t>(i)].c_str()), i + 1500) << sizedFor << " " << i;
    }
    // Names compare with their case, though they hash without it.
    EXPECT_EQ(index.Find("wet a/b - mod 7"), -1);
    EXPECT_EQ(index.Find("Wet A/B - Mod 1500"), -1);
    EXPECT_EQ(index.Find(""), -1);
    EXPECT_EQ(index.Find(nullptr), -1);
    index.Clear();
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(index.Find(names[0].c_str()), -1);
  }
}

TEST(YParameterTable, ACopiedNameIndexKeepsItsRowsWhenEitherSideChanges) {
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i) names.push_back("Row " + std::to_string(i));
  auto nameOf = [](const void* list, int32_t row) {
    return (*static_cast<const std::vector<std::string>*>(list))[static_cast<size_t>(row)].c_str();
  };
  // Each side changes in turn: an insert into the copy, an insert into the original, a
  // clear of the copy, a clear of the original.
  for (int32_t change = 0; change < 4; ++change) {
    YParameterNameIndex original(nameOf, &names);
    for (int32_t row = 0; row < 300; ++row) original.Insert(names[static_cast<size_t>(row)].c_str(), row);
    YParameterNameIndex copy(nameOf, &names);
    copy.CopySlotsFrom(original);
    EXPECT_TRUE(copy.SharesSlotsWith(original));
    YParameterNameIndex& changed = change % 2 == 0 ? copy : original;
    const YParameterNameIndex& kept = change % 2 == 0 ? original : copy;
    if (change < 2) {
      // Past the room for 300, so the changed side also grows.
      for (int32_t row = 300; row < 400; ++row) changed.Insert(names[static_cast<size_t>(row)].c_str(), row);
      EXPECT_EQ(changed.Find(names[350].c_str()), 350);
      EXPECT_EQ(changed.Find(names[5].c_str()), 5);
    } else {
      changed.Clear();
      EXPECT_EQ(changed.Find(names[5].c_str()), -1);
    }
    EXPECT_FALSE(copy.SharesSlotsWith(original)) << change;
    EXPECT_EQ(kept.GetCount(), 300) << change;
    for (int32_t row = 0; row < 300; ++row) ASSERT_EQ(kept.Find(names[static_cast<size_t>(row)].c_str()), row) << change;
    EXPECT_EQ(kept.Find(names[350].c_str()), -1) << change;
  }
}

TEST(YParameterTable, JoinedRowNamesArePooledAsTheJoinedTextWouldBe) {
  static const char kBorrowed[] = "Gain";
  const YString wide(u"\u0160um \u0100");
  const struct {
    YString prefix;
    YString name;
  } cases[] = {
      {T("Wet A/B"), T("Filter - Mix")},  // the usual join
      {T("Out - "), T("Level")},          // a prefix that ends in "- " takes no second dash
      {T("Out -"), T("Level")},
      {T("-"), T("Level")},
      {YString(), YString(kBorrowed)},    // a borrowed name is kept as it is, not pooled
      {YString(), T("Level")},
      {T("Band 1"), YString()},
      {wide, wide},                       // units of 256 and above fold as the pool folds them
      {YString(), YString()},
  };
  YParameterTable table;
  for (const auto& c : cases) {
    const char* joined = table.Pool(JoinWithDash(c.prefix, c.name));
    EXPECT_EQ(table.PoolJoined(c.prefix, c.name), joined) << joined;
    // The same join from another row's 8-bit name (a child row's).
    const char* fromRow = table.PoolJoined(c.prefix, table.Pool(JoinWithDash(YString(), c.name)));
    EXPECT_STREQ(fromRow, joined);
    if (!JoinWithDash(c.prefix, c.name).IsNarrow()) {
      EXPECT_EQ(fromRow, joined);
    }
  }
  for (int32_t length : {YStringSet::kBlockSize - 4, YStringSet::kBlockSize}) {
    YString longName;
    for (int32_t i = 0; i < length; ++i) longName.Append("x");
    const bool fits = length + 6 < YStringSet::kBlockSize;
    try {
      table.PoolJoined(T("Band"), longName);
      EXPECT_TRUE(fits);
    } catch (const YException& e) {
      EXPECT_FALSE(fits);
      EXPECT_EQ(e.message, YString("YStringSet failure"));
    }
  }
}

// A table above a nested module joins each of the module's row names to one prefix in turn,
// and every instance joins the same pairs again: each join still gives the joined text's
// pooled copy, whatever prefix came before it and in whichever form the prefix is held.
TEST(YParameterTable, RowNamesJoinedInTurnArePooledAsTheJoinedTextWouldBe) {
  YParameterTable table;
  const char* const names[] = {table.Pool(T("Mix")), table.Pool(T("Gain")), table.Pool(YString(u"\u0160um"))};
  YString longPrefix;
  for (int32_t i = 0; i < 300; ++i) longPrefix.Append("p");
  const YString prefixes[] = {T("Filter"), YString("Filter"), T("Filter - "), T("Wet A/B - Filter"),
                              longPrefix, T("Filter")};
  for (int32_t round = 0; round < 2; ++round) {
    for (const YString& prefix : prefixes) {
      for (const char* name : names) {
        const char* joined = table.Pool(JoinWithDash(prefix, YString::ConstructFromAscii(name)));
        EXPECT_EQ(table.PoolJoined(prefix, name), joined) << joined;
      }
    }
  }
  YString longName;
  for (int32_t i = 0; i < YStringSet::kBlockSize - 4; ++i) longName.Append("x");
  const char* pooledLong = table.Pool(longName);
  for (const YString& prefix : {T("Band"), T("B")}) {
    try {
      table.PoolJoined(prefix, pooledLong);
      ADD_FAILURE() << "a join past the block size was pooled";
    } catch (const YException& e) {
      EXPECT_EQ(e.message, YString("YStringSet failure"));
    }
  }
}

// A parameter's name joined to a prefix is the pooled joined text, whether the name is held
// as borrowed bytes (joined by the places of the two texts), as 16-bit units, or as bytes with
// a NUL inside; the same again in a second round, after other prefixes.
TEST(YParameterTable, ParameterNamesJoinedToAPrefixArePooledAsTheJoinedText) {
  YParameterTable table;
  YString pooledName;
  pooledName.SetLiteral(table.Pool(T("Pooled name")));
  const YString names[] = {YString("Frequency"), T("Frequency"), YString("Gain"), YString("Mix\0up"),
                           YString(u"\u0160um"), YString("Q"), pooledName};
  YString longPrefix;
  for (int32_t i = 0; i < 300; ++i) longPrefix.Append("p");
  const YString prefixes[] = {T("Band 1"), YString("Band 1"), T("Band 1 - "), longPrefix, YString(u"\u0100 LFO")};
  for (int32_t round = 0; round < 2; ++round) {
    for (const YString& prefix : prefixes) {
      for (const YString& name : names) {
        SCOPED_TRACE(testutil::S(prefix) + " / " + testutil::S(name));
        EXPECT_EQ(table.PoolJoined(prefix, name), table.Pool(JoinWithDash(prefix, name)));
      }
    }
  }
  YString longName;
  for (int32_t i = 0; i < YStringSet::kBlockSize - 4; ++i) longName.Append("x");
  YString borrowedLong;
  borrowedLong.SetLiteral(table.Pool(longName));
  try {
    table.PoolJoined(T("Band"), borrowedLong);
    ADD_FAILURE() << "a join past the block size was pooled";
  } catch (const YException& e) {
    EXPECT_EQ(e.message, YString("YStringSet failure"));
  }
}

// A table above a nested module takes the module's rows all at once: each row gets the
// module's parameter, the owner given, the child mark and the very name PoolJoined gives for
// the prefix and the module's row name, for every form of prefix (none, one held as bytes or
// as 16-bit units, one too long to keep its head) and of name (an empty one keeps the prefix).
TEST(YParameterTable, ChildRowsTakenAtOnceAreTheRowsJoinedOneByOne) {
  YParameterTable source;
  std::vector<std::unique_ptr<YValueParameter>> parameters;
  for (const YString& name : {T("Mix"), YString(), T("Gain"), YString(u"\u0160um"), T("Mix")}) {
    parameters.push_back(std::make_unique<YValueParameter>());
    source.AddRow(parameters.back().get(), nullptr, source.Pool(name));
  }
  YString longPrefix;
  for (int32_t i = 0; i < 300; ++i) longPrefix.Append("p");
  GainPlugin owner;
  for (const YString& prefix : {T("Filter"), YString("Filter"), YString(), T("Wet - "), longPrefix, YString(u"\u0100")}) {
    SCOPED_TRACE(testutil::S(prefix));
    YParameterTable table;
    YParameter* before = parameters[0].get();
    table.AddRow(before, nullptr, "Before");
    table.AddChildRows(source, &owner, prefix);
    ASSERT_EQ(table.GetCount(), source.GetCount() + 1);
    EXPECT_FALSE(table[0].isChildRow);
    for (int32_t i = 0; i < source.GetCount(); ++i) {
      const YParameterRecord& row = table[i + 1];
      EXPECT_EQ(row.name, table.PoolJoined(prefix, source[i].name)) << i;
      EXPECT_EQ(row.parameter, source[i].parameter) << i;
      EXPECT_EQ(row.GetOwner(), &owner) << i;
      EXPECT_TRUE(row.isChildRow) << i;
    }
  }
  // A join past the block size fails as the join of that row alone does.
  YString longName;
  for (int32_t i = 0; i < YStringSet::kBlockSize - 4; ++i) longName.Append("x");
  YParameterTable tooLong;
  tooLong.AddRow(parameters[0].get(), nullptr, tooLong.Pool(longName));
  YParameterTable table;
  try {
    table.AddChildRows(tooLong, &owner, T("Band"));
    ADD_FAILURE() << "a join past the block size was pooled";
  } catch (const YException& e) {
    EXPECT_EQ(e.message, YString("YStringSet failure"));
  }
}

TEST(YParameterTable, MissingNamesAreNotFoundAfterOneWarning) {
  TablePlugin p;
  p.Add("Band 1 Gain", true);
  p.Add("Mix", true);
  p.Initialize();
  BoxCapture boxes;
  EXPECT_EQ(p.GetParameterIndex(YString()), -1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(p.GetParameterIndex(T("Nothing")), -1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], u"Parameter doesn't exist! Module 'Test', parameter 'Nothing'");
  EXPECT_EQ(p.GetParameterIndex(T("Gain")), 0);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(p.GetParameterIndex(T("Mix")), 1);
  EXPECT_EQ(p.GetParameterIndex(T("mix")), -1);
}

// The build adds its rows' handlers and notes them in the rows' bits itself: with a host and
// without, a row notes exactly the events that hold a handler of it (HostUpdate only with a
// host), and clearing the table leaves no handler of any row on any of them.
TEST(YParameterTable, BuiltRowsNoteEveryHandlerTheirParameterHolds) {
  auto holds = [](auto& event, const YParameterRecord* row) {
    for (int32_t i = 0; i < event.GetHandlerCount(); ++i) {
      if (event.GetHandler(i).receiver == row) return true;
    }
    return false;
  };
  auto check = [&](TablePlugin& p, bool withHost) {
    ASSERT_GE(p.GetTable().GetCount(), 3);
    std::vector<YParameter*> parameters;
    for (int32_t i = 0; i < p.GetTable().GetCount(); ++i) {
      YParameterRecord& row = p.GetTable()[i];
      YParameter* parameter = row.parameter;
      parameters.push_back(parameter);
      EXPECT_TRUE(row.IsConnectedToParameter(&parameter->ValueChanged)) << i;
      EXPECT_TRUE(row.IsConnectedToParameter(&parameter->Gesture)) << i;
      EXPECT_EQ(row.IsConnectedToParameter(&parameter->HostUpdate), withHost) << i;
      EXPECT_TRUE(row.IsConnectedToParameter(&parameter->ApplyRequest)) << i;
      EXPECT_TRUE(holds(parameter->ValueChanged, &row)) << i;
      EXPECT_EQ(holds(parameter->HostUpdate, &row), withHost) << i;
      EXPECT_TRUE(holds(parameter->ApplyRequest, &row)) << i;
      EXPECT_TRUE(holds(parameter->Gesture, &row)) << i;
      EXPECT_TRUE(row.GetConnections().IsEmpty()) << i;
    }
    std::vector<const YParameterRecord*> rows;
    for (int32_t i = 0; i < p.GetTable().GetCount(); ++i) rows.push_back(&p.GetTable()[i]);
    p.ClearParameters();
    for (YParameter* parameter : parameters) {
      for (const YParameterRecord* row : rows) {
        EXPECT_FALSE(holds(parameter->ValueChanged, row));
        EXPECT_FALSE(holds(parameter->Gesture, row));
        EXPECT_FALSE(holds(parameter->HostUpdate, row));
        EXPECT_FALSE(holds(parameter->ApplyRequest, row));
      }
    }
  };
  {
    TablePlugin p;
    for (const char* name : {"A", "B", "C"}) p.Add(name, true);
    p.Initialize();
    check(p, false);
  }
  ManualClock clock;
  RecordingHost host;
  auto* p = new TablePlugin;
  for (const char* name : {"A", "B", "C"}) p->Add(name, true);
  host.AttachPlugin(p, YString("Host"));
  check(*p, true);
}

TEST(YParameterTable, ChangesReachTheHostOncePerRealChangeAndOnlyForPublicRows) {
  ManualClock clock;
  RecordingHost host;
  auto* p = new TablePlugin;
  p->Add("Visible", true);
  p->Add("Hidden", false);
  host.AttachPlugin(p, YString("Host"));
  host.calls.clear();
  ASSERT_EQ(p->GetPublicParameterCount(), 1);
  YParameter* visible = p->GetTable()[0].parameter;
  YParameter* hidden = p->GetTable()[1].parameter;
  visible->SetNormalized(0.75);
  visible->SetValueAndNotify(true, true, false);
  EXPECT_EQ(host.Count("BeginEdit"), 1);
  EXPECT_EQ(host.Count("AutomateParameter"), 1);
  EXPECT_EQ(p->GetTable().GetCachedValue(0), 0.75);
  // Below 1e-8 against the cached value nothing goes out.
  p->ParameterChanged(0, 0.75 + 5e-9);
  EXPECT_EQ(host.Count("AutomateParameter"), 1);
  hidden->SetNormalized(0.1);
  hidden->SetValueAndNotify(true, true, false);
  EXPECT_EQ(host.Count("AutomateParameter"), 1);
  EXPECT_EQ(p->GetTable().GetCachedValue(1), 0.1);
  // While the plug-in itself talks to the host, changes are not echoed.
  p->SuppressAutomation();
  p->ParameterChanged(0, 0.2);
  p->ReleaseAutomation();
  p->ReleaseAutomation();
  EXPECT_EQ(p->GetAutomationSuppression(), 0);
  EXPECT_EQ(host.Count("AutomateParameter"), 1);
  // A control gesture on a row becomes host gestures.
  YControlEvent down;
  down.type = YControlEvent::kEditStart;
  YGestureArgs gesture;
  gesture.event = &down;
  host.calls.clear();
  host.ReleaseAllParameters();
  EXPECT_EQ(host.Count("EndEdit"), 1);
  visible->Gesture.ExecuteImmediately(&gesture);
  EXPECT_EQ(host.Count("BeginEdit"), 1);
  // After a load every public value the host lacks is sent and every gesture ends.
  visible->SetNormalized(0.3);
  host.calls.clear();
  p->SendAllAutomation();
  EXPECT_EQ(host.Count("AutomateParameter"), 1);
  EXPECT_EQ(host.Count("EndEdit"), 1);
  EXPECT_EQ(host.GetTouchedCount(), 0);
  host.calls.clear();
  p->SendAllAutomation();
  EXPECT_EQ(host.Count("AutomateParameter"), 0);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YParameterTable, WithoutAHostNothingIsSentOrCached) {
  TablePlugin p;
  p.Add("A", true);
  p.Initialize();
  p.ParameterChanged(0, 0.9);
  EXPECT_EQ(p.GetTable().GetCachedValue(0), 0);
}

// A row's change is told from its echo by the value it last reported: a table that a host can
// read keeps one per row from its build on (its parameter's value then), gone with a clear and
// made again by the next build; a nested module's table, which no host reaches, keeps none.
TEST(YParameterTable, OnlyATableAHostCanReadKeepsItsRowsLastValues) {
  ManualClock clock;
  RecordingHost host;
  auto* hosted = new TablePlugin;
  hosted->Add("A", true);
  hosted->Add("B", false);
  hosted->parameters[1]->SetNormalized(0.25);
  host.AttachPlugin(hosted, YString("Host"));
  TablePlugin unhosted;
  unhosted.Add("A", true);
  unhosted.parameters[0]->SetNormalized(0.5);
  unhosted.Initialize();
  auto child = std::make_unique<TablePlugin>();
  child->Add("C", true);
  child->parameters[0]->SetNormalized(0.75);
  unhosted.AttachChild(child.get(), false);
  ASSERT_EQ(child->GetTable().GetCount(), 1);
  const struct {
    const char* what;
    TablePlugin* plugin;
    bool keeps;
  } cases[] = {{"hosted", hosted, true}, {"unhosted root", &unhosted, true}, {"nested", child.get(), false}};
  for (const auto& c : cases) {
    YParameterTable& table = c.plugin->GetTable();
    EXPECT_EQ(table.KeepsCachedValues(), c.keeps) << c.what;
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      EXPECT_EQ(table.GetCachedValue(i), c.keeps ? table[i].parameter->GetNormalized() : 0.0) << c.what << i;
    }
    table.SetCachedValue(0, 0.125);
    EXPECT_EQ(table.GetCachedValue(0), c.keeps ? 0.125 : 0.0) << c.what;
    // Past the rows there is nothing to read or to keep.
    table.SetCachedValue(table.GetCount(), 0.5);
    EXPECT_EQ(table.GetCachedValue(table.GetCount()), 0.0) << c.what;
    EXPECT_EQ(table.GetCachedValue(-1), 0.0) << c.what;
  }
  hosted->ClearParameters();
  EXPECT_FALSE(hosted->GetTable().KeepsCachedValues());
  hosted->parameters[0]->SetNormalized(0.375);
  hosted->BuildParameterTable(true);
  ASSERT_TRUE(hosted->GetTable().KeepsCachedValues());
  EXPECT_EQ(hosted->GetTable().GetCachedValue(0), 0.375);
  EXPECT_EQ(hosted->GetTable().GetCachedValue(1), 0.25);
  child->Deinitialize();
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YParameterTable, ApplyRequestsTakeEffectWhenNoBlocksRun) {
  ManualClock clock;
  TablePlugin p;
  p.Add("A", true);
  p.Initialize();
  auto* parameter = static_cast<YValueParameter*>(p.GetTable()[0].parameter);
  parameter->SetNormalized(0.6);
  clock.Advance(5000);
  parameter->SetValueAndNotify(false, false, false);
  EXPECT_DOUBLE_EQ(parameter->GetProcessing(), 0.6);
  GlobalEventQueue.ExecutePendingEvents();
}

// A row notes its parameter's events in bits and any other event in its list: whichever goes
// first, the table or the parameter, no handler of the row is left behind and nothing touches
// a parameter that has gone.
TEST(YParameterTable, RowHandlersLeaveWithTheTableOrWithTheirParameter) {
  struct Case {
    bool parameterGoesFirst;
    bool alsoOtherEvent;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parameterGoesFirst << c.alsoOtherEvent);
    auto parameter = std::make_unique<YValueParameter>();
    YEvent<YEventArgs> other;
    YParameterTable table;
    YParameterRecord* row = table.AddRow(parameter.get(), nullptr, "A");
    parameter->ValueChanged.AddHandler(row, &YParameterRecord::OnEdited);
    parameter->Gesture.AddHandler(row, &YParameterRecord::OnGesture);
    parameter->ApplyRequest.AddHandler(row, &YParameterRecord::OnApplyRequest);
    if (c.alsoOtherEvent) other.AddHandler(row, &YParameterRecord::OnEdited);
    EXPECT_TRUE(row->IsConnectedToParameter(&parameter->ValueChanged));
    EXPECT_TRUE(row->IsConnectedToParameter(&parameter->ApplyRequest));
    EXPECT_FALSE(row->IsConnectedToParameter(&parameter->HostUpdate));
    EXPECT_EQ(row->GetConnections().GetCount(), c.alsoOtherEvent ? 1 : 0);
    if (c.parameterGoesFirst) {
      parameter.reset();
      EXPECT_EQ(row->GetConnections().GetCount(), c.alsoOtherEvent ? 1 : 0);
    }
    table.Clear();
    EXPECT_EQ(other.GetHandlerCount(), 0);
    if (parameter != nullptr) {
      EXPECT_EQ(parameter->ValueChanged.GetHandlerCount(), 0);
      EXPECT_EQ(parameter->Gesture.GetHandlerCount(), 0);
      EXPECT_EQ(parameter->ApplyRequest.GetHandlerCount(), 0);
    }
  }
  // A row whose list of other events emptied again holds no handlers.
  YValueParameter parameter;
  YEvent<YEventArgs> other;
  YParameterTable table;
  YParameterRecord* row = table.AddRow(&parameter, nullptr, "A");
  other.AddHandler(row, &YParameterRecord::OnEdited);
  EXPECT_TRUE(row->HasHandlers());
  other.RemoveHandlersOf(row);
  EXPECT_FALSE(row->HasHandlers());
}

// Rows live in blocks of the table: thousands of them keep their places and contents while
// more are added, and a table cleared and filled again holds the new rows alike.
TEST(YParameterTable, RowsKeepTheirPlacesAcrossBlocksAndRebuilds) {
  constexpr int32_t kRows = 3000;
  std::vector<std::unique_ptr<YValueParameter>> parameters;
  std::vector<std::string> names;
  for (int32_t i = 0; i < kRows; ++i) {
    parameters.push_back(std::make_unique<YValueParameter>());
    names.push_back("Row " + std::to_string(i));
  }
  YParameterTable table;
  for (int32_t round = 0; round < 2; ++round) {
    const int32_t count = round == 0 ? kRows : kRows / 3;
    std::vector<YParameterRecord*> made;
    for (int32_t i = 0; i < count; ++i) {
      made.push_back(table.AddRow(parameters[i].get(), nullptr, names[i].c_str()));
      made.back()->index = i;
    }
    ASSERT_EQ(table.GetCount(), count);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(&table[i], made[i]);
      EXPECT_EQ(table[i].parameter, parameters[i].get());
      EXPECT_EQ(table[i].index, i);
      EXPECT_EQ(Text(table[i].name), names[i]);
      EXPECT_FALSE(table[i].isChildRow);
    }
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0);
  }
}

namespace {

// A table plug-in that takes its children's rows, as a chain's plug-ins do.
struct NestingPlugin : TablePlugin {
  NestingPlugin() { FeatureBytes[1] |= kChildParametersInTable; }
  void RegisterParameters() override {
    TablePlugin::RegisterParameters();
    for (YAudioPlugin* child : children) AddChildParameters(child, T("Kid"), false);
  }
  std::vector<YAudioPlugin*> children;
};

// leaf ("Gain") under middle ("Middle") under top ("Top"), attached as a chain attaches its
// modules; the attachments build the tables below the top's.
void NestThree(TablePlugin& leaf, NestingPlugin& middle, NestingPlugin& top) {
  leaf.Add("Gain", true);
  middle.Add("Middle", true);
  top.Add("Top", true);
  middle.children.push_back(&leaf);
  top.children.push_back(&middle);
  middle.AttachChild(&leaf, false);
  top.AttachChild(&middle, false);
}

}  // namespace

// A nested module's rows, and every table's child rows, get their Gesture handlers at the
// parameter's first gesture, in the order the builds made the rows: from the module's table
// up, and a table built again after the ones above it comes after them. Each table's row then
// takes the gesture as before, once; a table cleared before it takes none, and the root's
// table, hosted or not, has its own rows' handlers at once.
TEST(YParameterTable, RowsGetTheirGestureHandlersAtTheFirstGestureInBuildOrder) {
  struct Case {
    const char* what;
    bool hosted;
    bool rebuildMiddle;
    bool clearTop;
    std::vector<int> order;  // 0 leaf, 1 middle, 2 top
  } cases[] = {
      {"unhosted", false, false, false, {0, 1, 2}},
      {"hosted", true, false, false, {0, 1, 2}},
      {"middle built again", false, true, false, {0, 2, 1}},
      {"hosted, middle built again", true, true, false, {0, 2, 1}},
      {"top cleared", true, false, true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto leaf = std::make_unique<TablePlugin>();
    auto middle = std::make_unique<NestingPlugin>();
    RecordingHost host;
    auto* top = new NestingPlugin;
    NestThree(*leaf, *middle, *top);
    std::unique_ptr<NestingPlugin> unhostedTop;
    if (c.hosted) {
      host.AttachPlugin(top, YString("Host"));
    } else {
      unhostedTop.reset(top);
      top->Initialize();
    }
    YParameter* gain = leaf->parameters[0].get();
    YParameter* own = top->parameters[0].get();
    YAudioPlugin* plugins[] = {leaf.get(), middle.get(), top};
    ASSERT_GE(top->GetParameterIndex(T("Kid - Kid - Gain")), 0);
    if (c.rebuildMiddle) {
      middle->ClearParameters();
      middle->BuildParameterTable(true);
    }
    if (c.clearTop) top->ClearParameters();
    // Before any gesture: no row's handler on the nested parameter's Gesture; the value's
    // handlers are all there, and so is the root's own row's.
    EXPECT_EQ(gain->Gesture.GetHandlerCount(), 0);
    EXPECT_EQ(gain->ValueChanged.GetHandlerCount(), static_cast<int32_t>(c.order.size()));
    EXPECT_EQ(own->Gesture.GetHandlerCount(), c.clearTop ? 0 : 1);

    struct Listener : YEventReceiver {
      void On(YParameterChangedArgs* args) { seen.emplace_back(args->sender, args->index); }
      std::vector<std::pair<void*, int32_t>> seen;
    } listener;
    for (YAudioPlugin* p : plugins) p->ParameterChangedEvent.AddHandler(&listener, &Listener::On);
    std::vector<std::pair<void*, int32_t>> expected;
    std::vector<const YParameterRecord*> rows;
    for (int which : c.order) {
      YAudioPlugin* p = plugins[which];
      const int32_t row = p->GetParameterRowIndex(gain);
      ASSERT_GE(row, 0) << which;
      expected.emplace_back(p, row);
      rows.push_back(&p->GetTable()[row]);
    }
    YControlEvent down;
    down.type = YControlEvent::kEditStart;
    YGestureArgs gesture;
    gesture.event = &down;
    for (int twice = 0; twice < 2; ++twice) {
      listener.seen.clear();
      gain->RaiseGesture(&gesture);
      EXPECT_EQ(listener.seen, expected) << twice;
      ASSERT_EQ(gain->Gesture.GetHandlerCount(), static_cast<int32_t>(rows.size()));
      for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(gain->Gesture.GetHandler(static_cast<int32_t>(i)).receiver, rows[i]) << i;
        EXPECT_TRUE(rows[i]->IsConnectedToParameter(&gain->Gesture)) << i;
      }
    }
    top->ClearParameters();
    middle->ClearParameters();
    EXPECT_EQ(gain->Gesture.GetHandlerCount(), 1);
    leaf->ClearParameters();
    EXPECT_EQ(gain->Gesture.GetHandlerCount(), 0);
    for (YAudioPlugin* p : plugins) p->ParameterChangedEvent.RemoveHandlersOf(&listener);
    leaf->Deinitialize();
    middle->Deinitialize();
  }
  GlobalEventQueue.ExecutePendingEvents();
}

// A build leaves every row's parameter at its value, nothing left to glide, whether the
// tables below were built inside it (their snap is the one that holds) or before the value
// moved (then a build above must snap it itself).
TEST(YParameterTable, ABuildLeavesEveryRowAtItsValueWhereverTheTablesBelowWereBuilt) {
  struct Case {
    const char* what;
    bool leafBuiltBefore;
    bool middleBuiltBefore;
  } cases[] = {{"all built inside the top's build", false, false},
               {"leaf built before", true, false},
               {"leaf and middle built before", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto leaf = std::make_unique<TablePlugin>();
    auto middle = std::make_unique<NestingPlugin>();
    auto top = std::make_unique<NestingPlugin>();
    NestThree(*leaf, *middle, *top);
    if (!c.middleBuiltBefore) middle->ClearParameters();
    if (!c.leafBuiltBefore) leaf->ClearParameters();
    std::vector<YValueParameter*> moved;
    for (TablePlugin* p : {static_cast<TablePlugin*>(leaf.get()), static_cast<TablePlugin*>(middle.get()),
                           static_cast<TablePlugin*>(top.get())}) {
      auto* parameter = static_cast<YValueParameter*>(p->parameters[0].get());
      // The value alone, as a load's value before its snap: nothing posted or applied.
      parameter->value.Set(0.75);
      ASSERT_NE(parameter->GetProcessing(), parameter->value.Get());
      moved.push_back(parameter);
    }
    top->BuildParameterTable(true);
    ASSERT_GE(top->GetParameterIndex(T("Kid - Kid - Gain")), 0);
    ASSERT_GE(middle->GetParameterIndex(T("Kid - Gain")), 0);
    for (size_t i = 0; i < moved.size(); ++i) {
      EXPECT_EQ(moved[i]->GetProcessing(), moved[i]->value.Get()) << i;
    }
    top->ClearParameters();
    middle->ClearParameters();
    leaf->ClearParameters();
    leaf->Deinitialize();
    middle->Deinitialize();
    top->Deinitialize();
  }
  GlobalEventQueue.ExecutePendingEvents();
}
