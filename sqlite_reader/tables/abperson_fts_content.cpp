#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeContactRow(PageReader& reader, const RowInput& in, ContactEntry& out) {
  RecordCursor c;
  if (StartRow(reader, in, "ABPersonFullTextSearch_content", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  if (c.cellMode()) reader.maxContactRowId = std::max<uint64_t>(reader.maxContactRowId, c.rowKey());
  std::u16string first, last;
  while (c.next()) {
    std::u16string* field = nullptr;
    switch (c.column()) {
      case 1:
        field = &first;
        break;
      case 2:
        field = &last;
        break;
      case 7:
        field = &out.company;
        break;
      case 16:
        field = &out.phones;
        break;
      case 17:
        field = &out.email;
        break;
      case 18:
        field = &out.postalAddress;
        break;
      case 19:
        field = &out.socialProfile;
        break;
      case 20:
        field = &out.homePage;
        break;
    }
    if (field != nullptr && c.text(*field) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk || HasControlChar(out.phones)) return kInvalidInput;
  out.name = first + last;
  // A record from free space that holds none of the fields says nothing, and cannot be told
  // from stray bytes.
  if (in.deleted != 0 && out.name.empty() && out.company.empty() && out.phones.empty() &&
      out.email.empty() && out.postalAddress.empty() && out.socialProfile.empty() &&
      out.homePage.empty())
    return kInvalidInput;
  LearnLiveShape(reader, in, c);
  if (c.cellMode() && in.deleted == 0) {
    reader.contactHeaderBytes = c.headerSize() - c.headerSizeLength();
    reader.contactColumns = c.serialTypes();
  }
  return kOk;
}

}  // namespace qm
