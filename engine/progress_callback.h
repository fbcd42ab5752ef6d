// The callbacks through which long operations report progress and learn that they must stop.
#pragma once

#include <string>

namespace qm {

// Scan progress: (user, percent) -> 0 to go on; any other answer stops the operation, which then
// returns that answer as its result.
using ProgressCallback = int (*)(void* user, int progress);

// Copy progress of a recovery: (user, percent, code so far, destination) -> 0 to go on.
using CopyProgressCallback = int (*)(void* user, int percent, int code,
                                     const std::u16string& destination);

}  // namespace qm
