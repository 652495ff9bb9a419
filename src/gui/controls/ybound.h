#pragma once
// A plain value that a control either keeps itself or shares with its owner: the pointer
// names the value in use, the record's own field when nothing outside is bound. Controls
// that keep a selection, a state, a colour or a view hold one; callers hand them another
// record to bind, to assign or to go back to the own field.
#include <cstdint>

template <typename T>
struct YBoundRecord {
  T own{};
  T* current = &own;
  // The caller's record carries a value to assign (the changed flag).
  bool set = false;

  YBoundRecord() = default;
  YBoundRecord(const YBoundRecord& other) { *this = other; }
  YBoundRecord& operator=(const YBoundRecord& other) {
    own = other.own;
    set = other.set;
    current = other.current == &other.own ? &own : other.current;
    return *this;
  }

  // A value to store, a variable to share, or nothing (the own field).
  static YBoundRecord Value(T value) {
    YBoundRecord b;
    b.own = value;
    b.set = true;
    return b;
  }
  static YBoundRecord Bind(T* variable) {
    YBoundRecord b;
    if (variable != nullptr) b.current = variable;
    return b;
  }
  bool IsBound() const { return current != &own; }
  T Get() const { return *current; }
  void Put(T value) { *current = value; }

  // Takes a caller's record: one bound elsewhere binds this record to that variable, one
  // with a value writes it through the current binding, any other brings the record back
  // to its own field. True when the binding or the value in use changed.
  bool Take(const YBoundRecord& request) {
    if (request.IsBound()) {
      if (current == request.current) return false;
      current = request.current;
      return true;
    }
    if (request.set) {
      if (*current == request.own) return false;
      *current = request.own;
      return true;
    }
    if (!IsBound()) return false;
    current = &own;
    return true;
  }
};

using YBoundBool = YBoundRecord<uint8_t>;
using YBoundInt = YBoundRecord<int32_t>;
using YBoundDouble = YBoundRecord<double>;
