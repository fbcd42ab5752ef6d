// Result codes of databases that cannot be opened.
#pragma once

#include "platform/status.h"

namespace qm {

// An open error as an extractor returns it. The system's "no such file" code has the value of
// kStopped, which ends a whole scan; a missing database is missing input instead.
inline int OpenFailure(int rc) {
  return rc == kStopped ? kInvalidInput : rc;
}

}  // namespace qm
