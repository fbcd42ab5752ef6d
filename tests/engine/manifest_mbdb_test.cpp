#include "engine/manifest_mbdb.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/sha1.h"
#include "platform/status.h"
#include "tests/engine/test_support.h"

namespace qm {
namespace {

constexpr uint16_t kDir = 0x41ED, kFile = 0x81A4, kLink = 0xA1FF;

// Writes mbdb images field by field.
class Mbdb {
 public:
  Mbdb() { bytes_ = std::string("mbdb\x05\x00", 6); }

  Mbdb& U8(uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  Mbdb& U16(uint16_t v) { return U8(v >> 8).U8(v & 0xFF); }
  Mbdb& Zeros(size_t n) {
    bytes_.append(n, '\0');
    return *this;
  }
  Mbdb& Str(std::string_view s) {
    U16(static_cast<uint16_t>(s.size()));
    bytes_.append(s);
    return *this;
  }
  Mbdb& Absent() { return U16(0xFFFF); }

  // One record; `properties` name/value pairs follow the fixed fields.
  Mbdb& Record(std::string_view domain, std::string_view path, uint16_t mode,
               std::vector<std::pair<std::string, std::string>> properties = {},
               uint32_t mtime = 0) {
    Str(domain).Str(path).Absent().Str(std::string(20, '\x11')).Absent();
    // inode, uid, gid; mtime; atime and ctime (a different time each), length, class.
    U16(mode).Zeros(8 + 4 + 4).U16(mtime >> 16).U16(mtime & 0xFFFF);
    U16(0x7FFF).U16(0xFFFF).U16(0x7FFF).U16(0xFFFF).Zeros(8 + 1);
    U8(static_cast<uint8_t>(properties.size()));
    for (const auto& [name, value] : properties)
      Str(name).Str(value);
    return *this;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::vector<std::string> Keys(const ManifestList& list) {
  std::vector<std::string> keys;
  for (const ManifestEntry& e : list)
    keys.push_back(e.key);
  return keys;
}

TEST(ManifestMbdb, KeepsFilesAndLinksButNotFolders) {
  const Mbdb m = Mbdb()
                     .Record("CameraRollDomain", "Media/DCIM", kDir)
                     .Record("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", kFile)
                     .Record("HomeDomain", "Library/link", kLink);
  ManifestList list;
  ASSERT_EQ(ParseManifestMbdb(m.bytes(), list), kOk);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].key, "CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(list[0].fileID, Sha1Hex(list[0].key));
  EXPECT_EQ(list[1].key, "HomeDomain-Library/link");
}

TEST(ManifestMbdb, KeepsEachFilesModificationTime) {
  const Mbdb m = Mbdb()
                     .Record("MediaDomain", "a.jpg", kFile, {}, 1455444753u)
                     .Record("MediaDomain", "b.jpg", kFile, {{"k", "v"}}, 0xFFFFFFF0u)
                     .Record("MediaDomain", "c.jpg", kFile);
  ManifestList list;
  ASSERT_EQ(ParseManifestMbdb(m.bytes(), list), kOk);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].modified, 1455444753);
  EXPECT_EQ(list[1].modified, int64_t{0xFFFFFFF0});  // unsigned: after 2038 still positive
  EXPECT_EQ(list[2].modified, 0);
}

TEST(ManifestMbdb, SkipsRecordsWithoutDomainOrPath) {
  Mbdb m;
  m.Str("HomeDomain").Absent().Absent().Absent().Absent().U16(kFile).Zeros(37).U8(0);  // no path
  m.Absent().Str("Library/x").Absent().Absent().Absent().U16(kFile).Zeros(37).U8(0);   // no domain
  m.Record("HomeDomain", "", kFile);                                                   // empty path
  m.Record("HomeDomain", "Library/SMS/sms.db", kFile);
  ManifestList list;
  ASSERT_EQ(ParseManifestMbdb(m.bytes(), list), kOk);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].fileID, "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
}

TEST(ManifestMbdb, SkipsProperties) {
  const Mbdb m = Mbdb()
                     .Record("AppDomain-x", "Documents/a", kFile,
                             {{"n1", "v1"}, {"n2", std::string(300, 'v')}, {"n3", ""}})
                     .Record("AppDomain-x", "Documents/b", kFile);
  ManifestList list;
  ASSERT_EQ(ParseManifestMbdb(m.bytes(), list), kOk);
  EXPECT_EQ(Keys(list),
            (std::vector<std::string>{"AppDomain-x-Documents/a", "AppDomain-x-Documents/b"}));
}

TEST(ManifestMbdb, RejectsOtherFiles) {
  ManifestList list{{"old", "old"}};
  EXPECT_EQ(ParseManifestMbdb("", list), kInvalidInput);
  EXPECT_EQ(ParseManifestMbdb("mbd", list), kInvalidInput);
  EXPECT_EQ(ParseManifestMbdb("mbdx\x05\x00", list), kInvalidInput);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ParseManifestMbdb("mbdb", list), kOk);
  EXPECT_EQ(ParseManifestMbdb("mbdb\x05", list), kOk);
  EXPECT_TRUE(list.empty());
}

// Every prefix of a valid image parses without reading past its end and yields the records that
// lie wholly inside it.
TEST(ManifestMbdb, TruncationAtEveryOffset) {
  Mbdb m;
  std::vector<size_t> recordEnds;
  for (int i = 0; i < 4; ++i) {
    m.Record("HomeDomain", "Library/f" + std::to_string(i), kFile, {{"p", "q"}});
    recordEnds.push_back(m.bytes().size());
  }
  for (size_t len = 0; len <= m.bytes().size(); ++len) {
    // A copy of exactly `len` bytes, so that AddressSanitizer sees any read past the end.
    const std::unique_ptr<char[]> copy(new char[len == 0 ? 1 : len]);
    std::memcpy(copy.get(), m.bytes().data(), len);
    ManifestList list;
    const int rc = ParseManifestMbdb(std::string_view(copy.get(), len), list);
    if (len < 4) {
      EXPECT_EQ(rc, kInvalidInput);
      continue;
    }
    ASSERT_EQ(rc, kOk) << len;
    size_t complete = 0;
    while (complete < recordEnds.size() && recordEnds[complete] <= len)
      ++complete;
    EXPECT_EQ(list.size(), complete) << "length " << len;
  }
}

TEST(ManifestMbdb, LoadsFromFile) {
  test::TempDir dir;
  ManifestList list;
  EXPECT_EQ(LoadManifestMbdb(dir / "missing.mbdb", list), kManifestOpen);
  EXPECT_EQ(LoadManifestMbdb(dir.path(), list), kManifestOpen);  // a folder
  test::WriteFile(dir / "bad.mbdb", "not an mbdb");
  EXPECT_EQ(LoadManifestMbdb(dir / "bad.mbdb", list), kInvalidInput);
  test::WriteFile(dir / "Manifest.mbdb", Mbdb().Record("HomeDomain", "a", kFile).bytes());
  ASSERT_EQ(LoadManifestMbdb(dir / "Manifest.mbdb", list), kOk);
  EXPECT_EQ(Keys(list), std::vector<std::string>{"HomeDomain-a"});
}

}  // namespace
}  // namespace qm
