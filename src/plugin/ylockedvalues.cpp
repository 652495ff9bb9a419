/*
 * Saves the normalized values of the linked parameters before a load and writes them back
 * afterwards. Each capture is paired with a restore, and captureNesting lets only the outermost
 * pair touch the values.
 */
#include "plugin/ylockedvalues.h"

#include <algorithm>

#include "core/ylock.h"
#include "plugin/yaudiopluginbase.h"
#include "plugin/yparameter.h"

void YParamLockValues::CaptureLockedValues() {
  // Only the outermost capture decides, so that a load which switches the lock on or off
  // cannot unbalance the nesting for the instance's life.
  if (captureNesting == 0) {
    captured = enabled;
    // The nesting stays 0, so a restore returns at its first test.
    if (!captured) return;
    YLock guard(lock, true, true);
    YParameterTable* table = owner != nullptr ? &owner->GetTable() : nullptr;
    const int32_t n = GetLockedLinkCount();
    for (int32_t i = 0; i < n; ++i) {
      YLockedLink& link = GetLockedLink(i);
      const bool inside = table != nullptr && link.row >= 0 && link.row < table->GetCount();
      double v = inside ? (*table)[link.row].parameter->GetNormalized() : 0;
      // The lower bound is applied last; an unresolved row starts from 0, so a range of 0.2 to 0.8
      // records 0.2.
      v = std::max(std::min(v, link.upper), link.lower);
      link.changed = 1;
      if (link.storedValue != v) link.storedValue = v;
    }
  }
  ++captureNesting;
}

void YParamLockValues::RestoreLockedValues() {
  if (captureNesting <= 0) return;
  if (captureNesting == 1 && captured && owner != nullptr) {
    YLock guard(lock, true, true);
    YParameterTable& table = owner->GetTable();
    const int32_t n = GetLockedLinkCount();
    for (int32_t i = 0; i < n; ++i) {
      YLockedLink& link = GetLockedLink(i);
      // The load may have changed the table, so the row is checked again.
      if (!link.enabled || link.row < 0 || link.row >= table.GetCount()) continue;
      YParameter* parameter = table[link.row].parameter;
      if (parameter->SetNormalized(link.storedValue))
        parameter->SetTargetNormalized(link.storedValue);
    }
  }
  --captureNesting;
}
