/*
 * Shows a value through a user-written text template and turns typed text back into a value. Parse
 * takes the template apart into plain text and compiled formulas, and Format evaluates these and
 * inserts the results. Both directions compile on first use, keep the result and compile again
 * when the multiparameter's text has changed. They share one set of variables, so each public
 * conversion holds the lock from compiling to evaluating.
 */
#include "control/yvaluemodeexpression.h"

#include <algorithm>
#include <cmath>

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "core/ykeywordtable.h"
#include "core/yvalueformat.h"
#include "plugin/yaudioplugin.h"

namespace {

// A keyword's index is the case number in FormatKind, so the two must be changed together.
const char* const kFormatKinds[10] = {"",      "percents",  "volume", "panorama", "time",
                                      "phase", "frequency", "note",   "cents",    "noteandcents"};
YKeywordTable<10> g_formatKinds(kFormatKinds);

YString FormatKind(int32_t kind, int32_t decimals, double w) {
  switch (kind) {
    case 1:
      return FormatPercent(w);
    case 2:
      return FormatDecibels(w);
    case 3:
      return FormatPanorama(w);
    case 4:
      return FormatTimeMs(w);
    case 5:
      return FormatPhase(w);
    case 6:
      return FormatFrequency(w);
    case 7:
      // The note and cent formats get at least 1, which keeps zero, negative values and NaN out of
      // the conversion.
      return FormatNoteFromFrequency(w > 1 ? w : 1);
    case 8:
      return FormatCents(w > 1 ? w : 1);
    case 9:
      return FormatNoteAndCents(w > 1 ? w : 1);
    default:
      return YString::FromDouble(w, static_cast<int8_t>(decimals));
  }
}

}  // namespace

// SetVariables writes by position, so x must stay first and SR second; the names must also exist
// before any formula is parsed.
YValueModeExpression::YValueModeExpression() {
  Variables.Add(YString("x"));
  Variables.Add(YString("SR"));
}

// Example: "Cut {x*100;1} %" leaves the text "Cut  %" and one placeholder at position 4 with the
// formula x*100 and one decimal.
void YValueModeExpression::Parse(const YString& source) {
  TemplateSource = source;
  // Set before the parsing can fail, so a faulty template is not parsed again on each call; its
  // error text stays until the source changes.
  parsed = true;
  Placeholders.clear();
  YString work = source;
  try {
    int32_t p = 0;
    while (true) {
      int32_t open = -1;
      for (int32_t i = p; i < work.GetLength(); ++i) {
        if (work.GetAt(i) == u'{') {
          open = i;
          break;
        }
      }
      if (open < 0) break;
      int32_t close = -1;
      for (int32_t i = open + 1; i < work.GetLength(); ++i) {
        if (work.GetAt(i) == u'}') {
          close = i;
          break;
        }
      }
      if (close < 0) throw YException("", "Missing '}'", 0);
      const YString body = work.Mid(open + 1, close - open - 1);
      // Removing the braces at once makes the position an index into the final plain text, and the
      // search can resume at the same place.
      work.Delete(open, close - open + 1);
      ValuePlaceholder placeholder;
      placeholder.Position = open;
      YString formula = body;
      int32_t semicolon = -1;
      for (int32_t i = 0; i < body.GetLength(); ++i) {
        if (body.GetAt(i) == u';') {
          semicolon = i;
          break;
        }
      }
      if (semicolon >= 0) {
        formula = body.Mid(0, semicolon);
        const YString format = body.Mid(semicolon + 1, body.GetLength() - semicolon - 1);
        bool numeric = true;
        for (int32_t i = 0; i < format.GetLength(); ++i) {
          const char16_t c = format.GetAt(i);
          numeric = numeric && ((c >= u'0' && c <= u'9') || c == u'-');
        }
        // Digits and minus signs alone mean a number of decimals, held to 0..10: "12" gives 10 and
        // "-3" gives 0.
        if (numeric) {
          int32_t decimals = static_cast<int32_t>(format.ToDouble());
          placeholder.Decimals = decimals < 0 ? 0 : decimals > 10 ? 10 : decimals;
        } else {
          const int32_t kind = g_formatKinds.Find(format);
          // An unknown keyword falls back to a plain number with the default two decimals.
          placeholder.Kind = kind > 0 ? kind : 0;
        }
      }
      placeholder.Expression.reset(ExpressionEvaluator::Parse(formula, Variables));
      Placeholders.push_back(std::move(placeholder));
      p = open;
    }
    // The last placeholder first, so that each insert leaves the earlier positions valid.
    std::reverse(Placeholders.begin(), Placeholders.end());
    Template = work;
  } catch (const YException& error) {
    // The error message takes the place of the text. Dropping the placeholders parsed so far makes
    // Format return it unchanged.
    Template = error.message;
    Placeholders.clear();
  }
}

void YValueModeExpression::SetVariables(YMultiParameter& multi, double x) {
  Variables.entries[0].value = x;
  // Without an owner, formulas see a sample rate of 0.
  Variables.entries[1].value = multi.Owner != nullptr ? multi.Owner->SampleRate : 0;
}

YString YValueModeExpression::Format(YMultiParameter& multi, double x) {
  const std::lock_guard<std::mutex> guard(lock);
  if (!parsed || !SameTextNoCase(multi.VMExpression, TemplateSource)) Parse(multi.VMExpression);
  if (Placeholders.empty()) return Template;
  SetVariables(multi, x);
  YString text = Template;
  // The list runs from the rightmost position to the leftmost: with placeholders at 0 and 4, the
  // number at 4 goes in first and position 0 is unaffected.
  for (const ValuePlaceholder& placeholder : Placeholders) {
    const double w = placeholder.Expression->Evaluate(Variables);
    const YString number = FormatKind(placeholder.Kind, placeholder.Decimals, w);
    const int32_t at = placeholder.Position < text.GetLength() ? placeholder.Position : text.GetLength();
    text.ReplaceRange(at, 0, number);
  }
  return text;
}

// The number read from the text is the formula's x: typing 50 with the formula x/100 gives 0.5.
double YValueModeExpression::ToValue(YMultiParameter& multi, const YString& text) {
  const std::lock_guard<std::mutex> guard(lock);
  if (!compiled || !SameTextNoCase(multi.VMExpressionToValue, ToValueSource)) {
    compiled = true;
    ToValueSource = multi.VMExpressionToValue;
    ToValueExpression.reset();
    try {
      ToValueExpression.reset(ExpressionEvaluator::Parse(ToValueSource, Variables));
    } catch (const YException&) {
      // A formula that fails to parse leaves no expression, and the remembered source prevents
      // another attempt until the text changes.
      ToValueExpression.reset();
    }
  }
  const double number = text.ToDouble();
  // With no usable formula the typed number itself is the result, without the clamp that a
  // formula's result gets.
  if (ToValueExpression == nullptr) return number;
  SetVariables(multi, number);
  const double v = ToValueExpression->Evaluate(Variables);
  return ClampUnitInterval(v);
}
