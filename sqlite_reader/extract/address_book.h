// The people of an address book as contact entries, whatever its age: read from its full-text
// content table, or, in an address book without one (phones of iOS 4 and 5), joined from
// `ABPerson` and `ABMultiValue`. The phone text keeps the full-text table's form either way:
// space-separated numbers with a trailing space.
#pragma once

#include <cstdint>
#include <vector>

#include "sqlite_reader/address_book_records.h"
#include "sqlite_reader/contact_entry.h"

namespace qm {

class PageReader;

// Appends the people of the open address book to `contacts` (live ones first, then recovered
// ones, names joined by JoinContactName) and sets `highestKey` to the highest person key seen.
// Returns 0 or the last read error (the people read before it stay).
int ReadAddressBook(PageReader& reader, std::vector<ContactEntry>& contacts, uint64_t& highestKey);

// Joins people with their numbers (property 3, each in the spellings the full-text table gives
// a number), e-mail addresses (4) and home pages (22): a value belongs to the person whose key it
// names, both live or both recovered.
void JoinPeople(const std::vector<AbPerson>& people, const std::vector<AbMultiValue>& values,
                std::vector<ContactEntry>& contacts);

}  // namespace qm
