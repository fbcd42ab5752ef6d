// Working records of an address book that has no full-text table (phones of iOS 4 and 5): its
// people (`ABPerson`) and their phone numbers and e-mail addresses (`ABMultiValue`), joined into
// contact entries by the contacts extraction.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// One row of `ABPerson`.
struct AbPerson {
  uint32_t deleted = 0;
  uint32_t rowId = 0;  // the person's key; 0 for recovered rows
  std::u16string first;
  std::u16string last;
  std::u16string organization;
};

// One row of `ABMultiValue`.
struct AbMultiValue {
  uint32_t deleted = 0;
  uint32_t recordId = 0;  // the person's key
  uint32_t property = 0;  // 3 phone number, 4 e-mail address, 22 home page
  std::u16string value;
};

}  // namespace qm
