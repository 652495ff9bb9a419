/*
 * Holds the default value and scaling axis of each named style metric in one constant table. Rows
 * are found by position: index constants in the header, such as kMetricWindowBorderSizeX = 24,
 * point straight into it, so a row that is moved or inserted shifts the meaning of those after it.
 * A new row needs kStyleMetricCount raised with it, and a count larger than the rows leaves
 * entries with a null key. The header also gives the table external linkage, which a const array
 * would otherwise lack.
 */
#include "gui/style/ystylemetrics.h"

namespace {
// One-letter names keep two rows on a line. The unnamed namespace stops them from clashing with
// names in other source files.
constexpr YMetricScaling N = YMetricScaling::kNone;
constexpr YMetricScaling X = YMetricScaling::kX;
constexpr YMetricScaling Y = YMetricScaling::kY;
}  // namespace

// "WindowBorderSizeY" is scaled horizontally: windows keep square borders at any scale.
const YStyleMetricRow kStyleMetrics[kStyleMetricCount] = {
    {"XSpaceInYContent", 4, X},         {"YSpaceInYContent", 2, N},
    {"XBorderInYContent", 2, X},        {"YBorderInYContent", 0, N},
    {"DefLayoutSpace", 1, N},           {"DefGridLayoutSpace", 8, X},
    {"ScrollerLayoutSpace", 1, X},      {"LabelSpace", 0, X},
    {"DefaultListBoxItemHeight", 14, N}, {"ListBoxItemCheckBoxSize", 8, N},
    {"DefaultTreeItemHeight", 14, N},   {"TreeItemCheckBoxSize", 8, N},
    {"TabSetLeftSize", 12, N},          {"TabSetRightSize", 12, N},
    {"TabSetOverlapSize", 0, N},        {"MenuBarLeftSize", 4, N},
    {"MenuBarRightSize", 4, N},         {"MenuBarOverlapSize", 0, N},
    {"MaxStdIconSizeX", 16, X},         {"MaxStdIconSizeY", 16, Y},
    {"MaxStdBitmapSizeX", 48, X},       {"MaxStdBitmapSizeY", 48, Y},
    {"HSplitterSize", 6, Y},            {"VSplitterSize", 6, X},
    {"WindowBorderSizeX", 3, X},        {"WindowBorderSizeY", 3, X},
    {"NoColor2ForTextAndShapes", 255, N}, {"AutoColorInvertLimit", 128, N},
    {"AutoColorInvertPhysical", 255, N}, {"BarMeterLineSize", 0, N},
    {"BarMeterAlpha", 0, N},            {"BarMeterBackgroundAlpha", 0, N},
    {"BarMeterColorize", 0, N},         {"BarMeterMinLightness", 32, N},
    {"SelectorGradient", 40, N},        {"SelectorAlpha", 200, N},
    {"ValueButtonAlpha", 50, N},        {"ValueButtonColorize", 0, N},
    {"GraphGridAlpha", 70, N},          {"GraphGridSmallAlpha", 35, N},
    {"GraphUnitsAlpha", 140, N},        {"PointGraphAlpha", 230, N},
    {"PointGraphAxisAlpha", 25, N},     {"UnitAlphaValueButton", 255, N},
    {"UnitAlphaSwitcher", 255, N},      {"UnitAlphaTracker", 255, N},
    {"UnitAlphaProgressBar", 255, N},   {"UnitColorizeValueButton", 0, N},
    {"UnitColorizeSwitcher", 0, N},     {"UnitColorizeTracker", 0, N},
};
