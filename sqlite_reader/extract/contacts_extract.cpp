#include "sqlite_reader/extract/contacts_extract.h"

#include "platform/status.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_sort.h"
#include "sqlite_reader/table_read.h"

namespace qm {
namespace {

constexpr size_t kShortestNumber = 7;
constexpr size_t kCompareTail = 4;

}  // namespace

std::u16string CleanPhoneText(std::u16string_view phones) {
  std::u16string out;
  std::u16string_view previous;
  bool any = false;
  size_t start = 0;
  while (start < phones.size()) {
    const size_t space = phones.find(u' ', start);
    const size_t end = space == std::u16string_view::npos ? phones.size() : space;
    const std::u16string_view token = phones.substr(start, end - start);
    start = end + 1;
    if (token.size() < kShortestNumber) continue;
    const std::u16string_view tail = token.substr(token.size() - kCompareTail);
    if (any && tail == previous.substr(previous.size() - kCompareTail)) continue;
    if (any) out.push_back(u'\n');
    out.append(token);
    previous = token;
    any = true;
  }
  return out;
}

void FinishContacts(std::vector<ContactEntry>& contacts) {
  std::erase_if(contacts, [](const ContactEntry& c) { return c.phones.empty(); });
  for (ContactEntry& contact : contacts) {
    if (contact.name.empty()) contact.name = u"No Name";
    contact.phones = CleanPhoneText(contact.phones);
  }
  SortByName(contacts);
}

int extractContacts(const std::string& addressBookPath, std::vector<ContactEntry>& contacts,
                    uint64_t& highestKey) {
  contacts.clear();
  PageReader reader;
  const int rc = reader.open(addressBookPath);
  if (rc != kOk) return OpenFailure(rc);
  // A read error inside the table is not fatal: the rows decoded before it stay.
  readTable(reader, "ABPersonFullTextSearch_content", decodeNamedContactRow, contacts);
  FinishContacts(contacts);
  highestKey = reader.maxContactRowId;
  return kOk;
}

}  // namespace qm
