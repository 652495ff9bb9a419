#pragma once
// What the skinned-control tests share: attributes written as the description's texts and
// the message a reader refuses a description with.
#include <functional>

#include "core/yexception.h"
#include "core/yvariant.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace skintest {

inline void Set(YXmlItem* item, const char* key, const char* text) {
  YVariant value;
  value.SetText(testutil::U(text));
  item->SetAttribute(YHashedName(testutil::U(key)), value);
}

// The message of the YException the reader throws, or "no error".
inline YString ReadError(const std::function<void()>& read) {
  try {
    read();
  } catch (const YException& error) {
    return error.message;
  }
  return YString("no error");
}

}  // namespace skintest
