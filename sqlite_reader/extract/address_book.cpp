#include "sqlite_reader/extract/address_book.h"

#include <algorithm>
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

// A number as the full-text table spells it, each spelling followed by a space: as written,
// compact with its plus sign, its digits alone, and dialled at home: the digits behind the
// country code that ends the first group ("+49 151 23456789"), behind a trunk 0 outside the
// North American plan (country code 1). Message handles and call addresses hold these.
void AppendNumber(std::u16string& phones, const std::u16string& number) {
  std::u16string digits;
  for (const char16_t c : number) {
    if (c >= u'0' && c <= u'9') digits.push_back(c);
  }
  std::vector<std::u16string> spellings = {number};
  if (!digits.empty() && number.front() == u'+') {
    spellings.push_back(u"+" + digits);
    spellings.push_back(digits);
    const size_t space = number.find(u' ');
    if (space != std::u16string::npos && space > 1) {
      const size_t country = space - 1;
      if (country < digits.size())
        spellings.push_back((country == 1 && digits[0] == u'1' ? u"" : u"0") +
                            digits.substr(country));
    }
  } else if (!digits.empty()) {
    spellings.push_back(digits);
  }
  std::vector<std::u16string> written;
  for (const std::u16string& s : spellings) {
    if (std::find(written.begin(), written.end(), s) != written.end()) continue;
    phones += s + u" ";
    written.push_back(s);
  }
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
