// The texts of a multiparameter's value in its ten display modes, and typed texts back.
#include <cmath>

#include "control/ymultiparameter.h"
#include "control/yvaluemodeexpression.h"
#include "core/yformatter.h"
#include "core/yvalueformat.h"
#include "plugin/yaudioplugin.h"

namespace {

// Looks at the first unit alone, so "-6 dB" and "+abc" count as numeric while ".5" does not.
bool StartsNumeric(const YString& name) {
  if (name.IsEmpty()) return false;
  const char16_t c = name.GetAt(0);
  return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+';
}

// The rest of a name from its first unit that is neither a digit nor '+', '-' or '.'.
YString UnitOf(const YString& name) {
  // The space before a unit belongs to the result: "+12.5 dB" gives " dB", which can be appended
  // to a number as it is. A name of digits alone gives an empty text.
  for (int32_t i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name.GetAt(i);
    if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')) {
      return name.Mid(i, name.GetLength() - i);
    }
  }
  return YString();
}

bool IsWordUnit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Frees a busy flag on whatever path the function leaves. It may be created only after the flag
// was won; otherwise it would clear the flag of another caller.
struct GuardScope {
  std::atomic<int32_t>& flag;
  ~GuardScope() { flag.store(0); }
};

}  // namespace

// An index past the end wraps around: with 4 banks, 4 gives the name of bank 0. This lets callers
// ask for the neighbour of the last bank. A negative index gives an empty text.
YString YMultiParameter::BankName(int32_t k) const {
  if (k < 0 || BankCount <= 0) return YString();
  k %= BankCount;
  return k < BankNames.count ? BankNames[k] : YString();
}

double YMultiParameter::MapThroughFirstLink(double x) {
  if (Links.count == 0) return x;
  // Banks take their value from GetBankValueAt in FormatGuarded, so x passes unchanged here. In
  // the other modes the shape comes first, and its result is spread from 0..1 to -1..1 for
  // MapRange, so 0.5 becomes 0.
  if (Mode == kBanks) return x;
  YParameterLink* link = Links[0];
  if (link->ShapeEnabled) x = link->EvaluateShape(x);
  return ClampUnitInterval(link->MapRange(2 * x - 1, 0, link));
}

YString YMultiParameter::FormatByFirstParameter(double h) {
  YParameter* target = Links[0]->GetTarget();
  return target != nullptr ? target->FormatValue(h) : YString();
}

// The "Off" switches are tested on x before any step quantization, with a tolerance of 1e-10. What
// remains goes to FormatGuarded, which needs both the flag and the list lock. When either is
// taken, the caller gets a percentage rather than a wait.
YString YMultiParameter::FormatValueText(double x) {
  // Callers outside the plug-in (a host asking for the text of any value) may hand in values
  // beyond the range or no number at all; the bank arithmetic below turns them into integers.
  if (!(x >= 0)) x = 0;
  if (x > 1) x = 1;
  if (MinIsOff && x <= 1e-10) return YString("Off");
  if (MaxIsOff && x + 1e-10 >= 1) return YString("Off");
  if (OriginIsOff && std::fabs(Origin - x) < 1e-10) return YString("Off");
  int32_t expected = 0;
  // A target whose own text leads back to this multiparameter finds the flag taken and gets the
  // percentage, which ends the recursion. A second thread is answered the same way.
  if (!TextGuard.compare_exchange_strong(expected, 1)) return FormatPercent(x);
  GuardScope release{TextGuard};
  // The list lock keeps a concurrent load from deleting the links read here; a text asked
  // for while the list is busy is the plain percentage.
  YTryLock lock(&ListLock);
  if (!lock.IsHeld()) return FormatPercent(x);
  return FormatGuarded(x);
}

// Quantizes to the steps first, so each display mode below sees the stepped value. An expression
// applies in any Mode; outside Banks, the display modes that need bank names fall back to the
// percentage.
YString YMultiParameter::FormatGuarded(double x) {
  bool stepped = false;
  if (StepCount.value.Get() >= 2) {
    x = StepQuantize(x, StepCount.value.Get());
    stepped = true;
  }
  if (ValueMode == kValueModeExpression) {
    // Created at first use, here or in ParseGuarded. Both are entered with ListLock held, which
    // keeps two threads from creating it at once.
    if (ValueExpression == nullptr) ValueExpression = std::make_unique<YValueModeExpression>();
    return ValueExpression->Format(*this, x);
  }
  if (Mode != kBanks) {
    if (ValueMode == kValueModeFirstParameter) {
      return Links.count > 0 ? FormatByFirstParameter(MapThroughFirstLink(x)) : FormatPercent(x);
    }
    if (ValueMode == 1) return FormatPercentSigned(2 * x - 1);
    return FormatPercent(x);
  }
  const int32_t n = BankCount;
  // The position on the bank axis: with a span of 3, x = 0.5 gives p = 1.5, halfway between banks
  // 1 and 2. In the default rounding mode nearbyint takes ties to the even number, so both 1.5 and
  // 2.5 give 2.
  const double p = x * GetSpan();
  const int32_t nearest = static_cast<int32_t>(std::nearbyint(p));
  switch (ValueMode) {
    case 1:
      return FormatPercentSigned(2 * x - 1);
    case 2:
      return Links.count > 0 ? FormatByFirstParameter(GetBankValueAt(Links[0], x)) : FormatPercent(x);
    case 3:
      return BankName(nearest > 0 ? nearest : 0);
    case 4: {
      int32_t t = static_cast<int32_t>(p);
      double f = p - t;
      // A fraction within 0.001 of a bank shows that bank's name alone. In between, p = 1.25 gives
      // 75% of bank 1 and 25% of bank 2.
      if (f > 0.999) {
        ++t;
        f = 0;
      }
      const YString first = t >= 0 ? BankName(t) : YString();
      if (!(f >= 0.001)) return first;
      const YString second = t + 1 >= 0 ? BankName(t + 1) : YString();
      YFormatter text{YString("{0}% {1}, {2}% {3}")};
      text.Arg(YString::FromInteger(static_cast<int64_t>(std::nearbyint(100 - 100 * f))))
          .Arg(first)
          .Arg(YString::FromInteger(static_cast<int64_t>(std::nearbyint(100 * f))))
          .Arg(second);
      return text.GetText();
    }
    case 5:
    case 6: {
      if (AllowSteppedContinuous && !stepped) return BankName(nearest > 0 ? nearest : 0);
      int32_t i = static_cast<int32_t>(p);
      if (i < 0) i = 0;
      if (i > n - 1) i = n - 1;
      const YString first = BankName(i);
      // For the last bank this wraps to bank 0, whose name then has to start like a number too, or
      // the nearest name is shown instead.
      const YString second = BankName(i + 1);
      if (!StartsNumeric(first) || !StartsNumeric(second)) return BankName(nearest > 0 ? nearest : 0);
      const double a = first.ToDouble();
      const double b = second.ToDouble();
      const double d = p - i;
      double o;
      // Mode 5 goes in a straight line: 10 and 20 at d = 0.25 give 12.5. Mode 6 goes by equal
      // ratios: 100 and 10000 at d = 0.5 give about 1000. The floor of 1e-10 keeps zero and
      // negative bank numbers out of the division and the power.
      if (ValueMode == 5) {
        o = a + d * (b - a);
      } else {
        const double a1 = a > 1e-10 ? a : 1e-10;
        o = a1 * std::pow((b > 1e-10 ? b : 1e-10) / a1, d);
      }
      const double magnitude = std::fabs(o);
      YString text = YString::FromDouble(o, magnitude >= 1000 ? 0 : magnitude >= 100 ? 1 : 2);
      // A '+' on either neighbour marks the scale as signed, so a result above 1e-4 gets one too.
      // The unit comes from the first neighbour alone.
      if (o > 1e-4 && (first.GetAt(0) == u'+' || second.GetAt(0) == u'+')) {
        YString signed_("+");
        signed_.Append(text);
        text = signed_;
      }
      text.Append(UnitOf(first));
      return text;
    }
    case 7:
      return YString::FromDouble(p + 1, 2);
    case 8: {
      YString text = YString::FromDouble(p + 1, 2);
      text.Append(YString(" "));
      text.Append(BankName(nearest > 0 ? nearest : 0));
      return text;
    }
    default:
      return FormatPercent(x);
  }
}

// Finds by halving an x between lo and hi whose shape value is y. The comparison asks whether y
// lies on the same side of the values at lo and m; if so, lo moves up, else hi moves down, which
// works for rising and falling shapes. For a shape that returns x and y = 0.3, the first steps
// give hi = 0.5, then lo = 0.25. The width limit ends the search when y is never reached.
double YMultiParameter::InvertShape(double y, double lo, double hi, YParameterLink* shapeLink, double tolerance,
                                    double minimalWidth) {
  double g = shapeLink->EvaluateShape(lo);
  while (std::fabs(g - y) > tolerance && lo < hi - minimalWidth) {
    const double m = (lo + hi) * 0.5;
    const double o = shapeLink->EvaluateShape(m);
    if ((y < o) == (y <= g)) {
      lo = m;
      g = o;
    } else {
      hi = m;
    }
  }
  return lo;
}

// The length of the longest beginning of word found anywhere in text, ignoring the case of ASCII
// letters: "Room" in "roam" gives 2. The search may stop at the first length that fails, since a
// longer beginning contains it.
int32_t YMultiParameter::LongestPrefixMatch(const YString& word, const YString& text) {
  int32_t best = 0;
  for (int32_t k = 1; k <= word.GetLength(); ++k) {
    bool found = false;
    for (int32_t at = 0; at + k <= text.GetLength() && !found; ++at) {
      bool same = true;
      for (int32_t j = 0; j < k && same; ++j) same = Lower(word.GetAt(j)) == Lower(text.GetAt(at + j));
      found = same;
    }
    if (!found) break;
    best = k;
  }
  return best;
}

// Occurrences of either text in the other count by length, and the lengths are then taken off so
// that a closer name wins. For "hall", the name "Hall" gets 8 * 1000 - 8 = 7992 and "Large Hall" 4
// * 1000 - 14 = 3986.
int32_t YMultiParameter::BankNameMatchScore(const YString& name, const YString& text) {
  int32_t s = 0;
  if (!text.IsEmpty()) {
    for (int32_t at = name.FindNoCase(text, 0); at >= 0; at = name.FindNoCase(text, at + 1)) s += text.GetLength();
  }
  if (!name.IsEmpty()) {
    for (int32_t at = text.FindNoCase(name, 0); at >= 0; at = text.FindNoCase(name, at + 1)) s += name.GetLength();
  }
  if (s >= 1) return s * 1000 - text.GetLength() - name.GetLength();
  // Without a full occurrence, the name's runs of ASCII letters and digits are scored one by one:
  // "Big Room" against "roomy" gives 0 + 4.
  int32_t sum = 0;
  int32_t i = 0;
  while (i < name.GetLength()) {
    while (i < name.GetLength() && !IsWordUnit(name.GetAt(i))) ++i;
    const int32_t start = i;
    while (i < name.GetLength() && IsWordUnit(name.GetAt(i))) ++i;
    if (i > start) sum += LongestPrefixMatch(name.Mid(start, i - start), text);
  }
  return sum;
}

// The counterpart of FormatValueText with a flag of its own, so a parse does not block texts
// through the flag. A nested or simultaneous parse returns 0.
double YMultiParameter::ParseValueText(const YString& text) {
  int32_t expected = 0;
  if (!ParseGuard.compare_exchange_strong(expected, 1)) return 0;
  GuardScope release{ParseGuard};
  YLock lock(&ListLock, true, true);
  return ParseGuarded(text);
}

// Display modes that depend on banks are tried first. Where no pair of banks takes the text,
// control falls to the second switch, which also serves the other modes; its plain number
// conversions are not clamped here.
double YMultiParameter::ParseGuarded(const YString& text) {
  const int32_t n = BankCount;
  // A span of 0 would be a divisor below, so 1 takes its place.
  const double span = GetSpan() > 0 ? GetSpan() : 1;
  const double number = text.ToDouble();
  if (Mode == kBanks) {
    switch (ValueMode) {
      case 2:
        if (Links.count > 0 && n >= 2) {
          YParameterLink* link = Links[0];
          YParameter* target = link->GetTarget();
          double t = target != nullptr ? target->ParseValue(text) : 0;
          if (link->ShapeEnabled) t = InvertShape(t, 0, 1, link, 1e-10, 1e-10);
          for (int32_t i = 0; i + 1 < n; ++i) {
            const double a = link->BankValues[i];
            const double b = link->BankValues[i + 1];
            // The first pair of neighbours that encloses t wins, whether the values rise or fall.
            // With 0.2 and 0.6 in banks 0 and 1, t = 0.3 gives f = 0.25, and a span of 3 turns it
            // into 0.25 / 3.
            if (t >= std::min(a, b) - 1e-10 && t <= std::max(a, b) + 1e-10) {
              const double f = std::fabs(b - a) < 1e-10 ? 0 : (t - a) / (b - a);
              return ClampUnitInterval((i + f) / span);
            }
          }
        }
        break;
      case 3: {
        int32_t best = 0;
        int32_t bestScore = 0;
        for (int32_t i = 0; i < n; ++i) {
          const int32_t score = BankNameMatchScore(BankName(i), text);
          // The strict comparison lets the first of equal scores win; with no match at all the
          // result is bank 0.
          if (score > bestScore) {
            bestScore = score;
            best = i;
          }
        }
        return best / span;
      }
      case 4:
      case 7:
      case 8:
        // Typed bank numbers count from 1: "2.5" with a span of 3 gives 0.5.
        return ClampUnitInterval((number - 1) / span);
      case 5:
      case 6:
        for (int32_t i = 0; i + 1 < n; ++i) {
          const double a = BankName(i).ToDouble();
          const double b = BankName(i + 1).ToDouble();
          double f;
          if (ValueMode == 5) {
            // Two banks of one number take only that number.
            if (std::fabs(b - a) < 1e-8) {
              if (std::fabs(number - a) >= 1e-8) continue;
              f = 0;
            } else {
              f = (number - a) / (b - a);
            }
          } else {
            const double v1 = number > 1e-10 ? number : 1e-10;
            const double a1 = a > 1e-10 ? a : 1e-10;
            const double b1 = b > 1e-10 ? b : 1e-10;
            // The inverse of the ratio formula in FormatGuarded: 1000 between 100 and 10000 gives
            // 0.5.
            f = std::log(v1 / a1) / std::log(b1 / a1);
          }
          if (f >= -1e-10 && f <= 1.0000000001) return ClampUnitInterval((i + f) / span);
        }
        break;
      default:
        break;
    }
  }
  switch (ValueMode) {
    case kValueModeExpression:
      if (ValueExpression == nullptr) ValueExpression = std::make_unique<YValueModeExpression>();
      return ValueExpression->ToValue(*this, text);
    case kValueModeFirstParameter: {
      if (Links.count == 0) return number * 0.01;
      YParameter* target = Links[0]->GetTarget();
      const double t = target != nullptr ? target->ParseValue(text) : 0;
      double lo = 0;
      double hi = 1;
      double low = MapThroughFirstLink(lo);
      // Halves the range like InvertShape, but through the whole mapping of the first link; low
      // holds the mapped value at lo. The negated test also ends the search at once when the
      // difference is not a number.
      if (!(std::fabs(low - t) > 1e-10)) return 0;
      do {
        const double m = (lo + hi) * 0.5;
        const double y = MapThroughFirstLink(m);
        if ((t < y) != (t <= low)) {
          hi = m;
        } else {
          lo = m;
          low = y;
        }
      } while (std::fabs(low - t) > 1e-10 && lo < hi - 1e-10);
      return lo;
    }
    case 1:
      // Undoes the signed percentage: "-100" gives 0 and "50" gives 0.75.
      return number * 0.005 + 0.5;
    default:
      return number * 0.01;
  }
}

// ---- entry panels ----

namespace {

// The whole number at the start of a text (an optional '-' and decimal digits; 0 without
// digits). Read as a double, so a long run of digits cannot overflow.
double LeadingWholeNumber(const YString& text) {
  int32_t i = 0;
  const bool negative = text.GetLength() > 0 && text.GetAt(0) == u'-';
  if (negative) ++i;
  double number = 0;
  for (; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    if (c < u'0' || c > u'9') break;
    number = number * 10 + (c - u'0');
  }
  return negative ? -number : number;
}

bool IsUnit(const YString& unit, const char* name) {
  const YString wanted = YString::ConstructFromAscii(name);
  return unit.GetLength() == wanted.GetLength() && unit.CompareNoCase(0, wanted, 0, wanted.GetLength()) == 0;
}

}  // namespace

// Chooses the panels by the unit after the last space of the current text; without a space there
// are none. "440 Hz" gets the frequency panels, while "19.9 Hz" reads as 19 and does not. The
// length test for "ms" asks for something before the space.
void YMultiParameter::AttachValuePopups(YEditDialogWindow* dialog) {
  const YString text = Value.value.GetValueText();
  const int32_t space = text.FindLast(YString(" "), text.GetLength());
  if (space < 0) return;
  const YString unit = text.Mid(space + 1, text.GetLength() - space - 1);
  if (IsUnit(unit, "ms") && text.GetLength() > 3) {
    AddEntryPanelsForTime(dialog);
  } else if (IsUnit(unit, "kHz") || (IsUnit(unit, "Hz") && LeadingWholeNumber(text) > 19)) {
    AddEntryPanelsForFrequencies(20, 20000, dialog);
  }
}
