// The scan's progress reporter as an extractor sees it: a callback, its user pointer, and the
// slice of the progress bar [base, base + range] that the extraction may fill.
#pragma once

#include <cstdint>

namespace qm {

// (user, percent) -> 0 to go on; any other answer asks the extraction to stop.
using ExtractProgressFn = int (*)(void* user, int progress);

struct ProgressReport {
  ExtractProgressFn callback = nullptr;
  void* user = nullptr;
  int32_t base = 0;
  int32_t range = 0;

  bool present() const { return callback != nullptr; }
  // Hands `base + range / divisor` to the callback; its answer, or 0 without a callback.
  int reportPart(int32_t divisor) const { return report(base + range / divisor); }
  int report(int32_t value) const { return callback != nullptr ? callback(user, value) : 0; }
};

}  // namespace qm
