// The registration of an EQ's band parameters in a plug-in's table, band by band under
// "EQ n".
#include <gtest/gtest.h>

#include <string>

#include "eq_test_plugin.h"
#include "text_util.h"

namespace {

using testutil::T;

using testhost::EqPlugin;

}  // namespace

TEST(YEqParameterRegistrar, SevenRowsPerBandUnderTheBandsGroup) {
  struct Case {
    int32_t bands;
    const char* prefix;
    const char* first;
    const char* last;
  };
  // A prefix that ends in the separator is not given a second one.
  const Case cases[] = {{6, "", "EQ 1 - Enable 1", "EQ 6 - Harmonics semitones 6"},
                        {2, "Side-chain - ", "Side-chain - EQ 1 - Enable 1", "Side-chain - EQ 2 - Harmonics semitones 2"},
                        {1, "Key", "Key - EQ 1 - Enable 1", "Key - EQ 1 - Harmonics semitones 1"},
                        {0, "", nullptr, nullptr}};
  for (const Case& c : cases) {
    testhost::RecordingHost host;
    auto* plugin = new EqPlugin(c.bands, c.prefix);
    host.AttachPlugin(plugin, T("Host"));
    EXPECT_TRUE(plugin->eq.ParametersRegistered);
    YParameterTable& table = plugin->GetTable();
    int32_t first = -1, count = 0;
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      if (std::string(table[i].name).find("EQ ") == std::string::npos) continue;
      if (first < 0) first = i;
      ++count;
    }
    ASSERT_EQ(count, 7 * c.bands) << c.prefix;
    if (c.bands == 0) continue;
    EXPECT_EQ(std::string(table[first].name), c.first);
    EXPECT_EQ(std::string(table[first + count - 1].name), c.last);
    // Band by band: band 1's seven rows come first.
    EXPECT_EQ(table[first + 6].parameter, plugin->registrar.GetParameter(0, 6));
  }
}
