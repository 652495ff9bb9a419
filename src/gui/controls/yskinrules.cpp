/*
 * Turns attribute text into the points, alphas and whole pixels that skinned controls work with.
 * Both attribute readers rely on HasAttribute selecting what the next GetAttribute returns.
 */
#include "gui/controls/yskinrules.h"

#include <cmath>

#include "core/yformatscanner.h"
#include "core/ystring.h"
#include "core/yvariant.h"
#include "io/yxmlitem.h"

int32_t yskin::Nearest(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

YPoint yskin::ScanPoint(const YString& text) {
  YPoint point;
  YFormatScanner comma("{0},{1}", text);
  comma.ReadInt(point.x).ReadInt(point.y);
  // For "3;4" the comma pattern does not read two numbers, so the semicolon pattern reads into the
  // same point again.
  if (comma.GetCount() != 2) {
    YFormatScanner semicolon("{0};{1}", text);
    semicolon.ReadInt(point.x).ReadInt(point.y);
  }
  return point;
}

YPoint ReadPointAttribute(const YXmlItem& item, const YString& key, YPoint fallback) {
  if (!item.HasAttribute(YHashedName(key))) return fallback;
  return yskin::ScanPoint(item.GetAttribute().ToString());
}

uint8_t ReadDisabledAlpha(const YXmlItem& item) {
  int32_t alpha = 30;
  if (item.parent != nullptr && item.parent->HasAttribute("disabledalpha")) {
    alpha = item.parent->GetAttribute().ToInt();
  }
  if (item.HasAttribute("disabledalpha")) alpha = item.GetAttribute().ToInt();
  return static_cast<uint8_t>(alpha);
}
