#pragma once
// One object of a type for the whole process, made at its first use by whichever thread
// comes first and kept until the library's statics go (a host unloads the library); from
// then on there is none, and callers do without it (make their own).
#include <atomic>

template <typename T>
class YProcessShared {
 public:
  // The object, made at the first call; null once the library's statics are going.
  static T* Get() {
    if (gone.load(std::memory_order_relaxed)) return nullptr;
    static Holder holder;
    return &holder.value;
  }

 private:
  struct Holder {
    T value;
    ~Holder() { gone.store(true, std::memory_order_relaxed); }
  };
  static inline std::atomic<bool> gone{false};
};
