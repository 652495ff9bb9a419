// The creation sequence of every entry point on the library's own embedded documents.
#include "hosts/yentrypoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/ymemorybuffer.h"
#include "gui/description/yguidescription.h"
#include "plugin/test_host.h"
#include "product/ycustomplugin.h"

namespace {

std::string ToUtf8(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
  bytes.Clear();
  return out;
}

}  // namespace

TEST(EntryPoint, EmbeddedDocumentsMakeTheProductAndPassAudioThrough) {
  auto* plugin = dynamic_cast<CustomPlugin*>(CreatePluginForEntryPoint());
  ASSERT_NE(plugin, nullptr);
  testhost::RecordingHost host;
  host.AttachPlugin(plugin, YString("Host"));
  ASSERT_EQ(host.GetPlugin(), plugin);

  // The descriptor's options: main and side-chain input, nine multiparameters of which the
  // host sees the first seven, named as the modular state names them.
  EXPECT_EQ(plugin->InputBusCount, 2);
  ASSERT_EQ(plugin->MultiParameters.count, 9);
  const char* names[] = {"A/B", "Mode", "Dry/Wet", "Invert", "A Gain", "B Gain", "Out Gain", "Input A", "Input B"};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(ToUtf8(plugin->MultiParameters[i]->Name), names[i]) << i;
    const bool visible = (plugin->MultiParameters[i]->GetValueParameter().optionsA & YValueEvent::kHostVisible) != 0;
    EXPECT_EQ(visible, i < 7) << i;
  }
  EXPECT_EQ(plugin->guiDescription->oversampling.max, 1);

  host.SetSampleRate(48000);
  host.SetChannelCounts(2, 2);
  host.UpdateChannelConfiguration(false);
  for (int32_t n : {1, 64, 512}) {
    std::vector<std::vector<float>> in(4, std::vector<float>(static_cast<size_t>(n)));
    std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(n), 7.0f));
    for (int c = 0; c < 4; ++c) {
      for (int32_t i = 0; i < n; ++i) in[c][i] = 0.01f * static_cast<float>((i * (c + 3)) % 41) - 0.2f;
    }
    float* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    host.GetTransport().Reset();
    host.ProcessAudio(ins, outs, n);
    for (int c = 0; c < 2; ++c) {
      for (int32_t i = 0; i < n; ++i) ASSERT_FLOAT_EQ(out[c][i], in[c][i]) << n << " " << c << " " << i;
    }
  }
}
