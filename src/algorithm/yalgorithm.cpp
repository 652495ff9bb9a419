/*
 * Turns a short text into a tree of processors by recursive descent. Parse strips whitespace and
 * moves one cursor over the text; Parser::Items reads a list of items, makes each processor
 * through CreateProcessor and the keyword table, hands it to its parent and calls itself for a
 * bracketed sub-list. A single item becomes the root itself, while a longer text, or one that
 * starts with a multiplier, is gathered in a serial container.
 */
#include "algorithm/yalgorithm.h"

#include <limits>
#include <memory>

#include "algorithm/yalgorithmallpass.h"
#include "algorithm/yalgorithmchannels.h"
#include "algorithm/yalgorithmcircular.h"
#include "algorithm/yalgorithmcomb.h"
#include "algorithm/yalgorithmcontainers.h"
#include "algorithm/yalgorithmcrossover.h"
#include "algorithm/yalgorithmdelay.h"
#include "algorithm/yalgorithmfdn.h"
#include "algorithm/yalgorithmfdn4.h"
#include "algorithm/yalgorithmfilter.h"
#include "algorithm/yalgorithmnoise.h"
#include "algorithm/yalgorithmpitch.h"
#include "algorithm/yalgorithmprocessor.h"
#include "algorithm/yalgorithmreverb.h"
#include "algorithm/yalgorithmreverbp.h"
#include "algorithm/yalgorithmbins.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"

namespace {

using Factory = YAlgorithmProcessor* (*)();

template <typename T>
YAlgorithmProcessor* Make() {
  return new T();
}

// One row of the keyword table. CreateProcessor takes the first row whose long or short name
// matches, so a new name must not repeat an earlier one.
struct Keyword {
  const char* longName;
  const char* shortName;  // null: none
  Factory create;         // null: the kind is not built yet
};

// In the order in which the rows are tried.
const Keyword kKeywords[] = {
    {"serial", "s", Make<YAlgorithmSerial>},
    {"parallel", "p", Make<YAlgorithmParallel>},
    {"parallelw", "pw", Make<YAlgorithmParallelW>},
    {"bypass", "b", Make<YAlgorithmBypass>},
    {"serialtap", "st", Make<YAlgorithmSerialTap>},
    {"serialtapw", "stw", Make<YAlgorithmSerialTapW>},
    {"serialtapfb", "stfb", Make<YAlgorithmFeedbackTaps>},
    {"level", "l", Make<YAlgorithmLevel>},
    {"levelc", "lc", Make<YAlgorithmLevelC>},
    {"comb", "c", Make<YAlgorithmComb>},
    {"combb", "cb", Make<YAlgorithmCombB>},
    {"xcomba", "x", Make<YAlgorithmXCombA>},
    {"xcombb", "xb", Make<YAlgorithmXCombB>},
    {"combn", "cn", Make<YAlgorithmCombN>},
    {"combnb", "cnb", Make<YAlgorithmCombNB>},
    {"xcombn", "xn", Make<YAlgorithmXCombN>},
    {"xcombnb", "xnb", Make<YAlgorithmXCombNB>},
    {"combni", "cni", Make<YAlgorithmCombNI>},
    {"xcombni", "xni", Make<YAlgorithmXCombNI>},
    {"allpass", "a", Make<YAlgorithmAllpass>},
    {"allpassn", "an", Make<YAlgorithmNestedAllpass>},
    {"delay", "d", Make<YAlgorithmDelay>},
    {"vibrato", "v", Make<YAlgorithmVibrato>},
    {"circularcomb", "cc", Make<YAlgorithmCircularComb>},
    {"xcircularcomb", "xc", Make<YAlgorithmCircularCombX>},
    {"circularallpass", "ca", Make<YAlgorithmCircularAllpass>},
    {"reverb", "r", Make<YAlgorithmReverb>},
    {"reverbd", "rd", Make<YAlgorithmReverbD>},
    {"reverbp", "rp", Make<YAlgorithmReverbP>},
    {"reverbpd", "rpd", Make<YAlgorithmReverbPD>},
    {"fdn4", nullptr, Make<YAlgorithmFDN4>},
    {"fdn4d", nullptr, Make<YAlgorithmFDN4D>},
    {"xfdn4", nullptr, Make<YAlgorithmXFDN4>},
    {"xfdn4d", nullptr, Make<YAlgorithmXFDN4D>},
    {"fdn", nullptr, Make<YAlgorithmFDN>},
    {"xfdn", nullptr, Make<YAlgorithmXFDN>},
    {"filter", "f", Make<YAlgorithmFilter>},
    {"filterl", "fl", Make<YAlgorithmDampLowFilter>},
    {"filterh", "fh", Make<YAlgorithmDampHighFilter>},
    {"filtera", "fa", Make<YAlgorithmRandomAllpass>},
    {"filteramod", "fam", Make<YAlgorithmModulatedAllpass>},
    {"swap", nullptr, Make<YAlgorithmSwap>},
    {"mono", nullptr, Make<YAlgorithmMono>},
    {"saturation", "sat", Make<YAlgorithmSaturation>},
    {"crossover", "cross", Make<YAlgorithmCrossover>},
    {"crossoverlp", "crosslp", Make<YAlgorithmCrossoverLP>},
    {"tremolo", nullptr, Make<YAlgorithmTremolo>},
    {"autopan", nullptr, Make<YAlgorithmAutopan>},
    {"pitch", nullptr, Make<YAlgorithmPitch>},
    {"freqshift", nullptr, Make<YAlgorithmFreqShift>},
    {"widening", nullptr, Make<YAlgorithmWidening>},
    {"lrtoms", nullptr, Make<YAlgorithmLRToMS>},
    {"mstolr", nullptr, Make<YAlgorithmMSToLR>},
    {"mul", nullptr, Make<YAlgorithmMul>},
    {"noise", nullptr, Make<YAlgorithmNoise>},
    {"convonoise", nullptr, Make<YAlgorithmConvoNoise>},
    {"spectral", nullptr, Make<YAlgorithmSpectral>},
    {"transient", nullptr, Make<YAlgorithmTransient>},
};

constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

bool Matches(const YString& name, const char* keyword) {
  return keyword != nullptr &&
         name.CompareNoCase(0, YString::ConstructFromAscii(keyword), 0, kWhole) == 0;
}

// A letter of a name: an ASCII letter, or a letter whose accent folds away to one.
bool IsNameLetter(char16_t unit) {
  const char16_t folded = FoldUnit(unit);
  return folded >= u'a' && folded <= u'z';
}

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

[[noreturn]] void Fail(const char* message) {
  throw YException(YString(), YString::ConstructFromAscii(message), 0);
}

[[noreturn]] void FailWith(const char* pattern, const YString& argument) {
  throw YException(YString(), YFormatter(YString::ConstructFromAscii(pattern)).Arg(argument), 0);
}

// The text being consumed from the front: instead of deleting what has been read, a cursor
// moves over one shared copy, which reads the same and keeps long texts linear.
struct Cursor {
  YString text;
  int32_t position = 0;

  bool AtEnd() const { return position >= text.GetLength(); }
  // The 0 returned at the end equals none of the characters tested for, so loops such as the one
  // in ReadDigits stop there without asking AtEnd.
  char16_t Peek() const { return AtEnd() ? 0 : text.GetAt(position); }
  YString Rest() const { return text.Mid(position, kWhole); }
};

// State shared by all levels of one parse: count is the value of "#", and created runs over the
// whole tree, so nested multipliers add up. "100a[100b[100c]]" would ask for over a million
// processors and is stopped at the 100001st.
struct Parser {
  int32_t count;
  int32_t created = 0;

  YAlgorithmProcessor* Items(Cursor& cursor, YAlgorithmProcessor* parent, int32_t depth);
};

// The multiplier's digits, saturated just above the largest accepted count so that no run
// of digits can overflow.
int32_t ReadDigits(Cursor& cursor) {
  int32_t n = 0;
  while (IsDigit(cursor.Peek())) {
    // The value stops growing once above 100: "1234" stays at 123 and "1009" becomes 1009, both
    // refused by the caller. The cursor still passes the remaining digits.
    if (n <= YAlgorithm::kMaxCount) n = n * 10 + (cursor.Peek() - u'0');
    ++cursor.position;
  }
  return n;
}

// Reads items until the text ends or a "]" closes the list. With a parent, the processors are
// added to it and the result is null; without one, the first processor made is returned to the
// caller, who owns it, and the cursor is left just behind that item.
YAlgorithmProcessor* Parser::Items(Cursor& cursor, YAlgorithmProcessor* parent, int32_t depth) {
  if (depth > YAlgorithm::kMaxNesting) {
    FailWith("Nesting deeper than {0} cannot be accepted.",
             YString::FromInteger(YAlgorithm::kMaxNesting));
  }
  for (;;) {
    while (cursor.Peek() == u';') ++cursor.position;
    if (cursor.AtEnd()) return nullptr;
    if (cursor.Peek() == u']') {
      ++cursor.position;
      return nullptr;
    }

    int32_t n = 1;
    const char16_t first = cursor.Peek();
    if (IsDigit(first) || first == u'#') {
      if (first == u'#') {
        ++cursor.position;
        n = count;
      } else {
        n = ReadDigits(cursor);
      }
      // Parse gives a container to text starting with a digit or "#", so this is reached by a
      // multiplier behind leading semicolons, as in ";2a". Without a parent there is nowhere to
      // put a second copy.
      if (parent == nullptr && n >= 2) {
        Fail("Incorrect algorithm - multiply without parent processor.");
      }
      if (n > YAlgorithm::kMaxCount) Fail("Count above 100 cannot be accepted.");
      if (cursor.AtEnd()) Fail("Unexpected end of the algorithm.");
    }
    if (n < 0) n = 0;

    YString name;
    const bool unnamed = cursor.Peek() == u'[';
    if (!unnamed) {
      if (!IsNameLetter(cursor.Peek())) {
        FailWith("Incorrect algorithm definition at '{0}'.", cursor.Rest());
      }
      const int32_t start = cursor.position;
      ++cursor.position;
      // Digits belong to a name after its first letter, as "fdn4" needs. "a2d" is therefore one
      // name, and a multiplier behind a name needs a semicolon: "a;2d".
      while (!cursor.AtEnd() && (IsNameLetter(cursor.Peek()) || IsDigit(cursor.Peek()))) {
        ++cursor.position;
      }
      name = cursor.text.Mid(start, cursor.position - start);
    }

    YString parameters;
    if (cursor.Peek() == u'(') {
      ++cursor.position;
      const int32_t start = cursor.position;
      // Inner parentheses stay in the parameter text: "f(a(1)b)" passes "a(1)b", because the first
      // ")" only brings the depth from 2 back to 1.
      int32_t depthOfParentheses = 1;
      while (!cursor.AtEnd()) {
        const char16_t c = cursor.Peek();
        if (c == u'(') {
          ++depthOfParentheses;
        } else if (c == u')') {
          if (depthOfParentheses == 1) break;
          --depthOfParentheses;
        }
        ++cursor.position;
      }
      parameters = cursor.text.Mid(start, cursor.position - start);
      if (!cursor.AtEnd()) ++cursor.position;  // the closing ")"
    }

    for (int32_t copy = 0; copy < n; ++copy) {
      if (++created > YAlgorithm::kMaxProcessors) {
        FailWith("More than {0} processors cannot be accepted.",
                 YString::FromInteger(YAlgorithm::kMaxProcessors));
      }
      // made owns the processor until the parent accepts it, so a throw before that frees it. A
      // root keeps this owner while its sub-list is parsed.
      std::unique_ptr<YAlgorithmProcessor> made(unnamed ? new YAlgorithmSerial()
                                                         : YAlgorithm::CreateProcessor(name));
      if (!made) FailWith("Unknown processor '{0}'.", name);
      if (!parameters.IsEmpty()) made->SetParameters(parameters);
      YAlgorithmProcessor* processor = made.get();
      if (parent != nullptr) {
        if (!parent->AddSubprocessor(processor)) {
          FailWith("Could not add '{0}', parent doesn't accept subprocessors.", name);
        }
        made.release();
      }
      if (cursor.Peek() == u'[') {
        // Each copy needs children of its own, so the sub-list is parsed once per copy. Earlier
        // copies read it through a duplicate cursor and leave the real one on "["; the last copy
        // moves the real one behind the "]". In "3s[a]" the "a" is read three times.
        if (copy + 1 < n) {
          Cursor own = cursor;
          ++own.position;
          Items(own, processor, depth + 1);
        } else {
          ++cursor.position;
          Items(cursor, processor, depth + 1);
        }
      }
      // Without a parent n is at most 1: the first processor made is the result.
      if (parent == nullptr) return made.release();
    }
  }
}

}  // namespace

namespace YAlgorithm {

// Returns null for an unknown name so that Items can put the name in its own message.
YAlgorithmProcessor* CreateProcessor(const YString& name) {
  for (const Keyword& row : kKeywords) {
    if (Matches(name, row.longName) || Matches(name, row.shortName)) {
      if (row.create == nullptr) ThrowNotImplemented(row.longName);
      return row.create();
    }
  }
  return nullptr;
}

YAlgorithmProcessor* Parse(YString text, int32_t count) {
  text.RemoveWhitespace();
  if (text.IsEmpty()) return nullptr;
  Parser parser{count};
  Cursor cursor{text, 0};
  const char16_t first = cursor.Peek();
  // A leading multiplier may produce several processors or none, so the container is made up
  // front: "2a" gives a serial with two allpasses.
  if (IsDigit(first) || first == u'#') {
    auto container = std::make_unique<YAlgorithmSerial>();
    parser.Items(cursor, container.get(), 0);
    return container.release();
  }
  std::unique_ptr<YAlgorithmProcessor> single(parser.Items(cursor, nullptr, 0));
  // One item that uses up the text is the root as it stands; text of nothing but semicolons gives
  // null here.
  if (cursor.AtEnd()) return single.release();
  auto container = std::make_unique<YAlgorithmSerial>();
  if (single) container->AddSubprocessor(single.release());
  // The same parser and cursor go on behind the first item, so created keeps counting. "a;d" ends
  // as a serial holding the allpass and the delay.
  parser.Items(cursor, container.get(), 0);
  return container.release();
}

}  // namespace YAlgorithm
