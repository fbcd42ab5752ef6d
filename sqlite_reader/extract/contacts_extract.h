// The Contacts category: the people of the address book that have a phone number, read from its
// full-text-search content table (or, without one, from its people and their values), deleted
// people recovered from free space included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/read_damage.h"

namespace qm {

// Replaces `contacts` with the address book's people whose phone text is not empty, their
// phone numbers cleaned, "No Name" for an empty name, ascending by name (case-insensitive,
// stable). `highestKey` receives the highest contact row key seen. Returns 0 or the open error
// (the contacts stay empty).
int extractContacts(const std::string& addressBookPath, std::vector<ContactEntry>& contacts,
                    uint64_t& highestKey, DamageList* damage = nullptr);

// The phone text as a list, one number a line: each number kept whole in the first spelling
// the text gives it ("+1 (651) 339-0557", spaces and all), its other spellings dropped (the
// digits of one end the digits of the other), and spellings of fewer than 7 characters (short
// codes) dropped. A different number that ends in the same digits is kept.
std::u16string CleanPhoneText(std::u16string_view phones);

// Keeps the contacts that have a phone text, names the nameless "No Name", cleans the phone
// texts and sorts by name.
void FinishContacts(std::vector<ContactEntry>& contacts);

}  // namespace qm
