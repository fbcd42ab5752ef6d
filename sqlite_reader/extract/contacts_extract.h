// The Contacts category: the people of the address book that have a phone number, read from its
// full-text-search content table, deleted people recovered from free space included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/contact_entry.h"

namespace qm {

// Replaces `contacts` with the address book's people whose phone text is not empty, their
// phone numbers cleaned, "No Name" for an empty name, ascending by name (case-insensitive,
// stable). `highestKey` receives the highest contact row key seen. Returns 0 or the open error
// (the contacts stay empty).
int extractContacts(const std::string& addressBookPath, std::vector<ContactEntry>& contacts,
                    uint64_t& highestKey);

// The phone text as a list: space-separated tokens of at least 7 characters, each kept unless
// its last four characters equal those of the token kept before it (another spelling of the
// same number), joined by line feeds. The text after the last space is a token like the others.
std::u16string CleanPhoneText(std::u16string_view phones);

// Keeps the contacts that have a phone text, names the nameless "No Name", cleans the phone
// texts and sorts by name.
void FinishContacts(std::vector<ContactEntry>& contacts);

}  // namespace qm
