#include "sqlite_reader/extract/contact_names.h"

#include "platform/status.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

constexpr std::string_view kContactTable = "ABPersonFullTextSearch_content";

uint64_t PieceAt(std::u16string_view text, size_t at) {
  uint64_t piece = 0;
  for (size_t i = 0; i < 4; ++i)
    piece = (piece << 16) | text[at + i];
  return piece;
}

}  // namespace

std::u16string JoinContactName(std::u16string_view first, std::u16string_view last) {
  if (first.empty()) return std::u16string(last);
  if (last.empty()) return std::u16string(first);
  std::u16string name;
  name.reserve(first.size() + 1 + last.size());
  name.append(first).push_back(u' ');
  name.append(last);
  return name;
}

int decodeNamedContactRow(PageReader& reader, const RowInput& in, ContactEntry& out) {
  const int rc = decodeContactRow(reader, in, out);
  if (rc != kOk) return rc;
  // The row decoded, so its columns 1 and 2 are valid texts; walk it again for them alone.
  RecordCursor c;
  if (StartRow(reader, in, kContactTable, c) != kOk) return kInvalidInput;
  std::u16string first, last;
  while (c.next() && c.column() <= 2) {
    if (c.column() == 1 && c.text(first) != kOk) return kInvalidInput;
    if (c.column() == 2 && c.text(last) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  out.name = JoinContactName(first, last);
  return kOk;
}

ContactNameIndex::ContactNameIndex(const std::vector<ContactEntry>& contacts)
    : contacts_(contacts) {
  for (size_t i = 0; i < contacts.size(); ++i) {
    const std::u16string_view phones = contacts[i].phones;
    const auto index = static_cast<uint32_t>(i);
    for (size_t at = 0; at + kPiece <= phones.size(); ++at) {
      std::vector<uint32_t>& holders = pieces_[PieceAt(phones, at)];
      if (holders.empty() || holders.back() != index) holders.push_back(index);
    }
  }
}

size_t ContactNameIndex::firstContaining(std::u16string_view address) const {
  if (address.size() < kPiece) {
    for (size_t i = 0; i < contacts_.size(); ++i) {
      if (contacts_[i].phones.find(address) != std::u16string::npos) return i;
    }
    return kNone;
  }
  // Every contact that contains the address holds each of its pieces; the rarest piece names
  // the fewest contacts to compare, in reading order.
  const std::vector<uint32_t>* fewest = nullptr;
  for (size_t at = 0; at + kPiece <= address.size(); ++at) {
    const auto it = pieces_.find(PieceAt(address, at));
    if (it == pieces_.end()) return kNone;
    if (fewest == nullptr || it->second.size() < fewest->size()) fewest = &it->second;
  }
  for (const uint32_t i : *fewest) {
    if (contacts_[i].phones.find(address) != std::u16string::npos) return i;
  }
  return kNone;
}

const std::u16string* ContactNameIndex::nameFor(const std::u16string& address) {
  if (address.empty()) return nullptr;
  auto it = answers_.find(address);
  if (it == answers_.end()) it = answers_.emplace(address, firstContaining(address)).first;
  return it->second == kNone ? nullptr : &contacts_[it->second].name;
}

}  // namespace qm
