#include "platform/status.h"
#include "sqlite_reader/dumps/table_dumps.h"

namespace qm {

int dumpMessages(const std::string&, const std::string&, uint64_t) {
  return kInvalidInput;
}

}  // namespace qm
