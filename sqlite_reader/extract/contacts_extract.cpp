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

// The digits of a spelling without a national trunk prefix ("015123456789" is "+49 151
// 23456789" dialled at home).
std::u16string SignificantDigits(std::u16string_view text) {
  std::u16string digits = DigitsOf(text);
  const size_t first = digits.find_first_not_of(u'0');
  digits.erase(0, first == std::u16string::npos ? digits.size() : first);
  return digits;
}

// Two spellings name the same number when the digits of one end the digits of the other (a
// country code or trunk prefix more or less) and both have enough digits to be a number;
// spellings with too few digits to compare are the same only when they are equal.
bool SameNumber(std::u16string_view a, std::u16string_view b) {
  const std::u16string da = SignificantDigits(a), db = SignificantDigits(b);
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

// A number spelled with spaces takes a few tokens at most.
constexpr size_t kMostTokensOfANumber = 8;

// The spellings of a phone text. The phone writes each number as the user sees it ("+1 (651)
// 339-0557", spaces and all), then in compact spellings ("+16513390557"). A spelling that starts
// with a compact token is that token; any other runs over the shortest span of tokens whose
// digits name a number a compact token outside it names ("+49 151 23456789" and
// "+4915123456789"); a token no such span takes stands alone.
std::vector<std::u16string> Spellings(std::u16string_view text) {
  const std::vector<std::u16string_view> tokens = Tokens(text);
  const auto named = [&](const std::u16string& piece, size_t first, size_t last) {
    if (DigitsOf(piece).size() < kShortestNumber) return false;
    for (size_t k = 0; k < tokens.size(); ++k) {
      if ((k < first || k > last) && IsCompact(tokens[k]) && SameNumber(piece, tokens[k]))
        return true;
    }
    return false;
  };
  std::vector<std::u16string> spellings;
  for (size_t i = 0; i < tokens.size();) {
    std::u16string piece(tokens[i]);
    size_t end = i + 1;
    if (!IsCompact(tokens[i]) && !named(piece, i, i)) {
      for (size_t k = i + 1; k < tokens.size() && k < i + kMostTokensOfANumber; ++k) {
        const std::u16string longer = piece + u" " + std::u16string(tokens[k]);
        if (named(longer, i, k)) {
          piece = longer;
          end = k + 1;
          break;
        }
        piece = longer;
      }
      if (end == i + 1) piece = std::u16string(tokens[i]);
    }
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
                    uint64_t& highestKey, DamageList* damage) {
  contacts.clear();
  PageReader reader;
  const int rc = reader.open(addressBookPath);
  if (rc != kOk) return OpenFailure(rc);
  // A read error inside the tables is not fatal: the rows decoded before it stay.
  ReadAddressBook(reader, contacts, highestKey);
  NoteDamage(damage, addressBookPath, reader.damage);
  FinishContacts(contacts);
  return kOk;
}

}  // namespace qm
