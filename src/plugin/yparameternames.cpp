// The names hosts show for parameter rows, the signature that tells when they changed, and
// the lookup that maps parameter names stored by earlier versions onto today's rows.
#include <cstdint>

#include "core/yfold.h"
#include "core/yformatter.h"
#include "io/yhashstream.h"
#include "io/ystream.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"

namespace {

const YString kDash(" - ");

YString RowName(const YParameterRecord& row) { return YString::ConstructFromAscii(row.name); }

// Accent-insensitive prefix test that also accepts a name shorter than the prefix that is a
// beginning of it.
bool StartsWith(const YString& name, const char* prefix) {
  const YString p = YString::ConstructFromAscii(prefix);
  const int32_t n = name.GetLength() < p.GetLength() ? name.GetLength() : p.GetLength();
  return name.CompareNoAccent(0, p, 0, n) == 0;
}

bool EqualsNoAccent(const YString& a, const char* b) {
  const YString t = YString::ConstructFromAscii(b);
  return a.GetLength() == t.GetLength() && a.CompareNoAccent(0, t, 0, a.GetLength()) == 0;
}

// Replaces a rest of "Value", "MaxValue" or "Range" by the name of the first link's
// setting it stood for.
bool RenameLinkSetting(YString& rest) {
  for (const char* word : {"Value", "MaxValue", "Range"}) {
    if (EqualsNoAccent(rest, word)) {
      YString renamed("Parameter 1 ");
      renamed.Append(YString::ConstructFromAscii(word));
      rest = renamed;
      return true;
    }
  }
  return false;
}

// A stored name with more than this many parenthesised parts is not a name of ours; the
// move stops there so that hostile names end quickly.
constexpr int32_t kMaximumParenthesisMoves = 32;
// The similarity fallback ranks by at most this many words of the stored name.
constexpr int32_t kMaximumNameWords = 64;

void MoveParentheses(YString& name) {
  for (int32_t moves = 0; moves < kMaximumParenthesisMoves; ++moves) {
    const int32_t x = name.Find(YString("("));
    if (x < 0) return;
    const int32_t z = name.Find(YString(")"), x + 1);
    if (z < 0) return;
    // With "(" first there is no unit before it to take along: the move would never end.
    if (x == 0) return;
    int32_t a = 0;
    for (int32_t p = x - 1; p >= 1; --p) {
      const char16_t u = name.GetAt(p);
      if (u >= u'A' && u <= u'Z' && name.GetAt(p - 1) <= 32) {
        a = p;
        break;
      }
    }
    YString inner = name.Mid(x + 1, z - x - 1);
    name.Delete(x - 1, z - x + 2);
    inner.Append(YString(" "));
    name.Insert(a, inner);
  }
}

void ReplaceAllNoCase(YString& name, const YString& from, const YString& to) {
  int32_t at = name.FindNoCase(from, 0);
  while (at >= 0) {
    name.ReplaceRange(at, from.GetLength(), to);
    at = name.FindNoCase(from, at + to.GetLength());
  }
}

void SplitForSimilarity(YString text, YStringArray& words) {
  text.Replace(u'(', u' ');
  text.Replace(u')', u' ');
  text.SplitAlphanumericWords(words, true);
}

}  // namespace

YString YAudioPluginBase::GetParameterName(int32_t row, bool full) {
  if (row < 0 || row >= table.GetCount()) return YString();
  const YParameterRecord& record = table[row];
  YString stored = RowName(record);
  YParameter* parameter = record.parameter;
  if (parameter != nullptr && parameter->HasDisplayName()) {
    const YString display = parameter->GetDisplayName(full);
    if (!record.isChildRow || full) return display;
    const int32_t last = stored.FindLast(kDash, stored.GetLength());
    if (last < 0) return stored;
    YString text = stored.Mid(0, last + kDash.GetLength());
    text.Append(display);
    int32_t at = text.Find(kDash);
    while (at >= 0) {
      text.ReplaceRange(at, kDash.GetLength(), YString(" "));
      at = text.Find(kDash, at + 1);
    }
    return text;
  }
  if (full) return stored;
  const int32_t last = stored.FindLast(kDash, stored.GetLength());
  if (last < 0) return stored;
  YString text = stored.Mid(last + kDash.GetLength(), stored.GetLength());
  text.Append(YString(" ("));
  text.Append(stored.Mid(0, last));
  text.Append(YString(")"));
  return text;
}

YString YAudioPluginBase::ComputeParameterNamesSignature() {
  if ((flagsA & kNestedChild) != 0 || hostInterface_ == nullptr) return YString();
  YMD5Stream md5;
  const int32_t count = GetPublicParameterCount();
  for (int32_t i = 0; i < count; ++i) {
    const YString parameterName = GetParameterName(i, true);
    const int32_t n = parameterName.GetLength();
    for (int32_t k = 0; k < n; ++k) {
      char16_t u = parameterName.GetAt(k);
      if (u >= 256) u = FoldAccent(u);
      // A unit with no base letter in Latin-1 stands as '?'.
      const auto byte = static_cast<uint8_t>(u < 256 ? u : u'?');
      md5.Write(&byte, 1);
    }
  }
  md5.Finalize();
  YMemoryStream digest;
  md5.CopyDigest(digest);
  static const char kHex[] = "0123456789ABCDEF";
  char text[33] = {};
  const uint8_t* bytes = digest.GetData();
  for (int32_t i = 0; i < 16 && i < digest.GetSize(); ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 15];
  }
  return YString::ConstructFromAscii(text);
}

void YAudioPluginBase::UpdateHostParameterNames(bool force) {
  if (hostInterface_ == nullptr) return;
  const YString signature = ComputeParameterNamesSignature();
  const bool changed = signature.GetLength() != parameterNamesSignature_.GetLength() ||
                       signature.CompareNoCase(0, parameterNamesSignature_, 0, signature.GetLength()) != 0;
  if (!force && !changed) return;
  hostInterface_->UpdateParameterNames();
  parameterNamesSignature_ = signature;
}

void YAudioPluginBase::ClearParameterWordCache() { parameterWordCache_.Clear(); }

int32_t YAudioPlugin::FindParameterIndexByName(const YString& parameterName, YString* out) {
  // No name refers to no row; an empty table has none to give.
  if (parameterName.IsEmpty() || table.GetCount() == 0) return -1;
  int32_t found = GetParameterIndex(parameterName);
  if (found >= 0) return found;
  {
    YString copy = parameterName;
    if (TranslateParameterName(copy)) {
      found = GetParameterIndex(copy);
      if (found >= 0) return found;
    }
  }
  const YString region("Region selection - ");
  const int32_t regionAt = parameterName.Find(region);
  if (regionAt >= 0) {
    YString copy = parameterName;
    copy.ReplaceRange(regionAt, region.GetLength(), YString("Legato - "));
    found = GetParameterIndex(copy);
    if (found >= 0) return found;
  }
  // Older naming schemes, rewritten step by step.
  YString working = parameterName;
  ReplaceAllNoCase(working, YString("Equalizer band"), YString("EQ"));
  const YString velocity(" - Velocity max");
  if (working.GetLength() >= velocity.GetLength() &&
      working.CompareNoCase(working.GetLength() - velocity.GetLength(), velocity, 0,
                            velocity.GetLength()) == 0) {
    working.Delete(working.GetLength() - 12, 12);
    working.Append(YString("Enable"));
  }
  MoveParentheses(working);
  if (StartsWith(working, "MIDI controllers - Controller ")) {
    working.ReplaceRange(0, 30, YString("MIDI controllers - "));
  }
  if (StartsWith(working, "MIDI note controllers - Note controller ")) {
    working.ReplaceRange(0, 40, YString("MIDI note controllers - "));
  }
  bool similar = false;
  found = GetParameterIndex(working);
  if (found < 0) {
    const int32_t multiAt = working.FindNoCase(YString("MultiParameter "), 0);
    if (multiAt >= 0) {
      working.ReplaceRange(multiAt, 15, YString("Param "));
      if (multiAt == 0 && working.GetLength() >= 10) working.Insert(0, YString("MultiParameters - "));
    }
    if (StartsWith(working, "LFO ") || StartsWith(working, "Modulators - LFO ")) {
      working.Delete(0, working.GetAt(0) == u'L' ? 4 : 17);
      int32_t number = 0;
      YString::ParseInteger(working, number, 0);
      working.Delete(0, number > 9 ? 5 : 4);
      RenameLinkSetting(working);
      YFormatter f{YString("Modulators - Mod {0} - {1}")};
      f.Arg(YString::FromInteger(number)).Arg(working);
      working = f.GetText();
    }
    found = FindRowByName(working);
  }
  if (found < 0) {
    const YString param("MultiParameters - Param ");
    const int32_t at = working.Find(param);
    if (at >= 0) {
      int32_t p = at + param.GetLength();
      while (p < working.GetLength() && working.GetAt(p) >= u'0' && working.GetAt(p) <= u'9') ++p;
      p += 3;
      YString rest = working.Mid(p, working.GetLength());
      if (!rest.IsEmpty() && RenameLinkSetting(rest)) {
        working = working.Mid(0, p);
        working.Append(rest);
      }
    }
    found = FindRowByName(working);
  }
  if (found < 0) {
    YString banded("Band 1 - ");
    banded.Append(working);
    found = FindRowByName(banded);
    if (found < 0 && StartsWith(working, "Band 1 - ") && working.GetLength() >= 9) {
      found = FindRowByName(working.Mid(9, working.GetLength()));
    }
  }
  if (found < 0) {
    const YStringSearch search(working, false);
    for (int32_t i = 0; i < table.GetCount() && found < 0; ++i) {
      if (search.Find(RowName(table[i]), 0) >= 0) found = i;
    }
  }
  if (found < 0) {
    YStringArray allWords;
    SplitForSimilarity(working, allWords);
    YStringArray words;
    for (int32_t i = 0; i < allWords.GetCount() && i < kMaximumNameWords; ++i) words.Add(allWords[i]);
    if (parameterWordCache_.GetCount() == 0) {
      for (int32_t i = 0; i < table.GetCount(); ++i) {
        auto* rowWords = new YStringArray;
        SplitForSimilarity(RowName(table[i]), *rowWords);
        parameterWordCache_.Add(rowWords);
      }
    }
    int32_t best = 0;
    int32_t bestScore = 0;
    for (int32_t i = 0; i < parameterWordCache_.GetCount() && i < table.GetCount(); ++i) {
      const int32_t score = words.CountCommonWords(*parameterWordCache_[i]);
      if (score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
    // A name that shares no word with any row names none of them: the reference stays
    // unresolved rather than driving the first row.
    if (bestScore == 0) return -1;
    found = best;
    similar = true;
  }
  const YString rowName = RowName(table[found]);
  // The caller may pass its own stored name as out: the line is made first.
  YString line = parameterName;
  line.Append(YString("   >>>>   "));
  line.Append(rowName);
  if (similar) line.Append(YString("   (similarity!)"));
  line.Append(YString("\n"));
  settings->parameterReplacementLog.Append(line);
  if (out != nullptr) *out = rowName;
  return found;
}
