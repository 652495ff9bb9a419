/*
 * Keeps the exporter in one process-wide atomic pointer, so installing and reading it need no
 * lock.
 */
#include "gui/description/ymanualexport.h"

#include <atomic>

namespace {

constinit std::atomic<YManualPageExport> g_exporter{nullptr};

}  // namespace

YManualPageExport SetManualPageExport(YManualPageExport exporter) {
  return g_exporter.exchange(exporter, std::memory_order_acq_rel);
}

YManualPageExport GetManualPageExport() { return g_exporter.load(std::memory_order_acquire); }
