// Databases for the extractor tests, written with the SQLite library from the shared iPhone
// table layouts, and readable forms of the records the extractors deliver.
#pragma once

#include <string>
#include <vector>

#include "sqlite_reader/call_entry.h"
#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/whatsapp_records.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {

// The CREATE TABLE statement of `table` in a shared schema file.
std::string CreateStatement(const std::string& file, const std::string& table);

// An SQL text literal.
std::string Sql(const std::string& text);

// A 36-character message identifier, distinct per `n`.
std::string Guid(int n);

struct Person {
  int id = 0;
  std::string first, last, phones, company;
};

// An address book (full-text layout of 25 columns) holding `people`; an empty name part is
// stored as NULL.
void MakeAddressBook(TestDb& db, const std::vector<Person>& people);

// Truncated copies of a file: its first `bytes` bytes under a new name; returns the path.
std::string TruncatedCopy(const std::string& path, size_t bytes, const std::string& name);

// One line per record, with the fields a user sees.
std::string Show(const SmsMessage& m);
std::string Show(const ContactEntry& c);
std::string Show(const CallEntry& c);
std::string Show(const NoteEntry& n);
std::string Show(const WaMessage& m);
std::string Show(const SmsHandle& h);
std::string Show(const SmsAttachment& a);
std::string Show(const AttachmentLink& l);
std::string Show(const WaSession& s);
std::string Show(const WaMember& m);
std::string Show(const WaMediaItem& m);

template <typename Record>
std::vector<std::string> ShowAll(const std::vector<Record>& records) {
  std::vector<std::string> lines;
  for (const Record& r : records)
    lines.push_back(Show(r));
  return lines;
}

}  // namespace qm::test

namespace qm::test {

// True when the page reader of this build brings back a row deleted from a table leaf.
bool RecoveryFindsDeletedRows();

}  // namespace qm::test
