#include "sqlite_reader/extract/address_book.h"

#include <unordered_map>

#include "platform/status.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"

namespace qm {
namespace {

constexpr uint32_t kPhoneProperty = 3;
constexpr uint32_t kEmailProperty = 4;
constexpr uint32_t kUrlProperty = 22;

void Append(std::u16string& list, const std::u16string& value) {
  if (!list.empty()) list.push_back(u' ');
  list += value;
}

// A number as the full-text table spells it: as written, then compact (its digits, behind a plus
// sign when it has one) when that differs, each followed by a space. The compact spelling is what
// message handles and call addresses hold.
void AppendNumber(std::u16string& phones, const std::u16string& number) {
  std::u16string compact;
  for (const char16_t c : number) {
    if ((c >= u'0' && c <= u'9') || (c == u'+' && compact.empty())) compact.push_back(c);
  }
  phones += number + u" ";
  if (!compact.empty() && compact != number) phones += compact + u" ";
}

}  // namespace

void JoinPeople(const std::vector<AbPerson>& people, const std::vector<AbMultiValue>& values,
                std::vector<ContactEntry>& contacts) {
  // Values by person key, live and recovered apart, each in reading order.
  std::unordered_map<uint64_t, std::vector<size_t>> valuesOf;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].recordId != 0)
      valuesOf[uint64_t{values[i].recordId} << 1 | (values[i].deleted != 0)].push_back(i);
  }
  for (const AbPerson& person : people) {
    ContactEntry c;
    c.deleted = person.deleted;
    c.name = JoinContactName(person.first, person.last);
    c.company = person.organization;
    const auto found = valuesOf.find(uint64_t{person.rowId} << 1 | (person.deleted != 0));
    if (person.rowId != 0 && found != valuesOf.end()) {
      for (const size_t i : found->second) {
        const AbMultiValue& v = values[i];
        if (v.property == kPhoneProperty) AppendNumber(c.phones, v.value);
        if (v.property == kEmailProperty) Append(c.email, v.value);
        if (v.property == kUrlProperty) Append(c.homePage, v.value);
      }
    }
    contacts.push_back(std::move(c));
  }
}

int ReadAddressBook(PageReader& reader, std::vector<ContactEntry>& contacts, uint64_t& highestKey) {
  uint32_t root;
  std::string sql;
  if (reader.findTable(kContactTable.name, root, sql)) {
    TableContext table(reader, kContactTable);
    const int rc = readTable(table, decodeNamedContactRow, contacts);
    highestKey = table.maxRowKey();
    return rc;
  }
  TableContext persons(reader, kPersonTable);
  std::vector<AbPerson> people;
  int rc = readTable(persons, decodePersonRow, people);
  highestKey = persons.maxRowKey();
  std::vector<AbMultiValue> values;
  const int valuesRc = readTable(reader, kMultiValues, values);
  JoinPeople(people, values, contacts);
  return valuesRc != kOk ? valuesRc : rc;
}

}  // namespace qm
