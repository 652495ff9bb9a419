#pragma once
// The product's state chunk as the host tests read and change it: the chunk inside Ardour's
// session file, and a state whose slot B is active, with other values in each slot and a
// preset name in each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/yvariant.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace statechunk {

// The plug-in's state chunk inside the session file: Ardour writes it in standard base64,
// for VST2 as the chunk itself and for VST3 inside the VST3 preset layout ("VST3", version,
// class id, the offset of the chunk list; the component and controller states; the list).
inline const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string FromBase64(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const char* at = std::strchr(kBase64, c);
    if (c == 0 || at == nullptr) continue;
    bits = (bits << 6) | static_cast<uint32_t>(at - kBase64);
    if ((count += 6) >= 8) out.push_back(static_cast<char>((bits >> (count -= 8)) & 0xFF));
  }
  return out;
}

inline std::string ToBase64(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (i + k < bytes.size() ? static_cast<uint8_t>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out.push_back(k <= bytes.size() - i ? kBase64[(group >> (18 - 6 * k)) & 63] : '=');
    }
  }
  return out;
}

inline int64_t ReadInt64(const std::string& bytes, std::size_t at) {
  int64_t v = 0;
  if (at + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 8);
  return v;
}

inline void AppendInt(std::string& bytes, int64_t v, std::size_t size) {
  bytes.append(reinterpret_cast<const char*>(&v), size);
}

// The text between the first "<chunk" of the route's plug-in (after the marker) and "</chunk>".
struct ChunkPlace {
  std::size_t start = std::string::npos, end = std::string::npos;
};
inline ChunkPlace FindChunk(const std::string& session, const std::string& marker) {
  ChunkPlace place;
  const std::size_t plugin = session.find(marker);
  if (plugin == std::string::npos) return place;
  const std::size_t open = session.find("<chunk", plugin);
  if (open == std::string::npos) return place;
  place.start = session.find('>', open) + 1;
  place.end = session.find("</chunk>", place.start);
  return place;
}

// The plug-in's own chunk out of what Ardour stored (VST3: the component state).
inline std::string PluginChunk(const std::string& stored) {
  if (stored.compare(0, 4, "VST3") != 0) return stored;
  const auto list = static_cast<std::size_t>(ReadInt64(stored, 40));
  for (std::size_t e = list + 8; e + 20 <= stored.size(); e += 20) {
    if (stored.compare(e, 4, "Comp") != 0) continue;
    return stored.substr(static_cast<std::size_t>(ReadInt64(stored, e + 4)),
                         static_cast<std::size_t>(ReadInt64(stored, e + 12)));
  }
  return "";
}

// What Ardour stores for the chunk, in the layout of what it stored before.
inline std::string StoredForm(const std::string& before, const std::string& chunk) {
  if (before.compare(0, 4, "VST3") != 0) return chunk;
  std::string out = before.substr(0, 40);
  AppendInt(out, static_cast<int64_t>(48 + 2 * chunk.size()), 8);
  out += chunk + chunk;
  out += "List";
  AppendInt(out, 2, 4);
  // The same chunk serves as component and as controller state, as the adapter writes it.
  const int64_t size = static_cast<int64_t>(chunk.size());
  for (int64_t k = 0; k < 2; ++k) {
    out += k == 0 ? "Comp" : "Cont";
    AppendInt(out, 48 + k * size, 8);
    AppendInt(out, size, 8);
  }
  return out;
}

inline void ReadTree(const std::string& chunk, YXmlItem& tree) {
  YMemoryStream stream;
  stream.Attach(chunk.data(), static_cast<int64_t>(chunk.size()));
  YXmlItem::Load(tree, stream);
}

inline std::string WriteTree(const YXmlItem& tree) {
  YMemoryStream stream;
  YXmlItem::WriteBinary(tree, stream, true);
  return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<std::size_t>(stream.GetSize()));
}

// The seven public multiparameters' values of a slot ("a" or "b"), normalized.
inline std::vector<double> SlotValues(const YXmlItem& tree, const char* slot) {
  std::vector<double> values(7, NAN);
  const YXmlItem* item = tree.FindSubItem(YString::ConstructFromAscii(slot));
  if (item != nullptr) item->GetBinaryValue(values.data(), 7 * 8, true, 1);
  return values;
}

inline void SetSlotValues(YXmlItem& tree, const char* slot, const std::vector<double>& values) {
  tree.GetOrAddSubItem(YString::ConstructFromAscii(slot))
      ->SetBinaryValue(values.data(), static_cast<int64_t>(values.size() * 8), true);
}

inline std::string Attribute(const YXmlItem& tree, const char* key) {
  return testutil::S(tree.GetAttributeText(YHashedName(YString::ConstructFromAscii(key)), YString("<none>")));
}

inline std::string Shown(const std::vector<double>& v) {
  const char* names[] = {"A/B", "Mode", "Dry/Wet", "Invert", "A Gain", "B Gain", "Out Gain"};
  std::string out;
  char text[32];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(text, sizeof text, "%.4f", v[i]);
    out += (i == 0 ? "" : "|") + std::string(names[i]) + "=" + text;
  }
  return out;
}

// The two slots' values of the state that MakeSlotBState makes.
inline const std::vector<double> kSlotA{0.25, 2.0 / 15, 0.75, 0, 0.625, 0.5, 0.375};
inline const std::vector<double> kSlotB{0.125, 8.0 / 15, 0.875, 1, 0.5625, 0.4375, 0.25};

// Slot B active, the slots' values kSlotA and kSlotB, slot A's preset "Alpha", slot B's "Beta".
inline void MakeSlotBState(YXmlItem& tree) {
  YVariant active;
  active.SetInt32(1);
  tree.SetAttribute(YHashedName("AB"), active);
  YVariant alpha, beta;
  alpha.SetText(YString("Alpha"));
  beta.SetText(YString("Beta"));
  tree.SetAttribute(YHashedName("PresetNameA"), alpha);
  tree.SetAttribute(YHashedName("PresetNameB"), beta);
  SetSlotValues(tree, "a", kSlotA);
  SetSlotValues(tree, "b", kSlotB);
}

inline void ExpectSlotBState(const YXmlItem& tree) {
  EXPECT_EQ(Attribute(tree, "AB"), "1");
  EXPECT_EQ(Attribute(tree, "PresetNameA"), "Alpha");
  EXPECT_EQ(Attribute(tree, "PresetNameB"), "Beta");
  EXPECT_EQ(Shown(SlotValues(tree, "a")), Shown(kSlotA));
  EXPECT_EQ(Shown(SlotValues(tree, "b")), Shown(kSlotB));
}

}  // namespace statechunk
