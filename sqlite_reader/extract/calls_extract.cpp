#include "sqlite_reader/extract/calls_extract.h"

#include "platform/status.h"
#include "sqlite_reader/extract/address_book.h"
#include "sqlite_reader/extract/library_probe.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_sort.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

// Reads the calls; returns the result before sorting and delivery.
int ReadCalls(std::vector<CallEntry>& calls, const std::string& callDbPath,
              const std::string& addressBookPath, DamageList* damage) {
  const ProbeResult probe = ProbeQuery(callDbPath, "select * from ZCALLRECORD;");
  if (probe.openError != 0) return OpenFailure(probe.openError);

  PageReader reader;
  int rc = reader.open(callDbPath);
  if (rc != kOk) return OpenFailure(rc);
  // A read error inside the table is not fatal: the rows decoded before it stay.
  if (probe.queryOk) {
    readTable(reader, kCallRecords, calls);
  } else {
    readTable(reader, kCalls, calls);
  }
  NoteDamage(damage, callDbPath, reader.damage);

  rc = reader.open(addressBookPath);
  if (rc != kOk) return OpenFailure(rc);
  std::vector<ContactEntry> contacts;
  uint64_t highestContact = 0;
  ReadAddressBook(reader, contacts, highestContact);
  NoteDamage(damage, addressBookPath, reader.damage);
  ContactNameIndex names(contacts);
  NameCalls(calls, names);
  return kOk;
}

}  // namespace

void NameCalls(std::vector<CallEntry>& calls, ContactNameIndex& contacts) {
  for (CallEntry& call : calls) {
    call.contactName.clear();
    if (call.address.size() < kShortestNamedAddress) continue;
    if (const std::u16string* name = contacts.nameFor(call.address)) call.contactName = *name;
  }
}

int extractCalls(std::vector<CallEntry>& calls, const std::string& callDbPath,
                 const std::string& addressBookPath, DamageList* damage) {
  std::vector<CallEntry> found;
  const int rc = ReadCalls(found, callDbPath, addressBookPath, damage);
  // The calls keep the category's date order also when the address book cannot be read.
  SortByDate(found);
  calls.insert(calls.end(), std::make_move_iterator(found.begin()),
               std::make_move_iterator(found.end()));
  return rc;
}

}  // namespace qm
