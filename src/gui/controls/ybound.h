#pragma once
// A value that a control either owns or shares with its owner: the pointer names the value
// in use, the own one when nothing outside is bound. Check boxes and buttons share bytes
// (YBoundBool), colour controls integers (YBoundInt).
#include <cstdint>

template <typename T>
struct YBound {
  T own = 0;
  T* current = &own;
  bool set = false;

  YBound() = default;
  YBound(const YBound& other) { *this = other; }
  YBound& operator=(const YBound& other) {
    own = other.own;
    set = other.set;
    current = other.current == &other.own ? &own : other.current;
    return *this;
  }

  // A value to store, or an outside value to share.
  static YBound Value(T value) {
    YBound b;
    b.own = value;
    b.set = true;
    return b;
  }
  static YBound Bind(T* variable) {
    YBound b;
    if (variable != nullptr) b.current = variable;
    return b;
  }
  bool IsBound() const { return current != &own; }
  T Get() const { return *current; }
  void Put(T value) { *current = value; }
  // Takes an argument: an outside value binds to it, a set value is stored (through the
  // binding in use); anything else changes nothing. True when the value changed.
  bool Take(const YBound& argument) {
    const T before = *current;
    if (argument.IsBound()) {
      current = argument.current;
    } else if (argument.set) {
      *current = argument.own;
    }
    set = true;
    return *current != before;
  }
};

using YBoundBool = YBound<uint8_t>;
using YBoundInt = YBound<int32_t>;
