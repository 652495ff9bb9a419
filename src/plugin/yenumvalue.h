#pragma once
// The keyword values of the GUI descriptions: an index into a fixed list of names, written
// and read as the name. The fourteen types ("stdicon", "language", "threadpriority" ...)
// differ only in their list, its length and their default index; each list has one keyword
// table, built at its first lookup.
#include <cstdint>

#include "plugin/yvalue.h"

struct YEnumType {
  const char* name;  // the registered type name
  const char* const* keywords;
  int32_t count;
  int32_t defaultIndex;
  // The index of the keyword that equals the text (case and accents ignored), or -1.
  int32_t (*find)(const YString& text);
};

// The fourteen types, in the order the registry lists them.
const YEnumType* GetEnumTypes(int32_t& count);
// The type registered under name (case ignored), or null.
const YEnumType* FindEnumType(const YString& name);
// The type's keywords in index order ("stdicon" shares the icon table's list).
const char* const* GetEnumKeywords(const YEnumType& type);
// The "threadpriority" type: "Idle" to "Critical", "Normal" by default.
const YEnumType& GetThreadPriorityType();

class YEnumValue : public YChoiceValue {
 public:
  // Bound to variable, or to the own storage (which starts at index 0, not at the default).
  explicit YEnumValue(const YEnumType& type, int32_t* variable = nullptr);

  const YEnumType& GetType() const { return type; }
  // The index a text names: the type's default index for an empty text or one that names
  // no keyword (a number is not an index).
  int32_t IndexOfKeyword(const YString& text) const;

  void SetText(const YString& text) override;
  bool ParseText(const YString& text) override;
  void ReadAttributes(const YXmlItem& item) override;
  bool Step(int32_t delta) override;
  // The keyword's index itself, not a position.
  double ParseNormalized(const YString& text) override;
  // An index outside the list (a window-state file may hold one) is held to it.
  bool SetStep(int32_t index) override;

 private:
  const YEnumType& type;
};
