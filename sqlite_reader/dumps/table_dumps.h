// CSV dumps of the whole message table and the whole contact table, live and recovered rows
// alike, one line per row, each value written by its stored type.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// Appends every row of the message table of `dbPath` to `outPath`. Live rows are written as
// stored; recovered rows get a new key (`highestKey` + 1, then + 2, ...), a fresh identifier and
// the current time, ready to be inserted again. Returns 0, the open error of the database, or
// kInvalidInput when a row fails.
int dumpMessages(const std::string& dbPath, const std::string& outPath, uint64_t highestKey);

// Appends every row of the address book's contact table of `dbPath` to `outPath`; a recovered row
// or a row without a key gets a new key after `highestKey`. Results as dumpMessages.
int dumpContacts(const std::string& dbPath, const std::string& outPath, uint64_t highestKey);

}  // namespace qm
