#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kFirst, kLast, kOrganization, kPhone, kEmail, kAddress, kSocialProfile, kUrl };
// Phones of iOS 10 on inserted OrganizationPhonetic behind Organization: the names hold.
constexpr ColumnSpec kColumns[] = {
    {kFirst, "First", 1},
    {kLast, "Last", 2},
    {kOrganization, "Organization", 7},
    {kPhone, "Phone", 16},
    {kEmail, "Email", 17},
    {kAddress, "Address", 18},
    {kSocialProfile, "SocialProfile", 19},
    {kUrl, "URL", 20},
};

}  // namespace

const TableDescriptor kContactTable{"ABPersonFullTextSearch_content", 25, kColumns,
                                    ColumnNaming::kNumbered};

int decodeContactParts(TableContext& table, const RowInput& in, ContactEntry& out,
                       std::u16string& first, std::u16string& last) {
  const ColumnMap& map = table.columns(kContactTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  while (c.next()) {
    std::u16string* field = nullptr;
    switch (map.roleAt(c.column())) {
      case kFirst:
        field = &first;
        break;
      case kLast:
        field = &last;
        break;
      case kOrganization:
        field = &out.company;
        break;
      case kPhone:
        field = &out.phones;
        break;
      case kEmail:
        field = &out.email;
        break;
      case kAddress:
        field = &out.postalAddress;
        break;
      case kSocialProfile:
        field = &out.socialProfile;
        break;
      case kUrl:
        field = &out.homePage;
        break;
    }
    if (field != nullptr && c.text(*field) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk || HasControlChar(out.phones)) return kInvalidInput;
  // A record from free space that holds none of the fields says nothing, and cannot be told
  // from stray bytes.
  if (in.deleted != 0 && first.empty() && last.empty() && out.company.empty() &&
      out.phones.empty() && out.email.empty() && out.postalAddress.empty() &&
      out.socialProfile.empty() && out.homePage.empty())
    return kInvalidInput;
  table.learnShape(in, c);
  return kOk;
}

int decodeContactRow(TableContext& table, const RowInput& in, ContactEntry& out) {
  std::u16string first, last;
  const int rc = decodeContactParts(table, in, out, first, last);
  if (rc == kOk) out.name = first + last;
  return rc;
}

}  // namespace qm
