/*
 * Builds the marks of graph axes and decides which of them carry labels in a given window. The
 * range builders take the lock, empty the items and append marks in axis order, with level 0 as
 * the coarsest; input they refuse leaves the scale empty. Layout takes the first and last marks as
 * the ends of the axis and fits the others between them, coarse levels first. It writes pixels and
 * extents into the marks themselves, so it holds the same lock. The scale set builds the scale for
 * its kind at the first layout and forwards to it.
 */
#include "dsp/analysis/yscale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

namespace {

YString Text(const std::string& s) { return YString::ConstructFromAscii(s.c_str()); }

std::string Fixed(double v, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

// The coarsest spacing that v is a multiple of sets its level. With hint 20, d1 5 and d2 1, 40
// gives 0, 25 gives 1 and 23 gives 2; negative values follow the same rule.
int32_t LevelOf(int64_t v, int32_t hint, int32_t d1, int32_t d2) {
  if (v % hint == 0) return 0;
  if (v % d1 == 0) return 1;
  if (v % d2 == 0) return 2;
  return 3;
}

// Hints below 1 count as 1, so that the level rule never divides by 0.
int32_t SaneHint(int32_t hint) { return std::max(hint, 1); }

// The rows of the frequency scale: 1 to 9.5 by 0.5 in every decade up to 9500, then the
// five rows above 10 kHz.
struct FrequencyRow {
  double frequency;
  int32_t level;
  std::string label;
};

std::string FrequencyLabel(double f) {
  if (f < 1000) {
    const double whole = std::floor(f);
    return f == whole ? std::to_string(static_cast<int64_t>(f)) : Fixed(f, 1);
  }
  const double k = f / 1000;
  const double whole = std::floor(k);
  return (k == whole ? std::to_string(static_cast<int64_t>(k)) : Fixed(k, 1)) + "k";
}

int32_t FrequencyLevel(double mantissa) {
  if (mantissa != std::floor(mantissa)) return 2;
  const int32_t m = static_cast<int32_t>(mantissa);
  return m == 1 || m == 2 || m == 5 ? 0 : 1;
}

template <typename Row>
void AppendRow(Row* rows, int32_t& n, double f, int32_t level) {
  rows[n++] = Row{f, level, FrequencyLabel(f)};
}

}  // namespace

// ---- builders ----

void YScale::AddItem(double position, const YString& text, int32_t level) {
  auto item = std::make_unique<YScaleItem>(position, text, level);
  items.Add(item.get());
  item.release();
}

YScale::YScale(double low, double high, int32_t hint, const YString& unit) {
  SetUnitRange(low, high, hint, unit);
}

// Derives from the hint, which spaces the level 0 marks, the spacings of level 1 (d1), level 2
// (d2) and of all marks (step). Each divides the one before it, so counting by step from a
// multiple of the hint meets every coarser mark. A hint of 30 gives 6, 1, 1 and 1000 gives 200,
// 40, 8.
void YScale::GetTickSteps(int32_t h, int32_t& d1, int32_t& d2, int32_t& step) {
  if (h < 10) {
    d1 = d2 = step = 1;
    return;
  }
  // The hints whose divisors are fixed: {hint, d1, d2, step}.
  constexpr int32_t kFixed[9][4] = {{10, 2, 1, 1},  {12, 2, 1, 1},   {20, 5, 1, 1},
                                    {25, 5, 1, 1},  {50, 10, 2, 1},  {60, 20, 5, 1},
                                    {100, 20, 5, 1}, {180, 60, 10, 2}, {0, 0, 0, 0}};
  for (const auto& row : kFixed) {
    if (row[0] == h) {
      d1 = row[1];
      d2 = row[2];
      step = row[3];
      return;
    }
  }
  constexpr int32_t kDivisors[7] = {5, 6, 8, 4, 9, 3, 2};
  // Divides by the first table entry that goes into v, so the order of the table decides the
  // result. A v that none divides, such as 11, stays as it is.
  auto stage = [&](int32_t v) {
    for (int32_t d : kDivisors) {
      if (v % d == 0) return v / d;
    }
    return v;
  };
  d1 = stage(h);
  d2 = stage(d1);
  step = stage(d2);
}

void YScale::SetIntegerRange(int32_t first, int32_t last, int32_t hint) {
  AddIntegerRange(first, last, hint, "");
}

void YScale::SetPercentRange(int32_t first, int32_t last, int32_t hint) {
  AddIntegerRange(first, last, hint, "%");
}

void YScale::AddIntegerRange(int32_t first, int32_t last, int32_t hint, const char* suffix) {
  YLock guard(&lock, true, true);
  items.Clear();
  hint = SaneHint(hint);
  int32_t d1, d2, step;
  GetTickSteps(hint, d1, d2, step);
  // Two int32_t bounds can lie further apart than an int32_t holds, hence the 64-bit difference.
  // The quotient is one less than the number of marks, so this test keeps the count within the
  // limit.
  if (last <= first || (static_cast<int64_t>(last) - first) / step >= kMaximumItems) return;
  for (int64_t v = first; v <= last; v += step) {
    AddItem(static_cast<double>(v - first) / (static_cast<double>(last) - first),
            Text(std::to_string(v) + suffix), LevelOf(v, hint, d1, d2));
  }
}

// Here end is the boundary after the last step, not a labelled value: 0 to 16 with a step of 1
// labels 0 to 15 at v / 16.
void YScale::SetStepRange(int32_t first, int32_t end, int32_t hint) {
  YLock guard(&lock, true, true);
  items.Clear();
  hint = SaneHint(hint);
  int32_t d1, d2, step;
  GetTickSteps(hint, d1, d2, step);
  if (end <= first || (static_cast<int64_t>(end) - first) / step >= kMaximumItems) return;
  for (int64_t v = first; v < end; v += step) {
    AddItem(static_cast<double>(v - first) / (static_cast<double>(end) - first),
            Text(std::to_string(v)), LevelOf(v, hint, d1, d2));
  }
  // Layout takes the last mark as the end of the axis, so an empty caption closes it instead of
  // the last step.
  AddItem(1.0, YString(), 0);
}

// Marks fall on whole numbers, but positions are measured from the exact bounds. With low 0.4 and
// high 10 the mark 0 lies at -0.4 / 9.6, slightly before the axis.
void YScale::SetUnitRange(double low, double high, int32_t hint, const YString& unit) {
  YLock guard(&lock, true, true);
  items.Clear();
  if (!std::isfinite(low) || !std::isfinite(high) || !(low < high - 1e-10)) return;
  hint = SaneHint(hint);
  int32_t d1, d2, step;
  GetTickSteps(hint, d1, d2, step);
  const double top = std::nearbyint(high);
  double first = std::nearbyint(low);
  if ((top - first) / step >= kMaximumItems) return;
  int64_t v = static_cast<int64_t>(first);
  const int64_t last = static_cast<int64_t>(top);
  // A range across zero starts at a multiple of the hint, so that the steps meet 0 and the other
  // multiples. The remainder of a negative v is negative, which moves the start towards zero: -50
  // with hint 20 becomes -40.
  if (v < 0 && last >= 0) v -= v % hint;
  YString suffix;
  if (unit.GetLength() > 0) {
    suffix = YString::ConstructFromAscii(" ");
    suffix.Append(unit);
  }
  for (; v <= last; v += step) {
    YString text = Text(std::to_string(v));
    text.Append(suffix);
    AddItem((static_cast<double>(v) - low) / (high - low), text, LevelOf(v, hint, d1, d2));
  }
}

YString FormatTimeLabel(int64_t ms, bool shortLabels) {
  if (ms == 0) return Text("0 s");
  if (shortLabels && ms % 1000 != 0) return Text(std::to_string(ms) + "ms");
  const char* sign = ms < 0 ? "-" : "";
  const int64_t magnitude = ms < 0 ? -ms : ms;
  if (magnitude % 1000 == 0) return Text(sign + std::to_string(magnitude / 1000) + " s");
  // Adding 1000 and cutting the first digit keeps the leading zeros: a remainder of 50 gives
  // "1050", then "050", and "05" once the trailing zero is dropped.
  std::string fraction = std::to_string(1000 + magnitude % 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return Text(sign + std::to_string(magnitude / 1000) + "," + fraction);
}

// Times are in seconds. If start, end and step are whole milliseconds, marks are counted in
// integers with finer levels inside each step; otherwise each step gets one mark of level 0.
void YScale::SetTimeRange(double start, double end, double step, double axisEnd) {
  YLock guard(&lock, true, true);
  items.Clear();
  // A step of 0 or less would never reach the end.
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(step) || !(start < end) ||
      !(step > 0)) {
    return;
  }
  auto whole = [](double v) { return std::fabs(v * 1000 - std::nearbyint(v * 1000)) < 1e-10; };
  if (whole(end) && whole(start) && whole(step)) {
    // The step serves as the hint: 0.25 s gives 250, with level 1 every 50 ms, level 2 every 10 ms
    // and a mark every 2 ms.
    const int32_t hint = SaneHint(static_cast<int32_t>(std::nearbyint(step * 1000)));
    int32_t d1, d2, s;
    GetTickSteps(hint, d1, d2, s);
    const bool shortLabels = std::nearbyint(end * 1000) <= 10000;
    // The default axisEnd means that none was given. Another value stretches marks and positions
    // to it, while the label style still follows end.
    const double e = (axisEnd != 1.7e308 ? axisEnd : end) * 1000;
    const double startMs = start * 1000;
    const int64_t last = static_cast<int64_t>(std::nearbyint(e));
    const int64_t first = static_cast<int64_t>(std::nearbyint(startMs));
    if (!(e > startMs) || (last - first) / s >= kMaximumItems) return;
    for (int64_t t = first; t <= last; t += s) {
      AddItem((t - startMs) / (e - startMs), FormatTimeLabel(t, shortLabels), LevelOf(t, hint, d1, d2));
    }
    return;
  }
  if ((end - start) / step >= kMaximumItems) return;
  for (int64_t i = 0;; ++i) {
    // Multiplying instead of adding up keeps rounding errors from growing with the number of
    // steps.
    const double f = start + i * step;
    if (f > end) break;
    AddItem((f - start) / (end - start),
            FormatTimeLabel(static_cast<int64_t>(std::nearbyint(f * 1000)), true), 0);
  }
}

YDecibelScale::YDecibelScale(int32_t top) {
  YLock guard(&lock, true, true);
  AddItem(0.0, Text("silence"), 0);
  constexpr int32_t kLevels[6] = {0, 2, 2, 1, 2, 2};
  top = std::clamp(top, -120, 1000);
  for (int32_t i = -120; i <= top; ++i) {
    // The factor is ln(10) / 20, so exp gives the amplitude ratio to top, and the square root
    // widens the quiet end. Top lies at 1, top - 12 near 0.5 and top - 40 at 0.1.
    const double position = std::sqrt(std::exp((i - top) * 0.11512925464970228));
    AddItem(position, Text(std::to_string(i) + " dB"), kLevels[std::abs(i) % 6]);
  }
}

YFrequencyScale& SharedFrequencyScale() {
  static YFrequencyScale scale(20, 20000);
  return scale;
}

// Positions are logarithmic, so equal ratios take equal room: from 20 to 20000, 200 lies at 1/3
// and 2000 at 2/3.
YFrequencyScale::YFrequencyScale(int32_t low, int32_t high) {
  YLock guard(&lock, true, true);
  // Four decades of 18 rows plus the five above make 77. AppendRow checks no bounds, so the array
  // must grow before more than three rows are added.
  FrequencyRow rows[80];
  int32_t n = 0;
  for (double decade = 1; decade < 10000; decade *= 10) {
    for (int32_t half = 2; half <= 19; ++half) {
      const double mantissa = half * 0.5;
      AppendRow(rows, n, mantissa * decade, FrequencyLevel(mantissa));
    }
  }
  AppendRow(rows, n, 10000, 0);
  AppendRow(rows, n, 12000, 2);
  AppendRow(rows, n, 15000, 2);
  AppendRow(rows, n, 18000, 2);
  AppendRow(rows, n, 20000, 0);
  if (!(low > 0) || !(high > low)) return;
  const double lnLow = std::log(static_cast<double>(low));
  const double lnHigh = std::log(static_cast<double>(high));
  for (int32_t i = 0; i < n; ++i) {
    const double rounded = std::nearbyint(rows[i].frequency);
    if (rounded < low) continue;
    if (rounded > high) break;
    AddItem((std::log(rows[i].frequency) - lnLow) / (lnHigh - lnLow), Text(rows[i].label),
            rows[i].level);
  }
}

// Each beat takes a sixteenth of the axis: "2.3" lies at 1/4 + 2/16 = 0.375.
YBarBeatScale::YBarBeatScale() {
  YLock guard(&lock, true, true);
  for (int32_t b = 1; b <= 4; ++b) {
    AddItem((b - 1) / 4.0, Text(std::to_string(b)), 0);
    for (int32_t k = 2; k <= 4; ++k) {
      AddItem((b - 1) / 4.0 + (k - 1) / 16.0, Text(std::to_string(b) + "." + std::to_string(k)), 1);
    }
  }
  AddItem(1.0, YString(), 0);
}

// ---- layout ----

namespace {

// The range a label takes along the axis, both ends included.
struct Placed {
  double pixel;
  int32_t start;
  int32_t end;
};

}  // namespace

// The end labels are placed without a test, then each inner mark is tried against its nearest
// placed neighbours. Labels are added to those already in layout, whereas ticks are replaced. An
// empty scale returns false; otherwise the result is true if the window spans a fifth of the axis
// or at least four marks count as visible.
bool YScale::Layout(YTextMeasurer* drawer, const int32_t rect[4], int32_t orientation,
                    YScaleLayout& layout, const YScaleLayoutOptions& options, double a, double b,
                    int32_t fontId) {
  YLock guard(&lock, true, true);
  const int32_t count = items.count;
  if (count == 0) return false;
  const bool whole = std::fabs(a) < 1e-10 && std::fabs(b - 1) < 1e-10;
  const double start = whole ? 0.0 : a;
  const double span = whole ? 1.0 : b - a;
  int32_t shown = 0;
  // The narrower the window, the finer the marks that may carry labels: a span of 0.3 allows
  // levels 0 and 1.
  if (!whole) shown = span > 0.5 ? 0 : span > 0.25 ? 1 : span > 0.1 ? 2 : 3;
  const bool horizontal = orientation == kScaleHorizontal;

  for (YScaleItem* item : items) {
    if (item->level > shown) continue;
    if (options.measure && drawer != nullptr) {
      if (fontId != -1) item->fontId = fontId;
      int32_t w = 0, h = 0;
      drawer->MeasureText(item->caption, item->fontId, item->captionOptions, w, h);
      item->extent = horizontal ? w : h;
    } else {
      item->extent = 0;
    }
  }
  // A vertical axis is computed upwards from 0 at its bottom edge and turned into screen
  // coordinates at the end.
  const int32_t s = horizontal ? rect[0] : 0;
  const int32_t e = horizontal ? rect[2] : rect[3] - rect[1];
  for (YScaleItem* item : items) {
    item->viewPosition = (item->position - start) / span;
    item->pixel = s + item->viewPosition * (e - s);
  }

  const int32_t firstLabel = layout.labels.count;
  YArray<Placed> placed;
  // rect[0] and rect[2] hold the range along the axis for now, even on a vertical one.
  auto makeLabel = [&](const YScaleItem& item, int32_t from, int32_t to) {
    auto label = std::make_unique<YScaleLabel>();
    label->caption = item.caption;
    label->fontId = item.fontId;
    label->pixel = item.pixel;
    label->position = item.position;
    label->viewPosition = item.viewPosition;
    label->extent = item.extent;
    label->rect[0] = from;
    label->rect[2] = to;
    return label;
  };
  int32_t visible = 0;
  auto countVisible = [&](int32_t from, int32_t to) {
    if (to >= s && from <= e) ++visible;
  };
  {
    YScaleItem& first = *items[0];
    const int32_t p = static_cast<int32_t>(first.pixel);
    const int32_t to = p + first.extent - 1;
    layout.labels.Add(makeLabel(first, p, to).release());
    placed.Add(Placed{first.pixel, p, to});
    countVisible(p, to);
  }
  if (count >= 2) {
    YScaleItem& last = *items[count - 1];
    const int32_t p = static_cast<int32_t>(last.pixel);
    const int32_t from = p - last.extent + 1;
    layout.labels.Add(makeLabel(last, from, p).release());
    placed.Add(Placed{last.pixel, from, p});
    countVisible(from, p);
  }

  YArray<YScaleTick> ticks;
  // The tick's pixel field holds a fraction of the window until the last loop scales it to the
  // rectangle.
  auto addTick = [&](const YScaleItem& item) {
    if (!whole && (item.viewPosition < 0 || item.viewPosition >= 1)) return;
    ticks.Add(YScaleTick{item.viewPosition, item.position});
  };
  if (count >= 3) {
    // Going level by level lets coarse marks claim room before finer ones.
    for (int32_t level = 0; level <= shown; ++level) {
      for (int32_t i = 1; i < count - 1; ++i) {
        YScaleItem& item = *items[i];
        if (item.level != level) continue;
        const int32_t p = static_cast<int32_t>(item.pixel);
        const int32_t from = p - item.extent / 2;
        const int32_t to = from + item.extent - 1;
        if (from + item.extent <= s || from > e) continue;
        ++visible;
        // The placed label at or after the pixel, by binary search.
        int32_t lo = 0, hi = placed.count;
        while (lo < hi) {
          const int32_t mid = (lo + hi) / 2;
          if (placed[mid].pixel < item.pixel - 1e-10) {
            lo = mid + 1;
          } else {
            hi = mid;
          }
        }
        // lo counts the placed labels before this mark. The clamp picks a valid pair even at
        // either extreme, and relies on both end labels being placed already.
        const int32_t following = std::clamp(lo, 1, placed.count - 1);
        const int32_t preceding = following - 1;
        const bool fits = from >= placed[preceding].end + options.gap &&
                          to <= placed[following].start - options.gap;
        if (!fits) {
          addTick(item);
          continue;
        }
        // Inserting at lo keeps the array sorted by pixel, which the next binary search needs.
        placed.InsertAt(lo, Placed{item.pixel, from, to});
        int32_t at = firstLabel;
        while (at < layout.labels.count && layout.labels[at]->pixel < item.pixel - 1e-10) ++at;
        layout.labels.InsertAt(at, makeLabel(item, from, to).release());
      }
    }
    // The first level too fine for labels is drawn as ticks; anything finer is left out.
    for (int32_t i = 1; i < count - 1; ++i) {
      if (items[i]->level == shown + 1) addTick(*items[i]);
    }
  }

  for (int32_t i = firstLabel; i < layout.labels.count; ++i) {
    YScaleLabel& label = *layout.labels[i];
    const int32_t from = label.rect[0];
    const int32_t to = label.rect[2];
    if (horizontal) {
      label.rect[1] = rect[1];
      label.rect[3] = rect[3];
    } else {
      label.rect[0] = rect[0];
      label.rect[2] = rect[2];
      label.pixel = rect[3] - label.pixel;
      // The direction flips, so the far end becomes the top edge: with rect[3] at 200, the range
      // 85 to 114 becomes 86 to 115.
      label.rect[1] = rect[3] - to;
      label.rect[3] = rect[3] - from;
    }
  }
  layout.ticks.Clear();
  layout.ticks.SetCapacity(ticks.count);
  for (const YScaleTick& t : ticks) {
    const double u = t.pixel;
    const double pixel = horizontal ? rect[0] + u * (rect[2] - rect[0]) : rect[3] - u * (rect[3] - rect[1]);
    layout.ticks.Add(YScaleTick{pixel, t.position});
  }
  return b - a >= 0.2 || visible >= 4;
}

// ---- the scale set ----

YScaleSet::~YScaleSet() {
  for (int32_t k = 8; k >= 0; --k) {
    delete scales[k];
    scales[k] = nullptr;
  }
}

bool YScaleSet::Layout(YTextMeasurer* drawer, const int32_t rect[4], int32_t orientation,
                       YScaleLayout& layout, const YScaleLayoutOptions& options, double viewStart,
                       double viewEnd, int32_t fontId) {
  if (kind < 1 || kind > 9) return false;
  // A reference to the slot, so that the scale built below is kept for later layouts of this kind.
  YScale*& scale = scales[kind - 1];
  if (scale == nullptr) {
    const YString dB = YString::ConstructFromAscii("dB");
    const YString lu = YString::ConstructFromAscii("LU");
    std::unique_ptr<YScale> built;
    switch (kind) {
      case 1: built = std::make_unique<YScale>(); built->SetPercentRange(0, 100, 20); break;
      case 2: built = std::make_unique<YScale>(); built->SetPercentRange(-100, 100, 20); break;
      case 3: built = std::make_unique<YDecibelScale>(0); break;
      case 4: built = std::make_unique<YScale>(-48, 48, 6, dB); break;
      case 5: built = std::make_unique<YScale>(-80, 0, 10, dB); break;
      case 6: built = std::make_unique<YScale>(-40, 0, 10, dB); break;
      case 7: built = std::make_unique<YScale>(-18, 9, 3, lu); break;
      case 8: built = std::make_unique<YScale>(-36, 18, 6, lu); break;
      default: built = std::make_unique<YScale>(-54, 27, 9, lu); break;
    }
    scale = built.release();
  }
  return scale->Layout(drawer, rect, orientation, layout, options, viewStart, viewEnd, fontId);
}

// ---- value texts ----

YString PercentValueText(double value) {
  const int decimals = std::fabs(value) >= 0.01 ? 1 : 2;
  return Text(Fixed(value * 100, decimals) + "%");
}

YString DecibelValueText(double value) {
  // Fixed writes a minus itself, and the tolerance leaves zero without a sign.
  return Text((value > 1e-10 ? "+" : "") + Fixed(value, 2) + " dB");
}
