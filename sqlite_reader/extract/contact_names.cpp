#include "sqlite_reader/extract/contact_names.h"

#include "platform/status.h"
#include "sqlite_reader/tables/decoder_support.h"

namespace qm {
namespace {

uint64_t PieceAt(std::u16string_view text, size_t at) {
  uint64_t piece = 0;
  for (size_t i = 0; i < 4; ++i)
    piece = (piece << 16) | text[at + i];
  return piece;
}

// The words of an e-mail text: addresses separated by white space, commas or semicolons.
template <typename Fn>
void ForEachWord(std::u16string_view text, Fn&& fn) {
  size_t start = 0;
  const auto separator = [](char16_t c) {
    return c == u' ' || c == u',' || c == u';' || c == u'\n' || c == u'\t';
  };
  while (start < text.size()) {
    while (start < text.size() && separator(text[start]))
      ++start;
    size_t end = start;
    while (end < text.size() && !separator(text[end]))
      ++end;
    if (end > start) fn(text.substr(start, end - start));
    start = end;
  }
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

int decodeNamedContactRow(TableContext& table, const RowInput& in, ContactEntry& out) {
  std::u16string first, last;
  const int rc = decodeContactParts(table, in, out, first, last);
  if (rc == kOk) out.name = JoinContactName(first, last);
  return rc;
}

bool IsEmailAddress(std::u16string_view address) {
  return address.find(u'@') != std::u16string_view::npos;
}

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return out;
}

ContactNameIndex::ContactNameIndex(const std::vector<ContactEntry>& contacts)
    : contacts_(contacts) {
  for (size_t i = 0; i < contacts.size(); ++i) {
    if (contacts[i].name.empty()) continue;
    const std::u16string_view phones = contacts[i].phones;
    const auto index = static_cast<uint32_t>(i);
    for (size_t at = 0; at + kPiece <= phones.size(); ++at) {
      std::vector<uint32_t>& holders = pieces_[PieceAt(phones, at)];
      if (holders.empty() || holders.back() != index) holders.push_back(index);
    }
    ForEachWord(contacts[i].email,
                [&](std::u16string_view word) { emails_.try_emplace(LowerAscii(word), i); });
  }
}

size_t ContactNameIndex::firstContaining(std::u16string_view address) const {
  if (address.size() < kPiece) {
    for (size_t i = 0; i < contacts_.size(); ++i) {
      if (!contacts_[i].name.empty() && contacts_[i].phones.find(address) != std::u16string::npos)
        return i;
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

size_t ContactNameIndex::firstWithEmail(std::u16string_view address) const {
  const auto it = emails_.find(LowerAscii(address));
  return it == emails_.end() ? kNone : it->second;
}

const std::u16string* ContactNameIndex::nameFor(const std::u16string& address) {
  if (address.empty()) return nullptr;
  auto it = answers_.find(address);
  if (it == answers_.end()) {
    const size_t found =
        IsEmailAddress(address) ? firstWithEmail(address) : firstContaining(address);
    it = answers_.emplace(address, found).first;
  }
  return it->second == kNone ? nullptr : &contacts_[it->second].name;
}

}  // namespace qm
