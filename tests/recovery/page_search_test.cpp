// The deleted-row searches on databases the SQLite library wrote (secure_delete off unless a
// test says otherwise), with a few pages patched where the library cannot be made to leave a
// certain layout behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/utf.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/page_scan.h"
#include "sqlite_reader/record_check.h"
#include "sqlite_reader/recovery.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "sqlite_reader/varint.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

constexpr uint32_t kPage = 4096;

// The iOS 6 message layout: 38 columns, the row key alias first.
std::string MessageTable() {
  std::string sql =
      "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, "
      "text TEXT, replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, "
      "subject TEXT, country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER "
      "DEFAULT 0, service TEXT, account TEXT, account_guid TEXT, error INTEGER DEFAULT 0, date "
      "INTEGER, date_read INTEGER, date_delivered INTEGER, is_delivered INTEGER DEFAULT 0, "
      "is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0, is_from_me INTEGER DEFAULT 0";
  for (int c = 22; c < 37; ++c)
    sql += ", extra" + std::to_string(c) + " INTEGER DEFAULT 0";
  // The last column stays NULL: the identifier test must look at the identifier itself, not at
  // the byte before the body (the last serial type, 0 here).
  return sql + ", extra37 INTEGER)";
}

GenericValue Int(int64_t v) {
  GenericValue g;
  g.kind = GenericValue::Kind::kInteger;
  g.integer = v;
  return g;
}
GenericValue Text(std::string s) {
  GenericValue g;
  g.kind = GenericValue::Kind::kText;
  g.bytes = std::move(s);
  return g;
}

std::string Guid(int64_t id) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08llX-0000-4000-8000-00000000CAFE", static_cast<long long>(id));
  return buf;
}

void InsertMessages(TestDb& db, const std::vector<std::pair<int64_t, std::string>>& rows) {
  std::vector<std::vector<GenericValue>> values;
  for (const auto& [id, text] : rows)
    values.push_back({Int(id), Text(Guid(id)), Text(text), Int(id % 7 + 1), Int(400000000 + id)});
  db.insert("INSERT INTO message (ROWID, guid, text, handle_id, date) VALUES (?, ?, ?, ?, ?)",
            values);
}

template <typename Record>
std::vector<Record> ReadAll(const std::string& path, const char* table, RowDecoder<Record> decode) {
  PageReader reader;
  EXPECT_EQ(reader.open(path), 0);
  std::vector<Record> out;
  readTable<Record>(reader, table, decode, out);
  return out;
}

template <typename Record>
std::vector<Record> DeletedOnly(const std::vector<Record>& all) {
  std::vector<Record> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [](const Record& r) { return r.deleted != 0; });
  return out;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cell offsets by row key on a table leaf page of the file image.
std::map<int64_t, uint32_t> CellsByKey(const std::string& image, uint32_t index) {
  const auto* page = reinterpret_cast<const uint8_t*>(image.data()) + uint64_t{index} * kPage;
  const BtreeHeader h = ReadBtreeHeader(page, index, kPage);
  std::vector<uint32_t> offsets;
  cellOffsets(page, h, kPage, offsets);
  std::map<int64_t, uint32_t> cells;
  for (const uint32_t o : offsets) {
    uint64_t payload, key;
    const uint32_t a = ReadVarint(page + o, kPage - o, payload);
    ReadVarint(page + o + a, kPage - o - a, key);
    cells[static_cast<int64_t>(key)] = o;
  }
  return cells;
}

TEST(PageSearch, FreeblockHeaderOverFirstBytesKeepsTheRecordWithOrWithoutColumnZero) {
  TestDb db("freeblock_head.db");
  db.exec(MessageTable());
  // Row keys below 128 take one byte, above two; a short text keeps the payload below 128 bytes.
  InsertMessages(db, {{5, "a"},
                      {6, "short"},
                      {7, "b"},
                      {20, "c"},
                      {21, "a message long enough for a payload of two bytes, surely"},
                      {22, "d"},
                      {300, "e"},
                      {301, "this one has a two-byte row key and a two-byte payload"},
                      {302, "f"}});
  const uint32_t root = 1;  // page 2: the first table after the schema
  const std::map<int64_t, uint32_t> cells = CellsByKey(Bytes(db.path()), root);
  db.exec("DELETE FROM message WHERE ROWID IN (6, 21, 301)");
  db.close();

  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  std::vector<SmsMessage> all;
  readTable<SmsMessage>(reader, "message", decodeMessageRow, all);
  std::set<std::u16string> texts;
  for (const SmsMessage& m : DeletedOnly(all)) {
    EXPECT_EQ(m.rowId, 0u);
    EXPECT_FALSE(m.date.empty());
    texts.insert(m.text);
  }
  EXPECT_EQ(texts, (std::set<std::u16string>{
                       u"short", u"a message long enough for a payload of two bytes, surely",
                       u"this one has a two-byte row key and a two-byte payload"}));

  // Where the freeblock search put each record: behind the four overwritten bytes, and behind
  // the header-size byte when that survived.
  TableContext table(reader, "message");
  TableRecovery recovery(table);
  CandidateSet found;
  ASSERT_EQ(recovery.collectCandidates(root, found), 0);
  ASSERT_EQ(found.pages.count(root), 1u);
  std::set<uint32_t> offsets;
  for (const Candidate& c : found.pages.at(root)) {
    if (c.source == RowSource::kFreeblock) offsets.insert(c.offset);
  }
  PageBuffer page;
  ASSERT_EQ(reader.readPage(root, page), 0);
  // Payload and key of one byte each: the header size and column 0's type are gone.
  EXPECT_TRUE(offsets.count(cells.at(6) + 4));
  EXPECT_NE(page[cells.at(6) + 4], 0);
  // Two-byte payload, one-byte key: the header size is gone, column 0's type is there.
  EXPECT_TRUE(offsets.count(cells.at(21) + 4));
  EXPECT_EQ(page[cells.at(21) + 4], 0);
  // Two bytes each: the header size survived.
  EXPECT_TRUE(offsets.count(cells.at(301) + 5));
}

TEST(PageSearch, IdentifierWithAZeroByteIsNotTakenFromAFreeblock) {
  TestDb db("zero_guid.db");
  db.exec(MessageTable());
  InsertMessages(db, {{200, "kept"}, {201, "gone but sound"}, {203, "kept too"}});
  std::string guid = Guid(202);
  guid[10] = '\0';
  db.insert("INSERT INTO message (ROWID, guid, text, handle_id, date) VALUES (?, ?, ?, ?, ?)",
            {{Int(202), Text(guid), Text("gone with a broken identifier"), Int(1), Int(4e8)}});
  InsertMessages(db, {{204, "last"}});
  db.exec("DELETE FROM message WHERE ROWID IN (201, 202)");
  db.close();
  std::vector<std::u16string> texts;
  for (const SmsMessage& m : DeletedOnly(ReadAll(db.path(), "message", decodeMessageRow)))
    texts.push_back(m.text);
  EXPECT_EQ(texts, std::vector<std::u16string>{u"gone but sound"});
}

TEST(PageSearch, ZeroedFreeSpaceGivesNothing) {
  TestDb db("zeroed.db");
  db.exec(MessageTable());
  std::vector<std::pair<int64_t, std::string>> rows;
  for (int64_t id = 1; id <= 12; ++id)
    rows.emplace_back(id, "message number " + std::to_string(id));
  InsertMessages(db, rows);
  // The library zeroes what it frees; the unallocated gap of a page never written is zero too.
  db.exec("PRAGMA secure_delete=ON");
  db.exec("DELETE FROM message WHERE ROWID IN (3, 4, 8, 12)");
  db.close();
  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  std::vector<SmsMessage> all;
  readTable<SmsMessage>(reader, "message", decodeMessageRow, all);
  EXPECT_EQ(all.size(), 8u);
  EXPECT_TRUE(DeletedOnly(all).empty());
  // The only bytes left in the gap are an old freeblock header; with those zeroed as well, the
  // searches of unallocated space propose nothing at all.
  PageBuffer page;
  ASSERT_EQ(reader.readPage(1, page), 0);
  LeafLayout leaf;
  ASSERT_TRUE(leaf.load(page.data(), 1, kPage));
  const uint32_t arrayEnd = leaf.header.pointerArray + 2 * leaf.header.cellCount;
  std::fill(page.begin() + arrayEnd, page.begin() + leaf.header.contentStart, 0);
  ASSERT_TRUE(leaf.load(page.data(), 1, kPage));
  std::vector<Proposal> proposals;
  ScanBehindHighestCell(leaf, 38, proposals);
  ScanUnallocatedGap(leaf, 38, proposals);
  EXPECT_TRUE(proposals.empty());
}

TEST(PageSearch, FreePagesOfAnotherTableGiveNothing) {
  TestDb db("free_pages.db");
  db.exec(
      "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, "
      "country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT)");
  db.exec("CREATE TABLE other (a INTEGER PRIMARY KEY, b TEXT, c TEXT, d TEXT)");
  std::vector<std::vector<GenericValue>> handles, others;
  for (int64_t id = 1; id <= 600; ++id) {
    handles.push_back({Text("+1555" + std::to_string(1000000 + id)), Text("us"), Text("SMS")});
    others.push_back({Text("other row " + std::to_string(id)), Text("x"), Text("y")});
  }
  db.insert("INSERT INTO handle (id, country, service) VALUES (?, ?, ?)", handles);
  db.insert("INSERT INTO other (b, c, d) VALUES (?, ?, ?)", others);
  db.exec("DELETE FROM other");
  db.exec("DELETE FROM handle WHERE ROWID > 300");
  db.close();

  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  std::vector<SmsHandle> all;
  readTable<SmsHandle>(reader, "handle", decodeHandleRow, all);
  size_t recovered = 0;
  for (const SmsHandle& h : DeletedOnly(all)) {
    ++recovered;
    const std::string id = Utf16ToUtf8(h.id);
    ASSERT_EQ(id.rfind("+1555", 0), 0u) << id;  // a handle, never a row of `other`
    EXPECT_GT(std::stoll(id.substr(5)), 1000300);
  }
  EXPECT_GT(recovered, 100u);
}

// Free-list trunk pages of `image`: zero-based index -> end of its list of leaf page numbers.
std::map<uint32_t, uint32_t> TrunkLists(const std::string& image) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  std::map<uint32_t, uint32_t> trunks;
  for (uint32_t t = Read32(bytes + 32); t != 0 && !trunks.count(t - 1);
       t = Read32(bytes + uint64_t{t - 1} * kPage))
    trunks[t - 1] = 8 + 4 * Read32(bytes + uint64_t{t - 1} * kPage + 4);
  return trunks;
}

// A page that became a free-list trunk keeps the rows it held behind its list of page numbers:
// they come back, exactly as they were written, and no page number of the list becomes a row.
TEST(PageSearch, RowsLeftOnTrunkPagesComeBackAndTheirPageNumbersNever) {
  TestDb db("trunk_rows.db");
  db.exec(MessageTable());
  std::map<std::u16string, int64_t> written;
  std::vector<std::pair<int64_t, std::string>> rows;
  for (int64_t id = 1; id <= 2000; ++id) {
    rows.emplace_back(id, "message number " + std::to_string(id) + " with some words to fill it");
    written[Utf8ToUtf16(rows.back().second)] = id;
  }
  InsertMessages(db, rows);
  // Every third row, then whole stretches: leaves empty out and are freed, the first ones freed
  // become trunks with long lists.
  db.exec("DELETE FROM message WHERE ROWID % 3 = 0");
  db.exec("DELETE FROM message WHERE ROWID BETWEEN 200 AND 1700");
  db.close();

  const std::string image = Bytes(db.path());
  const std::map<uint32_t, uint32_t> trunks = TrunkLists(image);
  ASSERT_FALSE(trunks.empty());
  // The deleted rows whose text lies nowhere but behind a trunk's list.
  const auto onTrunkOnly = [&](const std::string& text) {
    bool any = false;
    for (size_t at = image.find(text); at != std::string::npos; at = image.find(text, at + 1)) {
      const auto t = trunks.find(static_cast<uint32_t>(at / kPage));
      if (t == trunks.end() || at % kPage < t->second) return false;
      any = true;
    }
    return any;
  };
  std::set<int64_t> trunkOnly;
  for (const auto& [id, text] : rows) {
    if ((id % 3 == 0 || (id >= 200 && id <= 1700)) && onTrunkOnly(text)) trunkOnly.insert(id);
  }
  ASSERT_FALSE(trunkOnly.empty()) << "the fixture leaves no row on a trunk page alone";

  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  EXPECT_EQ(reader.freeTrunks.size(), trunks.size());
  for (const uint32_t p : reader.freePages)
    EXPECT_FALSE(trunks.count(p));
  std::vector<SmsMessage> all;
  readTable<SmsMessage>(reader, "message", decodeMessageRow, all);
  std::set<int64_t> found;
  for (const SmsMessage& m : DeletedOnly(all)) {
    const auto w = written.find(m.text);
    ASSERT_NE(w, written.end()) << "not a row that was written: " << Utf16ToUtf8(m.text);
    EXPECT_TRUE(w->second % 3 == 0 || (w->second >= 200 && w->second <= 1700)) << w->second;
    EXPECT_EQ(m.handleId, w->second % 7 + 1);
    EXPECT_TRUE(found.insert(w->second).second) << "twice: " << w->second;
  }
  for (const int64_t id : trunkOnly)
    EXPECT_TRUE(found.count(id)) << "row " << id << " left on a trunk page";
}

TEST(PageSearch, SerialTypesOfAbsurdSizeAreRefused) {
  // Two texts of 2^63 - 7 bytes each: with the header their sizes add up past 2^64 to 5 bytes.
  std::vector<uint8_t> bytes = {0x00};
  for (int k = 0; k < 2; ++k) {
    bytes.insert(bytes.end(), 8, 0xFF);
    bytes.push_back(0xFF);
  }
  bytes.resize(64, 'a');
  TableProfile profile;
  profile.columns = 3;
  RecordExtent extent;
  EXPECT_FALSE(CheckRecord(profile, bytes.data(), bytes.size(), extent));
  EXPECT_FALSE(CheckRecord(profile, bytes.data(), bytes.size(), extent, true));
  EXPECT_GT(RecordLength(bytes.data(), bytes.size(), 3, 4096), 4096u);
  uint64_t value;
  EXPECT_FALSE(RecordInteger(bytes.data(), 19, bytes.size(), 0, 2, value));
}

TEST(PageSearch, AFreeblockReachingPastThePageEndEndsTheChain) {
  // A leaf with one live cell at the end and two freed records: the first freeblock claims more
  // bytes than the page has, so neither it nor the one it links to is searched.
  std::vector<uint8_t> page(kPage, 0);
  page[0] = kTableLeafPage;
  const uint32_t live = kPage - 8, f1 = 1000, f2 = 2000;
  page[3] = 0, page[4] = 1;                    // one cell
  page[5] = live >> 8, page[6] = live & 0xFF;  // content start
  page[8] = live >> 8, page[9] = live & 0xFF;  // its pointer
  page[live] = 6, page[live + 1] = 1;          // payload 6, key 1, then a small record
  page[1] = f1 >> 8, page[2] = f1 & 0xFF;      // first freeblock
  const uint8_t record[] = {0x04, 0x00, 0x11, 0x11, 'a', 'b', 'c', 'd'};  // 3 columns
  const auto freeblock = [&](uint32_t at, uint32_t next, uint32_t size) {
    page[at] = next >> 8, page[at + 1] = next & 0xFF, page[at + 2] = size >> 8;
    page[at + 3] = size & 0xFF;
    std::copy(std::begin(record), std::end(record), page.begin() + at + 4);
  };
  freeblock(f1, f2, 40);
  freeblock(f2, 0, 40);
  LeafLayout leaf;
  ASSERT_TRUE(leaf.load(page.data(), 1, kPage));
  std::vector<Proposal> proposals;
  ScanFreeblocks(leaf, 3, false, proposals);
  ASSERT_EQ(proposals.size(), 2u);  // sound: both records, behind their header-size bytes
  EXPECT_EQ(proposals[0].offset, f1 + 5);
  EXPECT_EQ(proposals[1].offset, f2 + 5);
  freeblock(f1, f2, kPage - f1 + 1);
  ASSERT_TRUE(leaf.load(page.data(), 1, kPage));
  proposals.clear();
  ScanFreeblocks(leaf, 3, false, proposals);
  EXPECT_TRUE(proposals.empty());
}

TEST(PageSearch, AFreedInteriorPageLeadsOnlyToFreedPagesAndEndsNothing) {
  TestDb db("free_interior.db");
  db.exec(
      "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, "
      "country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT)");
  std::vector<std::vector<GenericValue>> handles;
  for (int64_t id = 1; id <= 900; ++id)
    handles.push_back({Text("+1555" + std::to_string(1000000 + id)), Text("us"), Text("SMS")});
  db.insert("INSERT INTO handle (id, country, service) VALUES (?, ?, ?)", handles);
  db.exec("DELETE FROM handle WHERE ROWID > 300");
  db.close();
  std::string image = Bytes(db.path());
  const auto recoveredIds = [](const std::string& file, std::vector<uint32_t>* freePages) {
    PageReader reader;
    EXPECT_EQ(reader.openImage(file), 0);
    if (freePages != nullptr) *freePages = reader.freePages;
    std::vector<SmsHandle> all;
    readTable<SmsHandle>(reader, "handle", decodeHandleRow, all);
    std::set<std::string> ids;
    for (const SmsHandle& h : DeletedOnly(all))
      ids.insert(Utf16ToUtf8(h.id));
    return ids;
  };
  std::vector<uint32_t> freePages;
  const std::set<std::string> before = recoveredIds(image, &freePages);
  ASSERT_GE(freePages.size(), 3u);
  // The first free page becomes an interior page whose only child is the table's live root.
  const uint32_t first = freePages.front();
  auto* page = reinterpret_cast<uint8_t*>(image.data()) + uint64_t{first} * kPage;
  std::fill(page, page + 12, 0);
  page[0] = kTableInteriorPage;
  page[5] = kPage >> 8;  // content start at the page end
  page[11] = 2;          // right-most child: page 2, the live root
  const std::set<std::string> after = recoveredIds(image, nullptr);
  // No live row comes back as deleted, and the later free pages are still searched.
  for (const std::string& id : after)
    EXPECT_GT(std::stoll(id.substr(5)), 1000300) << id;
  size_t lost = 0;
  for (const std::string& id : before) {
    if (after.count(id)) continue;
    ++lost;
    const size_t at = Bytes(db.path()).find(id);
    EXPECT_NE(at, std::string::npos);
  }
  EXPECT_LT(lost, before.size() / 2);
  EXPECT_GT(after.size(), 100u);
}

TEST(PageSearch, TwoStalePointersFourBytesApartGiveOneRecord) {
  TestDb db("stale.db");
  db.exec(
      "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, "
      "country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT)");
  db.insert("INSERT INTO handle (id, country, service) VALUES (?, ?, ?)",
            {{Text("+15550001111"), Text("us"), Text("SMS")}});
  db.close();
  std::string image = Bytes(db.path());
  // Page 2 holds the one live cell; write a freed record at 2000 behind a freeblock header and
  // two stale pointers to it, 4 bytes apart.
  auto* page = reinterpret_cast<uint8_t*>(image.data()) + kPage;
  const uint8_t record[] = {0x06, 0x00, 0x25, 0x11, 0x13, 0x00,  // header: 5 serial types
                            '+',  '1',  '5',  '5',  '5',  '0',  '0', '0', '2',
                            '2',  '2',  '2',  'u',  's',  'S',  'M', 'S'};
  const uint32_t o = 2000;
  page[o] = 0, page[o + 1] = 0, page[o + 2] = 0, page[o + 3] = 4 + sizeof record;
  std::copy(std::begin(record), std::end(record), page + o + 4);
  ASSERT_EQ(Read16(page + 3), 1u);
  page[10] = o >> 8, page[11] = o & 0xFF;
  page[12] = (o + 4) >> 8, page[13] = (o + 4) & 0xFF;
  PageReader reader;
  ASSERT_EQ(reader.openImage(image), 0);
  std::vector<SmsHandle> all;
  readTable<SmsHandle>(reader, "handle", decodeHandleRow, all);
  const auto deleted = DeletedOnly(all);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].id, u"+15550002222");
}

}  // namespace
}  // namespace qm::test
