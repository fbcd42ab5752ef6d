// Contact names as every category shows them, and the lookup of the contact that owns a phone
// number or address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/row_decoding.h"

namespace qm {

class PageReader;

// Addresses shorter than this (service codes such as "612" or "911") are never given a contact's
// name: as a piece of many phone numbers they would name a stranger.
inline constexpr size_t kShortestNamedAddress = 5;

// First and last name joined by one space; when either is empty the other alone, so no name
// starts or ends with a stray space.
std::u16string JoinContactName(std::u16string_view first, std::u16string_view last);

// The contact row decoder, with `name` built by JoinContactName from columns 1 and 2.
int decodeNamedContactRow(PageReader& reader, const RowInput& in, ContactEntry& out);

// Finds, for an address, the first contact in reading order whose phone text (as stored, with
// its space-separated spellings) contains the address. Answers are remembered per distinct
// address; longer addresses are looked up through an index of the four-character pieces of
// every phone text, so only contacts holding all pieces of the address are compared.
class ContactNameIndex {
 public:
  // `contacts` must outlive the index and stay unchanged.
  explicit ContactNameIndex(const std::vector<ContactEntry>& contacts);

  // Name of the first contact whose phone text contains `address`; nullptr when there is none
  // or `address` is empty.
  const std::u16string* nameFor(const std::u16string& address);

  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Position of that contact, or kNone.
  size_t firstContaining(std::u16string_view address) const;

 private:
  static constexpr size_t kPiece = 4;

  const std::vector<ContactEntry>& contacts_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> pieces_;  // piece -> contacts, ascending
  std::unordered_map<std::u16string, size_t> answers_;
};

}  // namespace qm
