// The manifest and the plists of the generated folders, read back with independent code
// (OpenSSL's SHA-1, libplist, the SQLite library).
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "tests/mkbackup/generated_backup.h"

namespace qm::mkbackup::testing {
namespace {

namespace fs = std::filesystem;

// Keeps only the mbdb fields the checks compare, and ReadMbdb reads past the rest. mode keeps the
// file-type bits in 0xF000, and properties is the count of name/value string pairs that followed.
struct MbdbRecord {
  std::string domain, path, digest;
  uint16_t mode = 0;
  uint64_t size = 0;
  int properties = 0;
};

// A reader of the mbdb format written from its field table; it throws on a short file.
std::vector<MbdbRecord> ReadMbdb(const std::vector<uint8_t>& b) {
  // Reading starts after a six-byte header, and only its first four bytes are checked, as "mbdb",
  // below.
  size_t at = 6;
  // need throws before any read past the end, so a truncated record stops the walk with an
  // exception instead of reading out of bounds.
  auto need = [&](size_t n) {
    if (at + n > b.size()) throw std::runtime_error("mbdb truncated");
  };
  // Reads an unsigned big-endian integer of the given width: the bytes 01 02 read with u(2) give
  // 0x0102, which is 258.
  auto u = [&](int bytes) {
    need(static_cast<size_t>(bytes));
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v = (v << 8) | b[at++];
    return v;
  };
  // A string is a two-byte length followed by that many bytes. The length 0xFFFF marks an absent
  // value, consumes nothing more and gives the marker "<absent>".
  auto str = [&]() -> std::string {
    const auto n = u(2);
    if (n == 0xFFFF) return "<absent>";
    need(n);
    std::string s(b.begin() + static_cast<ptrdiff_t>(at),
                  b.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
    return s;
  };
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "mbdb");
  std::vector<MbdbRecord> out;
  // Records follow one another with no count, so the loop ends only when a record ends exactly at
  // the end of the file.
  while (at < b.size()) {
    MbdbRecord r;
    r.domain = str();
    r.path = str();
    str();  // link target
    r.digest = str();
    str();  // key
    // The fields between mode and size are skipped by width only: one 8-byte and five 4-byte
    // integers. After size one byte is skipped, and the next byte is the property count.
    r.mode = static_cast<uint16_t>(u(2));
    u(8), u(4), u(4), u(4), u(4), u(4);
    r.size = u(8);
    u(1);
    r.properties = static_cast<int>(u(1));
    // Each property is a name string and a value string, and both are consumed so that the next
    // record starts at the right byte.
    for (int i = 0; i < r.properties; ++i)
      str(), str();
    out.push_back(r);
  }
  return out;
}

// Gives lower-case hex, two digits per byte with the high nibble first, so the byte 0xAB gives
// "ab". It turns the binary digest from the mbdb into the form OpenSslSha1Hex returns.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes)
    out.push_back(kDigits[c >> 4]), out.push_back(kDigits[c & 15]);
  return out;
}

TEST(GeneratedManifest, MbdbListsEveryFileWithItsHashAndContent) {
  const GeneratedBackup& b = ClassicBackup();
  const auto records = ReadMbdb(ReadBytes(b.folder / "Manifest.mbdb"));
  // Records and key entries are compared by index, so both the count and the order must match the
  // answer key.
  ASSERT_EQ(records.size(), b.key["manifest"].size());
  int files = 0, folders = 0, links = 0, withProperties = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    const auto& e = b.key["manifest"][i];
    SCOPED_TRACE(r.domain + "-" + r.path);
    EXPECT_EQ(r.domain, e["domain"]);
    EXPECT_EQ(r.path, e["relative_path"]);
    // A file ID is the SHA-1 of the domain, a hyphen and the relative path.
    EXPECT_EQ(OpenSslSha1Hex(r.domain + "-" + r.path), e["file_id"]);
    // The 0xF000 bits of the mode hold the POSIX file type: 0x8000 for a regular file, 0x4000 for
    // a directory and 0xA000 for a symbolic link. Only regular files have a stored copy, named by
    // the file ID, whose length and SHA-1 must match the record.
    if ((r.mode & 0xF000) == 0x8000) {
      ++files;
      const fs::path p = b.folder / e["file_id"].get<std::string>();
      ASSERT_TRUE(fs::exists(p));
      const auto bytes = ReadBytes(p);
      EXPECT_EQ(bytes.size(), r.size);
      EXPECT_EQ(Hex(r.digest), OpenSslSha1Hex(std::string(bytes.begin(), bytes.end())));
    } else if ((r.mode & 0xF000) == 0x4000) {
      ++folders;
    } else {
      EXPECT_EQ(r.mode & 0xF000, 0xA000);
      ++links;
    }
    if (r.properties > 0) ++withProperties;
  }
  EXPECT_GT(files, 40);
  EXPECT_GT(folders, 20);
  EXPECT_EQ(links, 1);
  EXPECT_GT(withProperties, 0);
  // Every folder above a file is listed before it.
  std::map<std::string, size_t> position;
  // Maps each "domain-path" to its record index. A path without a slash has the domain's own entry
  // with an empty path as its parent, so "D-a" has the parent "D-" and "D-a/b" has the parent
  // "D-a".
  for (size_t i = 0; i < records.size(); ++i)
    position[records[i].domain + "-" + records[i].path] = i;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto slash = records[i].path.rfind('/');
    const std::string parent = records[i].domain + "-" +
                               (slash == std::string::npos ? "" : records[i].path.substr(0, slash));
    // Entries with an empty path are the domain entries themselves and have no parent to look up.
    if (records[i].path.empty()) continue;
    ASSERT_TRUE(position.count(parent)) << parent;
    EXPECT_LT(position[parent], i);
  }
}

TEST(GeneratedManifest, ManifestDbRowsHashRightAndDescribeTheirFiles) {
  const GeneratedBackup& b = ModernBackup();
  // The database is opened read-only, so the check cannot alter the generated file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((b.folder / "Manifest.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select fileID, domain, relativePath, flags, file from Files;",
                               -1, &st, nullptr),
            SQLITE_OK);
  size_t rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string domain = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string path = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    const int flags = sqlite3_column_int(st, 3);
    SCOPED_TRACE(domain + "-" + path);
    EXPECT_EQ(OpenSslSha1Hex(domain + "-" + path), id);
    // The file column is a binary plist archive. Object 1 of its "$objects" array is the file's
    // dictionary holding Size and Mode, and object 2 is the relative path, which must equal the
    // row's path.
    plist_t archive = nullptr;
    plist_from_bin(static_cast<const char*>(sqlite3_column_blob(st, 4)),
                   static_cast<uint32_t>(sqlite3_column_bytes(st, 4)), &archive);
    ASSERT_NE(archive, nullptr);
    plist_t objects = plist_dict_get_item(archive, "$objects");
    plist_t file = plist_array_get_item(objects, 1);
    uint64_t size = 0, mode = 0;
    plist_get_uint_val(plist_dict_get_item(file, "Size"), &size);
    plist_get_uint_val(plist_dict_get_item(file, "Mode"), &mode);
    // libplist allocates the string, which is released with free. A null result, meaning no string
    // at index 2, compares as "".
    char* relative = nullptr;
    plist_get_string_val(plist_array_get_item(objects, 2), &relative);
    EXPECT_EQ(std::string(relative ? relative : ""), path);
    free(relative);
    plist_free(archive);
    // Rows with flag 1 are files whose copy lies in a subfolder named by the first two hex digits
    // of the ID, so an ID starting "3d" lies under "3d/". All other rows must carry flag 2 or 4
    // and have no stored copy to check.
    if (flags == 1) {
      const fs::path p = b.folder / id.substr(0, 2) / id;
      ASSERT_TRUE(fs::exists(p));
      EXPECT_EQ(fs::file_size(p), size);
      EXPECT_EQ(mode & 0xF000, 0x8000u);
    } else {
      EXPECT_TRUE(flags == 2 || flags == 4);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // The row count is compared only after stepping ends, so a missing row or an extra row shows up
  // here.
  EXPECT_EQ(rows, b.key["manifest"].size());
}

TEST(GeneratedManifest, DatabasesLieAtTheirFixedFileIds) {
  // The classic layout keeps each copy directly in the backup folder under its file ID. The map
  // values only label failures.
  const std::map<std::string, std::string> classic = {
      {"3d0d7e5fb2ce288813306e4d4636395e047a3d28", "sms.db"},
      {"31bb7ba8914766d4ba40d6dfb6113c8b614be442", "AddressBook"},
      {"ca3bc056d4da0bbf88b5fb3be254f3b7147e639c", "notes"},
      {"5a4935c78a5255723f707230a451d79c540d2741", "CallHistory.storedata"}};
  for (const auto& [id, what] : classic) {
    EXPECT_TRUE(fs::exists(ClassicBackup().folder / id)) << what;
  }
  // The modern layout puts each copy one level down, under the first two characters of its ID, and
  // the flat path must not exist there.
  EXPECT_TRUE(
      fs::exists(ModernBackup().folder / "2b" / "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca"));
  EXPECT_TRUE(
      fs::exists(ModernBackup().folder / "3d" / "3d0d7e5fb2ce288813306e4d4636395e047a3d28"));
  EXPECT_FALSE(fs::exists(ModernBackup().folder / "3d0d7e5fb2ce288813306e4d4636395e047a3d28"));
}

// Info.plist as iTunes writes it: each value on the line after its key, non-ASCII letters as
// UTF-8; the binary form parses to the same device.
TEST(GeneratedPlists, InfoPlistHoldsTheDeviceSummary) {
  const GeneratedBackup& b = ClassicBackup();
  const auto bytes = ReadBytes(b.folder / "Info.plist");
  const std::string text(bytes.begin(), bytes.end());
  // Returns the whole line after the first line that holds keyLine. If the key is missing, the
  // EXPECT fails and the returned line means nothing.
  auto valueAfter = [&](const std::string& keyLine) {
    const auto at = text.find(keyLine);
    EXPECT_NE(at, std::string::npos) << keyLine;
    const auto lineStart = text.find('\n', at) + 1;
    return text.substr(lineStart, text.find('\n', lineStart) - lineStart);
  };
  const auto& device = b.key["device"];
  EXPECT_EQ(valueAfter("<key>Display Name</key>"),
            "\t<string>" + device["display_name"].get<std::string>() + "</string>");
  EXPECT_EQ(valueAfter("<key>Last Backup Date</key>"), "\t<date>2016-05-04T09:12:33Z</date>");
  EXPECT_EQ(valueAfter("<key>Phone Number</key>"),
            "\t<string>" + device["phone_number"].get<std::string>() + "</string>");
  EXPECT_EQ(valueAfter("<key>Serial Number</key>"),
            "\t<string>" + device["serial_number"].get<std::string>() + "</string>");
  // The display name must hold a non-ASCII letter, so the comparison above also shows that the
  // name is written as raw UTF-8 bytes.
  EXPECT_NE(device["display_name"].get<std::string>().find("\xc3\xab"), std::string::npos);

  const auto binary = ReadBytes(ModernBackup().folder / "Info.plist");
  ASSERT_GE(binary.size(), 8u);
  // "bplist00" is the signature of a binary property list. The modern backup's Info.plist must be
  // in that form and must parse back with libplist.
  EXPECT_EQ(std::string(binary.begin(), binary.begin() + 8), "bplist00");
  plist_t info = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(binary.data()), static_cast<uint32_t>(binary.size()),
                 &info);
  ASSERT_NE(info, nullptr);
  char* name = nullptr;
  plist_get_string_val(plist_dict_get_item(info, "Display Name"), &name);
  EXPECT_EQ(std::string(name ? name : ""), ModernBackup().key["device"]["display_name"]);
  free(name);
  plist_free(info);
  // Status.plist and Manifest.plist of the modern backup are checked only for the binary
  // signature.
  for (const char* f : {"Status.plist", "Manifest.plist"}) {
    const auto p = ReadBytes(ModernBackup().folder / f);
    EXPECT_EQ(std::string(p.begin(), p.begin() + 8), "bplist00") << f;
  }
}

}  // namespace
}  // namespace qm::mkbackup::testing
