#pragma once
// Two-way transfers of single attributes for Store operations: the same call writes a field
// when storing and reads it back when loading. A stored value equal to its default is left
// out, so that a default setting costs nothing in a state and a later change of the default
// reaches old states; a missing attribute loads as the default.
#include <cstdint>

#include "io/yarchive.h"
#include "io/yattributes.h"

class YString;

// Doubles closer than this to their default count as the default.
inline constexpr double kArchiveDoubleTolerance = 1e-10;

// Written when |value - fallback| >= 1e-10; loaded through YVariant::ToDouble.
void StoreDoubleAttribute(YArchive& archive, const YXmlKey& key, double& value, double fallback);
// Written (as 0 or 1) when it differs from fallback; loaded through YVariant::ToBool.
void StoreBoolAttribute(YArchive& archive, const YXmlKey& key, bool& value, bool fallback);
// Written when it differs from fallback; loaded through YVariant::ToInt.
void StoreIntAttribute(YArchive& archive, const YXmlKey& key, int32_t& value, int32_t fallback);

// Plain writers.
void SetDoubleAttribute(YXmlItem& item, const YXmlKey& key, double value);
void SetIntAttribute(YXmlItem& item, const YXmlKey& key, int32_t value);
void SetBoolAttribute(YXmlItem& item, const YXmlKey& key, bool value);
void SetTextAttribute(YXmlItem& item, const YXmlKey& key, const YString& text);
void SetTextAttribute(YXmlItem& item, const YXmlKey& key, const char* text);

// The name of a list entry: the prefix followed by the index in decimal ("Item3").
YString NumberedName(const char* prefix, int32_t n);
// A list entry in either stored form: the older child item with its required "value" (its
// absence throws), or the attribute; fallback when neither is there.
double GetNumberedEntry(const YXmlItem& item, const YString& name, double fallback);
