// The parsers of outside bytes over every cut and every lying length of a generated backup's
// files: nothing crashes, no row or entry is invented, and what lies before the damage is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "engine/manifest_mbdb.h"
#include "engine/sha1.h"
#include "platform/files.h"
#include "platform/plist_depth.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "tests/engine/test_support.h"
#include "tests/hostile/hostile_support.h"
#include "tools/decrypt/mbdb_records.h"
#include "tools/decrypt/plist_node.h"
#include "tools/mkbackup/hostile.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct Generated {
  test::TempDir dir;
  fs::path backup;
  std::string mbdb;
  std::string sms;
};

const Generated& TinyBackup() {
  static Generated* g = [] {
    auto* out = new Generated;
    out->backup = out->dir / "backup";
    EXPECT_TRUE(test::RunGenerator(out->backup, out->dir / "key.json", {}, out->dir.path()));
    ReadWholeFile((out->backup / "Manifest.mbdb").string(), out->mbdb);
    ReadWholeFile((out->backup / "3d0d7e5fb2ce288813306e4d4636395e047a3d28").string(), out->sms);
    return out;
  }();
  return *g;
}

bool SameEntry(const ManifestEntry& a, const ManifestEntry& b) {
  return a.key == b.key && a.fileID == b.fileID;
}

TEST(MbdbDamage, EveryCutKeepsTheRecordsBeforeIt) {
  const std::string& mbdb = TinyBackup().mbdb;
  ManifestList full;
  ASSERT_EQ(ParseManifestMbdb(mbdb, full), 0);
  ASSERT_GT(full.size(), 20u);
  Mbdb fullRecords;
  std::string error;
  ASSERT_EQ(ParseMbdb(mbdb, &fullRecords, &error), 0) << error;

  size_t previous = 0;
  for (size_t cut = 0; cut <= mbdb.size(); ++cut) {
    const std::string_view part(mbdb.data(), cut);
    ManifestList list;
    const int rc = ParseManifestMbdb(part, list);
    if (cut < 4) {
      EXPECT_NE(rc, 0) << cut;
      continue;
    }
    ASSERT_LE(list.size(), full.size()) << cut;
    ASSERT_TRUE(std::equal(list.begin(), list.end(), full.begin(), SameEntry)) << cut;
    ASSERT_GE(list.size(), previous) << "an entry read at a shorter cut is lost at " << cut;
    previous = list.size();

    // The decryption tool's reader keeps a prefix of the records as well.
    Mbdb records;
    ParseMbdb(part, &records, &error);
    ASSERT_LE(records.records.size(), fullRecords.records.size()) << cut;
    for (size_t i = 0; i < records.records.size(); ++i)
      ASSERT_EQ(records.records[i].path, fullRecords.records[i].path) << cut;
  }
  EXPECT_EQ(previous, full.size());
}

// Each string length in turn set to absent (0xFFFF), to a length past the end (0xFFFE) or to a
// large one that stays inside (0x7F..): every entry still names its own key.
TEST(MbdbDamage, LyingLengthsGiveConsistentEntries) {
  const std::string& mbdb = TinyBackup().mbdb;
  const std::vector<size_t> fields = mkbackup::MbdbStringLengthOffsets(mbdb);
  ASSERT_GT(fields.size(), 100u);
  for (const size_t at : fields) {
    for (const uint16_t length : {0xFFFF, 0xFFFE, 0x7F01, 0x0101}) {
      std::string bytes = mbdb;
      bytes[at] = static_cast<char>(length >> 8);
      bytes[at + 1] = static_cast<char>(length & 0xFF);
      ManifestList list;
      ASSERT_EQ(ParseManifestMbdb(bytes, list), 0);
      for (const ManifestEntry& e : list) {
        ASSERT_EQ(e.fileID, Sha1Hex(e.key));
        ASSERT_EQ(e.key.find('\0'), std::string::npos);
      }
      Mbdb records;
      std::string error;
      ParseMbdb(bytes, &records, &error);
    }
  }
}

// Live messages read by the page reader from sms.db cut at each page boundary, and at the
// bytes either side of it: every row found is a row of the whole file, unchanged.
TEST(DatabaseDamage, TruncatedDatabaseInventsNoRows) {
  const std::string& sms = TinyBackup().sms;
  ASSERT_EQ(sms.size() % 4096, 0u);
  auto live = [](const std::string& image) {
    std::set<std::tuple<uint32_t, std::u16string, int32_t>> rows;
    PageReader reader;
    if (reader.openImage(image) != 0) return rows;
    std::vector<SmsMessage> out;
    readTable<SmsMessage>(reader, "message", decodeMessageRow, out, false);
    for (const SmsMessage& m : out)
      if (!m.deleted) rows.emplace(m.rowId, m.text, m.handleId);
    return rows;
  };
  const auto all = live(sms);
  ASSERT_GT(all.size(), 10u);
  for (size_t page = 0; page <= sms.size() / 4096; ++page) {
    for (const long delta : {-1L, 0L, 1L}) {
      const long cut = static_cast<long>(page * 4096) + delta;
      if (cut < 0 || cut > static_cast<long>(sms.size())) continue;
      for (const auto& row : live(sms.substr(0, static_cast<size_t>(cut))))
        ASSERT_TRUE(all.count(row)) << "a row not in the file, cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// bplist00 of `depth` arrays, each holding the next (two-byte references, four-byte offsets).
std::string NestedArrays(uint32_t depth, bool cyclic = false) {
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < depth; ++i) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    const uint32_t next = i + 1 < depth ? i + 1 : 0;
    if (i + 1 < depth || cyclic) {
      out += '\xA1';
      out += static_cast<char>(next >> 8);
      out += static_cast<char>(next);
    } else {
      out += '\xA0';
    }
  }
  const uint64_t table = out.size();
  for (const uint32_t off : offsets)
    for (int b = 3; b >= 0; --b)
      out += static_cast<char>(off >> (8 * b));
  std::string trailer(32, '\0');
  trailer[6] = 4;
  trailer[7] = 2;
  for (int b = 0; b < 8; ++b) {
    trailer[8 + b] = static_cast<char>(uint64_t{depth} >> (56 - 8 * b));
    trailer[24 + b] = static_cast<char>(table >> (56 - 8 * b));
  }
  return out + trailer;
}

std::string NestedXml(size_t depth) {
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (size_t i = 0; i < depth; ++i)
    xml += "<array>";
  for (size_t i = 0; i < depth; ++i)
    xml += "</array>";
  return xml + "</plist>";
}

// Lists nested past the limit never reach libplist, whose readers recurse per level; every list
// of a generated backup, plain or encrypted, still does.
TEST(PlistDepth, DeepAndCyclicListsAreRefusedRealOnesRead) {
  EXPECT_TRUE(BinaryPlistNestingWithin(NestedArrays(200)));
  EXPECT_FALSE(BinaryPlistNestingWithin(NestedArrays(300)));
  EXPECT_FALSE(BinaryPlistNestingWithin(NestedArrays(100000)));
  EXPECT_FALSE(BinaryPlistNestingWithin(NestedArrays(3, true)));
  EXPECT_TRUE(XmlPlistNestingWithin(NestedXml(200)));
  EXPECT_FALSE(XmlPlistNestingWithin(NestedXml(100000)));
  EXPECT_TRUE(XmlPlistNestingWithin("<plist><array/><dict/><dict></dict></plist>"));
  EXPECT_EQ(ParseBinaryPlist(NestedArrays(100000)), nullptr);
  EXPECT_EQ(ParseAnyPlist(NestedXml(100000)), nullptr);
  EXPECT_NE(ParseBinaryPlist(NestedArrays(200)), nullptr);
  // Lying trailers: counts, the top object and the table placed past the data.
  std::string lying = NestedArrays(4);
  for (const size_t field : {8u, 16u, 24u}) {
    std::string bytes = lying;
    bytes[bytes.size() - 32 + field] = '\x7F';
    EXPECT_FALSE(BinaryPlistNestingWithin(bytes)) << field;
  }

  test::TempDir dir;
  const fs::path db = fs::path(dir.path()) / "db";
  ASSERT_TRUE(test::RunGenerator(
      db, dir / "db.json",
      {"--manifest", "db", "--binary-plist", "--encrypt", "pw", "--kdf-rounds", "1"}, dir.path()));
  for (const fs::path& name : {fs::path("Info.plist"), fs::path("Manifest.plist")}) {
    std::string bytes;
    ASSERT_EQ(ReadWholeFile((db / name).string(), bytes), 0);
    EXPECT_TRUE(PlistNestingWithin(bytes)) << name;
    EXPECT_NE(ParseAnyPlist(bytes), nullptr) << name;
  }
  std::string text;
  ASSERT_EQ(ReadWholeFile((TinyBackup().backup / "Info.plist").string(), text), 0);
  EXPECT_TRUE(XmlPlistNestingWithin(text));
  EXPECT_NE(ParseAnyPlist(text), nullptr);
}

}  // namespace
}  // namespace qm
