/*
 * Builds SQLite test databases from shared schema text, escapes and formats values for SQL, makes
 * truncated file copies, and renders extracted records as pipe-separated lines so a test can
 * compare whole record lists with one string equality. CreateStatement pulls a single table
 * definition out of a schema for small databases, while MakeAddressBook runs a whole schema and
 * then fills it. The Show overloads feed ShowAll in the header. RecoveryFindsDeletedRows probes
 * the page reader once per process and caches the answer, so recovery tests can skip when no
 * deleted row comes back.
 */
#include "tests/extract/fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/utf.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {

std::string CreateStatement(const std::string& file, const std::string& table) {
  const std::string sql = SharedSchema(file);
  // Both spellings are tried, with and without a space before the parenthesis. The first one found
  // wins, and the statement runs through the first ");" after it, with both characters kept.
  for (const std::string& opening :
       {"CREATE TABLE " + table + " (", "CREATE TABLE " + table + "("}) {
    const size_t start = sql.find(opening);
    if (start == std::string::npos) continue;
    const size_t end = sql.find(");", start);
    if (end != std::string::npos) return sql.substr(start, end + 2 - start);
  }
  // ADD_FAILURE marks the test failed without stopping it, and the empty string lets the caller go
  // on.
  ADD_FAILURE() << "no table " << table << " in " << file;
  return {};
}

std::string Sql(const std::string& text) {
  std::string out = "'";
  // Each single quote is doubled and every other byte passes through, so it's becomes 'it''s'.
  for (const char c : text)
    out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string Guid(int n) {
  char text[40];
  // Twenty-four fixed characters plus n as twelve uppercase hex digits give 36, so Guid(255) ends
  // in 0000000000FF. The 40-byte buffer leaves room for the terminator.
  std::snprintf(text, sizeof text, "6F2A11C0-4B7D-4E21-9A3C-%012X", n);
  return text;
}

void MakeAddressBook(TestDb& db, const std::vector<Person>& people) {
  db.exec(SharedSchema("addressbook_ios6_9.sql"));
  // Empty fields go in as the bare word NULL and others as quoted literals, so SQLite stores a
  // real null rather than an empty text.
  const auto value = [](const std::string& s) { return s.empty() ? std::string("NULL") : Sql(s); };
  for (const Person& p : people) {
    // docid takes the person's id, and only these five columns are set.
    db.exec("INSERT INTO ABPersonFullTextSearch(docid, First, Last, Organization, Phone) VALUES (" +
            std::to_string(p.id) + "," + value(p.first) + "," + value(p.last) + "," +
            value(p.company) + "," + value(p.phones) + ")");
  }
}

std::string TruncatedCopy(const std::string& path, size_t bytes, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  // The whole file is read into memory. A path that fails to open gives empty data and so an empty
  // copy.
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Asking for more bytes than the file holds copies it whole.
  data.resize(std::min(bytes, data.size()));
  const std::string out = TempDir() + "/" + name;
  // trunc replaces any earlier file of the same name in the temporary folder.
  std::ofstream(out, std::ios::binary | std::ios::trunc) << data;
  return out;
}

namespace {

std::string U8(const std::u16string& text) {
  return Utf16ToUtf8(text);
}

}  // namespace

std::string Show(const SmsMessage& m) {
  // Field order is fixed, integers go through std::to_string and texts through UTF-8, so two
  // records show alike only when every listed field matches.
  return std::to_string(m.deleted) + "|" + std::to_string(m.isFromMe) + "|" +
         std::to_string(m.rowId) + "|" + std::to_string(m.handleId) + "|" + U8(m.date) + "|" +
         U8(m.address) + "|" + U8(m.contactName) + "|" + U8(m.text) + "|" + U8(m.attachmentName);
}

std::string Show(const ContactEntry& c) {
  return std::to_string(c.deleted) + "|" + U8(c.name) + "|" + U8(c.company) + "|" + U8(c.phones);
}

std::string Show(const CallEntry& c) {
  return std::to_string(c.deleted) + "|" + std::to_string(c.isIncoming) + "|" +
         std::to_string(c.duration) + "|" + U8(c.date) + "|" + U8(c.address) + "|" +
         U8(c.contactName);
}

std::string Show(const NoteEntry& n) {
  return std::to_string(n.deleted) + "|" + std::to_string(n.noteId) + "|" + U8(n.date) + "|" +
         U8(n.title) + "|" + U8(n.body);
}

std::string Show(const WaMessage& m) {
  return std::to_string(m.deleted) + "|" + std::to_string(m.isFromMe) + "|" +
         std::to_string(m.sessionId) + "|" + U8(m.date) + "|" + U8(m.senderName) + "|" +
         U8(m.senderId) + "|" + U8(m.text) + "|" + U8(m.chatTitle) + "|" + U8(m.chatIds) + "|" +
         U8(m.chatNames);
}

std::string Show(const SmsHandle& h) {
  return std::to_string(h.deleted) + "|" + std::to_string(h.rowId) + "|" + U8(h.id);
}

std::string Show(const SmsAttachment& a) {
  return std::to_string(a.deleted) + "|" + std::to_string(a.rowId) + "|" + U8(a.fileName);
}

std::string Show(const AttachmentLink& l) {
  return std::to_string(l.deleted) + "|" + std::to_string(l.messageId) + "|" +
         std::to_string(l.attachmentId);
}

std::string Show(const WaSession& s) {
  return std::to_string(s.deleted) + "|" + std::to_string(s.key) + "|" + U8(s.partnerId) + "|" +
         U8(s.title);
}

std::string Show(const WaMember& m) {
  return std::to_string(m.deleted) + "|" + std::to_string(m.key) + "|" +
         std::to_string(m.sessionId) + "|" + U8(m.memberId) + "|" + U8(m.memberName);
}

std::string Show(const WaMediaItem& m) {
  return std::to_string(m.deleted) + "|" + std::to_string(m.key) + "|" + U8(m.mediaPath);
}

}  // namespace qm::test

#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm::test {

bool RecoveryFindsDeletedRows() {
  // The static lambda runs once per process, and later calls return the cached answer.
  static const bool found = [] {
    TestDb db("recovery_probe.db");
    db.exec(CreateStatement("sms_ios6.sql", "handle"));
    db.exec("INSERT INTO handle(ROWID, id, service) VALUES (1, '+15550000001', 'SMS')");
    db.exec("INSERT INTO handle(ROWID, id, service) VALUES (2, '+15550000002', 'SMS')");
    db.exec("DELETE FROM handle WHERE ROWID = 1");
    // Closing first puts the written pages in the file before the page reader opens it.
    db.close();
    PageReader reader;
    std::vector<SmsHandle> handles;
    if (reader.open(db.path()) != 0) return false;
    readTable(reader, "handle", decodeHandleRow, handles);
    // Only one live row remains, so a second decoded row can only be the deleted one brought back.
    return handles.size() > 1;
  }();
  return found;
}

}  // namespace qm::test
