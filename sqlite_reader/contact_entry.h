// One person of the address book, read from its full-text-search content table.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

struct ContactEntry {
  uint32_t deleted = 0;
  std::u16string email;          // column 17
  std::u16string postalAddress;  // column 18
  std::u16string socialProfile;  // column 19
  std::u16string homePage;       // column 20
  std::u16string phones;         // column 16: space-separated spellings as stored
  std::u16string company;        // column 7
  std::u16string name;           // column 1 followed directly by column 2
};

}  // namespace qm
