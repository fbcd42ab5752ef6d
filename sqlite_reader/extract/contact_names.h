// Contact names as every category shows them, and the lookup of the contact that owns a phone
// number or an e-mail address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

class TableContext;

// Addresses shorter than this (service codes such as "612" or "911") are never given a contact's
// name: as a piece of many phone numbers they would name a stranger.
inline constexpr size_t kShortestNamedAddress = 5;

// First and last name joined by one space; when either is empty the other alone, so no name
// starts or ends with a stray space.
std::u16string JoinContactName(std::u16string_view first, std::u16string_view last);

// The contact row decoder, with `name` built by JoinContactName from first and last name.
int decodeNamedContactRow(TableContext& table, const RowInput& in, ContactEntry& out);
inline const TableDecoder<ContactEntry> kNamedContacts{kContactTable, decodeNamedContactRow};

// Finds the contact that owns an address: for a phone number the first contact in reading order
// whose phone text (as stored, with its space-separated spellings) contains it, for an e-mail
// address (one with an at sign) the first whose e-mail text holds it as a whole word, ignoring
// case. Contacts without a name are passed over: a nameless row that shares a number would only
// blank the name. Answers are remembered per distinct address; phone numbers are looked up through
// an index of the four-character pieces of every phone text, so only contacts holding all pieces
// of the address are compared.
class ContactNameIndex {
 public:
  // `contacts` must outlive the index and stay unchanged.
  explicit ContactNameIndex(const std::vector<ContactEntry>& contacts);

  // Name of the contact that owns `address`; nullptr when there is none or `address` is empty.
  const std::u16string* nameFor(const std::u16string& address);

  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Position of the first named contact whose phone text contains `address`, or kNone.
  size_t firstContaining(std::u16string_view address) const;
  // Position of the first named contact whose e-mail text holds `address`, or kNone.
  size_t firstWithEmail(std::u16string_view address) const;

 private:
  static constexpr size_t kPiece = 4;

  const std::vector<ContactEntry>& contacts_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> pieces_;  // piece -> contacts, ascending
  std::unordered_map<std::u16string, size_t> emails_;           // lower-case address -> contact
  std::unordered_map<std::u16string, size_t> answers_;
};

// True when the address is an e-mail address rather than a phone number.
bool IsEmailAddress(std::u16string_view address);

// The text in lower case (ASCII letters only, as e-mail addresses compare).
std::u16string LowerAscii(std::u16string_view text);

}  // namespace qm
