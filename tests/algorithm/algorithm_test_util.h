#pragma once
// Shared helpers of the algorithm engine tests: a tree as a short text, and the owner's
// calling order (parse, Reset, channel-state updates with a forced tree Update, blocks).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "algorithm/yalgorithm.h"
#include "algorithm/yalgorithmallpass.h"
#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmdelay.h"
#include "algorithm/yalgorithmfdn4.h"
#include "algorithm/yalgorithmprocessor.h"
#include "algorithm/yalgorithmreverb.h"
#include "algorithm/yalgorithmsettings.h"

namespace testutil {

// The kind's short name; containers list their children: "s[c,d]".
inline std::string Describe(YAlgorithmProcessor* p) {
  if (p == nullptr) return "null";
  if (auto* serial = dynamic_cast<YAlgorithmSerial*>(p)) {
    std::string text = dynamic_cast<YAlgorithmBypass*>(p) ? "b[" : "s[";
    for (int32_t i = 0; i < serial->GetChildCount(); ++i) {
      if (i > 0) text += ",";
      text += Describe(serial->GetChild(i));
    }
    return text + "]";
  }
  if (dynamic_cast<YAlgorithmReverbD*>(p)) return "rd";
  if (dynamic_cast<YAlgorithmReverb*>(p)) return "r";
  if (dynamic_cast<YAlgorithmXFDN4D*>(p)) return "xfdn4d";
  if (dynamic_cast<YAlgorithmXFDN4*>(p)) return "xfdn4";
  if (dynamic_cast<YAlgorithmFDN4D*>(p)) return "fdn4d";
  if (dynamic_cast<YAlgorithmFDN4*>(p)) return "fdn4";
  if (dynamic_cast<YAlgorithmXCombB*>(p)) return "xb";
  if (dynamic_cast<YAlgorithmXCombA*>(p)) return "x";
  if (dynamic_cast<YAlgorithmCombB*>(p)) return "cb";
  if (dynamic_cast<YAlgorithmComb*>(p)) return "c";
  if (dynamic_cast<YAlgorithmAllpass*>(p)) return "a";
  if (dynamic_cast<YAlgorithmDelay*>(p)) return "d";
  if (dynamic_cast<YAlgorithmLevelC*>(p)) return "lc";
  if (dynamic_cast<YAlgorithmLevel*>(p)) return "l";
  if (dynamic_cast<YAlgorithmVibrato*>(p)) return "v";
  return "?";
}

// One owner of a tree: its channel states and the calling order of a full update.
struct Owner {
  Owner(const char* definition, const YAlgorithmSettings& s, int32_t channels = 1)
      : root(YAlgorithm::Parse(YString::ConstructFromAscii(definition), 1)),
        settings(s),
        states(channels) {
    settings.ChannelCount = channels;
    root->Reset();
    Configure(true);
  }

  // The settings update; forced runs every channel's Update.
  void Configure(bool forced) {
    for (size_t c = 0; c < states.size(); ++c) {
      const bool changed = states[c].Update(root.get(), settings, static_cast<uint32_t>(1024 * c),
                                            c == 0 ? nullptr : &states[c - 1]);
      if (changed || forced) root->Update(static_cast<int32_t>(c), states[c]);
    }
  }

  // Runs channel c's signal through in blocks of block samples.
  std::vector<float> Run(const std::vector<float>& in, int32_t block, int32_t c = 0,
                         bool inPlace = false) {
    std::vector<float> out(in.size());
    if (inPlace) out = in;
    for (size_t start = 0; start < in.size(); start += block) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(block, in.size() - start));
      root->ProcessChannel(c, inPlace ? out.data() + start : in.data() + start,
                           out.data() + start, n);
    }
    return out;
  }

  // Runs every channel through the root's ProcessChannels in blocks of block samples.
  std::vector<std::vector<float>> RunAll(const std::vector<std::vector<float>>& in,
                                         int32_t block, bool inPlace = false) {
    std::vector<std::vector<float>> out = in;
    if (!inPlace) {
      for (auto& channel : out) std::fill(channel.begin(), channel.end(), 0.0f);
    }
    const size_t n = in[0].size();
    std::vector<const float*> ins(in.size());
    std::vector<float*> outs(in.size());
    for (size_t start = 0; start < n; start += block) {
      const int32_t k = static_cast<int32_t>(std::min<size_t>(block, n - start));
      for (size_t c = 0; c < in.size(); ++c) {
        outs[c] = out[c].data() + start;
        ins[c] = inPlace ? outs[c] : in[c].data() + start;
      }
      root->ProcessChannels(ins.data(), outs.data(), k, static_cast<int32_t>(in.size()));
    }
    return out;
  }

  std::unique_ptr<YAlgorithmProcessor> root;
  YAlgorithmSettings settings;
  std::vector<YAlgorithmChannelState> states;
};

inline std::vector<float> Impulse(size_t n) {
  std::vector<float> x(n, 0.0f);
  x[0] = 1.0f;
  return x;
}

}  // namespace testutil
