#pragma once
// The common base of objects that are owned through a pointer and deleted by whoever holds
// that pointer (owned-pointer arrays, fixed object tables), without knowing their type.

class YObject {
 public:
  YObject() = default;
  YObject(const YObject&) = default;
  YObject& operator=(const YObject&) = default;
  virtual ~YObject();
};
