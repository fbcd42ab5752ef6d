#include "tests/engine_scan/test_backup.h"

#include <openssl/sha.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "engine/sha1.h"

namespace qm::test {
namespace fs = std::filesystem;

std::string Padded(std::string_view head, size_t size) {
  std::string out(head);
  if (out.size() < size) out.resize(size, '\x5A');
  return out;
}

std::string JpegExif(size_t size) {
  return Padded(std::string("\xFF\xD8\xFF\xE1\x00\x10", 6) + "Exif", size);
}
std::string JpegJfif(size_t size) {
  return Padded(std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + "JFIF", size);
}
std::string Mp4(size_t size) {
  return Padded(std::string("\0\0\0\x18", 4) + "ftypmp42", size);
}
std::string Gif(size_t size) {
  return Padded("GIF89a", size);
}

TestBackup::TestBackup(std::string folder) : folder_(std::move(folder)) {
  fs::create_directories(folder_);
}

void TestBackup::Add(std::string_view domain, std::string_view relativePath, std::string content) {
  files_.push_back({std::string(domain), std::string(relativePath), std::move(content)});
}

std::string TestBackup::FileIdOf(std::string_view domain, std::string_view relativePath) {
  return Sha1Hex(std::string(domain) + "-" + std::string(relativePath));
}

namespace {

void AppendU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

void AppendString(std::string& out, std::string_view s) {
  AppendU16(out, static_cast<uint16_t>(s.size()));
  out.append(s);
}

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

}  // namespace

void TestBackup::Write(ManifestKind manifest) {
  const bool twoLevel = manifest == ManifestKind::kDb || manifest == ManifestKind::kBoth;
  for (const DeviceFile& f : files_) {
    const std::string id = FileIdOf(f.domain, f.path);
    WriteFile(twoLevel ? JoinPath(JoinPath(folder_, id.substr(0, 2)), id) : JoinPath(folder_, id),
              f.content);
  }
  if (manifest == ManifestKind::kMbdb || manifest == ManifestKind::kBoth) {
    std::string mbdb("mbdb\x05\x00", 6);
    for (const DeviceFile& f : files_) {
      AppendString(mbdb, f.domain);
      AppendString(mbdb, f.path);
      AppendU16(mbdb, 0xFFFF);
      AppendString(mbdb, std::string(20, '\x11'));
      AppendU16(mbdb, 0xFFFF);
      AppendU16(mbdb, 0x81A4);
      mbdb.append(8 + 4 + 4 + 4 + 4 + 4 + 8 + 1, '\0');
      mbdb.push_back('\0');  // no properties
    }
    WriteFile(JoinPath(folder_, "Manifest.mbdb"), mbdb);
  }
  if (twoLevel) {
    sqlite3* db = nullptr;
    const std::string path = JoinPath(folder_, "Manifest.db");
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open " + path);
    Exec(db,
         "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags "
         "INTEGER, file BLOB);");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Files VALUES (?, ?, ?, 1, NULL);", -1, &insert, nullptr);
    for (const DeviceFile& f : files_) {
      const std::string id = FileIdOf(f.domain, f.path);
      sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, f.domain.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, f.path.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  WriteFile(JoinPath(folder_, "Info.plist"),
            "<plist>\n<dict>\n<key>Display Name</key>\n<string>Test Phone</string>\n"
            "<key>Serial Number</key>\n<string>SN123</string>\n</dict>\n</plist>\n");
}

std::map<std::string, std::string> HashTree(const std::string& folder) {
  std::map<std::string, std::string> hashes;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(entry.path(), folder).string();
    if (!entry.is_regular_file()) {
      hashes[rel] = "<folder>";
      continue;
    }
    std::string data;
    ReadWholeFile(entry.path().string(), data);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    hashes[rel] = std::string(reinterpret_cast<char*>(digest), sizeof digest);
  }
  return hashes;
}

}  // namespace qm::test
