#ifndef QM_TOOLS_MKBACKUP_PEOPLE_H_
#define QM_TOOLS_MKBACKUP_PEOPLE_H_

#include <string>
#include <vector>

#include "tools/mkbackup/rng.h"

namespace qm::mkbackup {

// A phone number as the address book keeps it: the digits and its spellings.
struct PhoneNumber {
  std::string display;   // +1 (612) 555-0147
  std::string e164;      // +16125550147: what the messages app stores as a handle
  std::string national;  // 6125550147: what the call history often holds
  // Every spelling, each followed by a space, as in the full-text table of the address book.
  std::string Spellings() const;
};

// One person of the owner's address book (or a stranger who only calls or writes).
struct Person {
  std::string first, last, organization, email, address, url, social, note;
  std::vector<PhoneNumber> phones;
  std::string whatsAppJid;  // digits@s.whatsapp.net, empty when not on WhatsApp
};

PhoneNumber UsNumber(int area, int exchange, int line);
PhoneNumber GermanMobile(int prefix, int64_t subscriber);

// The people of the phone. The first entries are fixed so that every profile holds the cases
// the readers must handle (a name outside ASCII, a person without a name, a person without a
// phone, one number written twice); the rest are drawn from name lists.
std::vector<Person> MakePeople(int count, Rng& rng);

// The people of an era's phone: those of MakePeople, with three more fixed cases at 6 to 8: a
// person with two numbers that end in the same four digits, and a row without a name that
// shares its number with the named person after it (the name lookup must not take the blank).
std::vector<Person> MakeEraPeople(int count, Rng& rng);

// Numbers that are in nobody's address book.
PhoneNumber StrangerNumber(Rng& rng);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_PEOPLE_H_
