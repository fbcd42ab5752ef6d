#include "sqlite_reader/extract/contacts_extract.h"

#include "platform/status.h"
#include "sqlite_reader/extract/address_book.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_sort.h"

namespace qm {
namespace {

// Spellings shorter than this are short codes, not phone numbers.
constexpr size_t kShortestNumber = 7;

std::u16string DigitsOf(std::u16string_view text) {
  std::u16string digits;
  for (const char16_t c : text) {
    if (c >= u'0' && c <= u'9') digits.push_back(c);
  }
  return digits;
}

// A compact spelling: digits alone, perhaps behind a plus sign, long enough for a number.
bool IsCompact(std::u16string_view token) {
  if (!token.empty() && token.front() == u'+') token.remove_prefix(1);
  if (token.size() < kShortestNumber) return false;
  for (const char16_t c : token) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Two spellings name the same number when the digits of one end the digits of the other (a
// country code or trunk prefix more or less) and both have enough digits to be a number;
// spellings with too few digits to compare are the same only when they are equal.
bool SameNumber(std::u16string_view a, std::u16string_view b) {
  const std::u16string da = DigitsOf(a), db = DigitsOf(b);
  if (da.size() < kShortestNumber || db.size() < kShortestNumber) return a == b;
  const std::u16string& longer = da.size() >= db.size() ? da : db;
  const std::u16string& shorter = da.size() >= db.size() ? db : da;
  return longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0;
}

std::vector<std::u16string_view> Tokens(std::u16string_view text) {
  std::vector<std::u16string_view> tokens;
  size_t start = 0;
  while (start < text.size()) {
    const size_t space = text.find(u' ', start);
    const size_t end = space == std::u16string_view::npos ? text.size() : space;
    if (end > start) tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

// The spellings of a phone text. The phone writes each number as the user sees it ("+1 (651)
// 339-0557", spaces and all), then in compact spellings ("+16513390557"). A compact token is a
// spelling of its own; a run of other tokens is split into the shortest pieces whose digits name
// a number some compact spelling names, and a token no such piece takes stands alone.
std::vector<std::u16string> Spellings(std::u16string_view text) {
  const std::vector<std::u16string_view> tokens = Tokens(text);
  std::vector<std::u16string_view> compact;
  for (const std::u16string_view t : tokens) {
    if (IsCompact(t)) compact.push_back(t);
  }
  const auto named = [&](std::u16string_view spelling) {
    for (const std::u16string_view c : compact) {
      if (SameNumber(spelling, c)) return true;
    }
    return false;
  };
  std::vector<std::u16string> spellings;
  for (size_t i = 0; i < tokens.size();) {
    if (IsCompact(tokens[i])) {
      spellings.emplace_back(tokens[i++]);
      continue;
    }
    std::u16string piece(tokens[i]);
    size_t end = i + 1;
    bool found = DigitsOf(piece).size() >= kShortestNumber && named(piece);
    for (size_t k = i + 1; !found && k < tokens.size() && !IsCompact(tokens[k]); ++k) {
      piece.append(u" ").append(tokens[k]);
      if (DigitsOf(piece).size() >= kShortestNumber && named(piece)) found = true, end = k + 1;
    }
    if (!found) piece = std::u16string(tokens[i]), end = i + 1;
    spellings.push_back(std::move(piece));
    i = end;
  }
  return spellings;
}

}  // namespace

std::u16string CleanPhoneText(std::u16string_view phones) {
  std::vector<std::u16string> kept;
  for (std::u16string& spelling : Spellings(phones)) {
    if (spelling.size() < kShortestNumber) continue;
    bool known = false;
    for (const std::u16string& k : kept)
      known = known || SameNumber(k, spelling);
    if (!known) kept.push_back(std::move(spelling));
  }
  std::u16string out;
  for (const std::u16string& k : kept) {
    if (!out.empty()) out.push_back(u'\n');
    out += k;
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
  // A read error inside the tables is not fatal: the rows decoded before it stay.
  ReadAddressBook(reader, contacts, highestKey);
  FinishContacts(contacts);
  return kOk;
}

}  // namespace qm
