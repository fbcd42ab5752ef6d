// One call of the call history (`ZCALLRECORD` or the older `call` table).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

struct CallEntry {
  uint32_t deleted = 0;
  uint32_t isIncoming = 0;  // 1 when the direction column holds 0
  uint32_t duration = 0;    // seconds, when stored as a 1-to-4-byte integer
  std::u16string date;
  std::u16string address;  // the other party's number
  std::u16string contactName;
};

}  // namespace qm
