// The Call History category: the calls of the call database (the Core Data `ZCALLRECORD` table
// or the older `call` table), named from the address book, deleted calls included.
#pragma once

#include <string>
#include <vector>

#include "sqlite_reader/call_entry.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/read_damage.h"

namespace qm {

// Asks the SQLite library whether the file has `ZCALLRECORD`, reads that table or `call` with
// the page reader, names each call from the address book and appends the calls, ascending by
// date text, to `calls`. Returns 0; the library's code when it cannot open the file; the page
// reader's open error for the call database; or that of the address book (the calls are then
// delivered without names).
int extractCalls(std::vector<CallEntry>& calls, const std::string& callDbPath,
                 const std::string& addressBookPath, DamageList* damage = nullptr);

// Names each call whose address is longer than 4 characters after the first contact whose
// phone text contains the address.
void NameCalls(std::vector<CallEntry>& calls, ContactNameIndex& contacts);

}  // namespace qm
