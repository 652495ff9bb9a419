#include "control/ymultiparameter.h"

#include <atomic>

namespace {
std::atomic<YMultiParameterFactory> g_factory{nullptr};
}  // namespace

YMultiParameterFactory GetMultiParameterFactory() { return g_factory.load(std::memory_order_acquire); }

YMultiParameterFactory SetMultiParameterFactory(YMultiParameterFactory factory) {
  return g_factory.exchange(factory, std::memory_order_acq_rel);
}
