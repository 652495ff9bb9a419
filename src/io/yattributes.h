#pragma once
// Reading single attributes of an XML element with a fallback. The fallback stands only for
// an attribute the element lacks: a present attribute is always converted through its
// YVariant, so a text that reads as no number gives what that conversion gives (mostly 0),
// never the fallback. Description, style, control and state readers all read this way.
//
// Each lookup goes through HasAttribute, so it leaves the element's attribute cache on the
// node it found.
#include <cstdint>

#include "core/ystring.h"

class YHashedName;
class YXmlItem;

namespace yxml {

// A key made at run time from an ASCII name, for readers that keep their keys in tables.
YHashedName AsciiKey(const char* name);

int32_t ReadInt(const YXmlItem& element, const YHashedName& name, int32_t fallback);
int64_t ReadInt64(const YXmlItem& element, const YHashedName& name, int64_t fallback);
double ReadDouble(const YXmlItem& element, const YHashedName& name, double fallback);
float ReadFloat(const YXmlItem& element, const YHashedName& name, float fallback);
// The variant's own truth: a number other than 0 (a real one at least 1e-10 from it), a
// text that reads as a non-zero 8-bit integer.
bool ReadBool(const YXmlItem& element, const YHashedName& name, bool fallback);
// The truth of skin descriptions: the value read as an integer (reals rounded to the
// nearest) is not 0. Differs from ReadBool for reals below one half and for texts beyond
// the 8-bit range ("256").
bool ReadFlag(const YXmlItem& element, const YHashedName& name, bool fallback);
YString ReadText(const YXmlItem& element, const YHashedName& name, const YString& fallback = YString());
// A colour 0xAARRGGBB written as hexadecimal text (HexTextToColor): eight digits are red,
// green, blue, alpha, any other count red, green, blue with alpha 255.
uint32_t ReadColour(const YXmlItem& element, const YHashedName& name, uint32_t fallback);

// The forms for readers that act only on a present attribute: out is set and true returned
// when the element has it; out stays as it is otherwise.
bool ReadIfPresent(const YXmlItem& element, const YHashedName& name, bool& out);
bool ReadIfPresent(const YXmlItem& element, const YHashedName& name, int32_t& out);
bool ReadIfPresent(const YXmlItem& element, const YHashedName& name, YString& out);

}  // namespace yxml
