#pragma once
// A record of what few objects of a class set, kept aside behind one pointer, so that the
// thousands of objects an instance that set none of it carry a word instead of the fields.
// It is made the first time a field is set, which happens off the audio thread (construction,
// set-up, a load, the editor); any thread may read it. It is published whole: a reader on
// another thread sees it made or not at all, and two threads that make it at once keep the
// one published first.
#include <atomic>
#include <memory>

template <class T>
class YSideRecord {
 public:
  YSideRecord() = default;
  ~YSideRecord() { delete kept.load(std::memory_order_acquire); }
  YSideRecord(const YSideRecord&) = delete;
  YSideRecord& operator=(const YSideRecord&) = delete;

  // Null while nothing was set.
  const T* Get() const { return kept.load(std::memory_order_acquire); }
  T* Get() { return kept.load(std::memory_order_acquire); }
  // Never on the audio thread: the first call allocates.
  T& Make() {
    T* existing = kept.load(std::memory_order_acquire);
    if (existing != nullptr) return *existing;
    auto made = std::make_unique<T>();
    if (kept.compare_exchange_strong(existing, made.get(), std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      return *made.release();
    }
    return *existing;
  }

 private:
  std::atomic<T*> kept{nullptr};
};
