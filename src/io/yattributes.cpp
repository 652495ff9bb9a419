/*
 * Reads typed attribute values in two steps that belong together: HasAttribute looks the name up,
 * and GetAttribute, which takes no name, returns the attribute that lookup found. No other lookup
 * on the same element may come between the two, or the value of another attribute would be
 * converted. The readers differ only in the YVariant conversion they apply and in whether a
 * missing attribute yields a fallback or a false result.
 */
#include "io/yattributes.h"

#include "core/ycolor.h"
#include "core/yvariant.h"
#include "io/yxmlitem.h"

namespace yxml {

YHashedName AsciiKey(const char* name) { return YHashedName(YString::ConstructFromAscii(name)); }

int32_t ReadInt(const YXmlItem& element, const YHashedName& name, int32_t fallback) {
  return element.HasAttribute(name) ? element.GetAttribute().ToInt() : fallback;
}

int64_t ReadInt64(const YXmlItem& element, const YHashedName& name, int64_t fallback) {
  return element.HasAttribute(name) ? element.GetAttribute().ToInt64() : fallback;
}

double ReadDouble(const YXmlItem& element, const YHashedName& name, double fallback) {
  return element.HasAttribute(name) ? element.GetAttribute().ToDouble() : fallback;
}

float ReadFloat(const YXmlItem& element, const YHashedName& name, float fallback) {
  return element.HasAttribute(name) ? element.GetAttribute().ToFloat() : fallback;
}

bool ReadBool(const YXmlItem& element, const YHashedName& name, bool fallback) {
  return element.HasAttribute(name) ? element.GetAttribute().ToBool() != 0 : fallback;
}

bool ReadFlag(const YXmlItem& element, const YHashedName& name, bool fallback) {
  // A real 0.3 rounds to 0 and is false here, though ReadBool takes it as true.
  return element.HasAttribute(name) ? element.GetAttribute().ToInt() != 0 : fallback;
}

YString ReadText(const YXmlItem& element, const YHashedName& name, const YString& fallback) {
  return element.HasAttribute(name) ? element.GetAttribute().ToString() : fallback;
}

uint32_t ReadColour(const YXmlItem& element, const YHashedName& name, uint32_t fallback) {
  // The text "FF000080" gives 0x80FF0000: alpha comes last in the text but first in the number.
  // The fallback is returned as it is, so it must already be in the number's order.
  return element.HasAttribute(name) ? HexTextToColor(element.GetAttribute().ToString()) : fallback;
}

bool ReadIfPresent(const YXmlItem& element, const YHashedName& name, bool& out) {
  if (!element.HasAttribute(name)) return false;
  out = element.GetAttribute().ToBool() != 0;
  return true;
}

bool ReadIfPresent(const YXmlItem& element, const YHashedName& name, int32_t& out) {
  if (!element.HasAttribute(name)) return false;
  out = element.GetAttribute().ToInt();
  return true;
}

bool ReadIfPresent(const YXmlItem& element, const YHashedName& name, YString& out) {
  if (!element.HasAttribute(name)) return false;
  out = element.GetAttribute().ToString();
  return true;
}

}  // namespace yxml
