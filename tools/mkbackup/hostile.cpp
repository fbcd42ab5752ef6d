#include "tools/mkbackup/hostile.h"

#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "tools/mkbackup/rng.h"
#include "tools/mkbackup/row_insert.h"
#include "tools/mkbackup/sha1.h"

namespace qm::mkbackup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kSms = "messages,message_attachments";
constexpr std::string_view kMedia =
    "camera_roll,photo_stream,app_photos,app_videos,message_attachments,whatsapp,"
    "whatsapp_attachments";

using O = HostileOutcome;
using B = HostileBase;

// clang-format off
constexpr HostileCase kCases[] = {
  // Databases: sms.db unless named otherwise.
  {"db-freelist-self", "free-list trunk page (appended) that names itself as the next trunk", B::kMbdb, O::kScans, "", kSms},
  {"db-freelist-cycle", "two appended trunk pages naming each other, one with a leaf count of 2^32-1", B::kMbdb, O::kScans, "", kSms},
  {"db-overflow-self", "notes: an overflow page whose next page is itself", B::kMbdb, O::kScans, "notes", ""},
  {"db-overflow-page1", "notes: an overflow page whose next page is page 1", B::kMbdb, O::kScans, "notes", ""},
  {"db-interior-self", "the message table's interior page names itself as its right child", B::kMbdb, O::kScans, kSms, ""},
  {"db-interior-page1", "the message table's interior page names page 1 as every child", B::kMbdb, O::kScans, kSms, ""},
  {"db-schema-self", "the schema's interior page names itself as its right child", B::kMbdb, O::kScans, kSms, ""},
  {"db-cell-count-huge", "each message leaf page claims 65535 cells", B::kMbdb, O::kScans, "", kSms},
  {"db-cell-pointer-beyond", "each message leaf page's cell pointers point past the page", B::kMbdb, O::kScans, kSms, ""},
  {"db-page-size-0", "page size field 0", B::kMbdb, O::kScans, kSms, ""},
  {"db-page-size-1", "page size field 1 (65536 bytes, larger than the file)", B::kMbdb, O::kScans, kSms, ""},
  {"db-page-size-odd", "page size field 1000", B::kMbdb, O::kScans, kSms, ""},
  {"db-truncate", "sms.db cut at a page boundary (parameter: pages kept)", B::kMbdb, O::kScans, kSms, "", true},
  {"db-zero-filled", "sms.db zero-filled, same size", B::kMbdb, O::kScans, kSms, ""},
  {"db-other-format", "sms.db starting with a ZIP header", B::kMbdb, O::kScans, kSms, ""},
  {"db-empty", "sms.db of zero bytes", B::kMbdb, O::kScans, kSms, ""},
  {"db-missing", "sms.db removed", B::kMbdb, O::kScans, kSms, ""},
  {"db-directory", "sms.db replaced by a folder", B::kMbdb, O::kScans, kSms, ""},
  {"db-all-garbage", "every database overwritten with the bytes of a photo (the backup then reads as encrypted)", B::kMbdb, O::kEither, "*", ""},
  // Manifests.
  {"mbdb-truncate", "Manifest.mbdb cut after N bytes", B::kMbdb, O::kEither, "*", "", true},
  {"mbdb-ffff", "the N-th string length of Manifest.mbdb set to 0xFFFF in place", B::kMbdb, O::kEither, "*", "", true},
  {"mbdb-ffff-all", "every string of Manifest.mbdb rewritten as absent (0xFFFF)", B::kMbdb, O::kEither, "*", ""},
  {"mbdb-long-lengths", "every string length of Manifest.mbdb set to 0xFFFE in place", B::kMbdb, O::kEither, "*", ""},
  {"mbdb-bad-magic", "Manifest.mbdb with another magic", B::kMbdb, O::kEither, "*", ""},
  {"mbdb-duplicate-keys", "every record of Manifest.mbdb written twice", B::kMbdb, O::kScans, kMedia, ""},
  {"manifestdb-null-ids", "Manifest.db rows with NULL file IDs", B::kDb, O::kScans, kMedia, ""},
  {"manifestdb-blob-ids", "Manifest.db file IDs as blobs with zero and 0xFF bytes", B::kDb, O::kScans, kMedia, ""},
  {"manifestdb-dotdot-ids", "Manifest.db file IDs with '/' and '..' leading out of the folder", B::kDb, O::kScans, kMedia, ""},
  {"manifestdb-duplicate-keys", "Manifest.db rows repeating the same domain and path under other IDs", B::kDb, O::kScans, kMedia, ""},
  {"manifestdb-garbage", "Manifest.db zero-filled", B::kDb, O::kEither, "*", ""},
  {"manifestdb-no-files-table", "Manifest.db without its Files table", B::kDb, O::kEither, "*", ""},
  // Property lists and keybags.
  {"info-plist-cyclic", "binary Info.plist whose dictionary holds itself", B::kMbdb, O::kEither, "*", ""},
  {"info-plist-huge-count", "binary Info.plist claiming 2^64-1 objects", B::kMbdb, O::kEither, "*", ""},
  {"info-plist-deep", "binary Info.plist of 100000 nested arrays", B::kMbdb, O::kEither, "*", ""},
  {"info-plist-garbage", "Info.plist of arbitrary bytes", B::kMbdb, O::kEither, "*", ""},
  {"manifest-plist-cyclic", "binary Manifest.plist whose dictionary holds itself", B::kMbdb, O::kScans, "", ""},
  {"keybag-lying-lengths", "encrypted-looking backup whose keybag's lengths run past its end", B::kMbdb, O::kRefused, "*", ""},
  {"keybag-cyclic-plist", "encrypted-looking backup whose Manifest.plist holds itself", B::kMbdb, O::kRefused, "*", ""},
  // Names and texts.
  {"names-hostile", "paths, control characters, 10,000 characters, HTML and script in every name and text", B::kMbdb, O::kScans, "message_attachments,whatsapp_attachments", "messages,contacts,call_history,notes,whatsapp"},
  {"file-names-hostile", "media files whose device paths and app names hold '../', absolute paths, control characters and markup", B::kMbdb, O::kScans, "camera_roll,photo_stream,app_photos,app_videos", ""},
  // Other file types in place of backup files. A link out of the folder points at a decoy beside
  // it ("<folder>-outside/") that holds kHostileDecoyMarker.
  {"link-out-media", "a camera roll photo as a link to a photo outside the backup folder", B::kMbdb, O::kScans, "camera_roll", ""},
  {"link-out-sms", "sms.db as a link to another messages database outside the folder", B::kMbdb, O::kScans, kSms, ""},
  {"link-out-manifestdb", "Manifest.db as a link to another manifest outside the folder", B::kDb, O::kScans, kMedia, ""},
  {"link-out-info-plist", "Info.plist as a link to another Info.plist outside the folder", B::kMbdb, O::kRefused, "*", ""},
  {"link-inside-sms", "sms.db as a link to a changed copy of it inside the folder under another name", B::kMbdb, O::kScans, kSms, ""},
  {"fifo-sms", "sms.db replaced by a FIFO that nobody writes", B::kMbdb, O::kScans, kSms, ""},
  {"socket-sms", "sms.db replaced by a Unix socket", B::kMbdb, O::kScans, kSms, ""},
  {"dev-zero-sms", "sms.db as a link to /dev/zero", B::kMbdb, O::kScans, kSms, ""},
};
// clang-format on

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

uint32_t Get32(const std::string& b, size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("offset past the file");
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint16_t Get16(const std::string& b, size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("offset past the file");
  return static_cast<uint16_t>((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}
void Put32(std::string& b, size_t at, uint32_t v) {
  if (at + 4 > b.size()) throw std::runtime_error("offset past the file");
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
  if (at + 2 > b.size()) throw std::runtime_error("offset past the file");
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v);
}

fs::path DbPath(const fs::path& folder, const json& key, const char* name) {
  return folder / key.at("databases").at(name).at("backup_path").get<std::string>();
}

uint32_t PageSizeOf(const std::string& db) {
  const uint16_t raw = Get16(db, 16);
  return raw == 1 ? 65536 : raw;
}

// Offset of a b-tree page's header: page 1 holds the file header first.
size_t PageHeader(uint32_t page, uint32_t pageSize) {
  return size_t{page - 1} * pageSize + (page == 1 ? 100 : 0);
}

class Db {
 public:
  explicit Db(const fs::path& p, bool writable) {
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(p.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + p.string());
    }
    if (writable) {
      Exec("PRAGMA secure_delete=OFF; PRAGMA journal_mode=DELETE;");
      // The triggers of newer phones' schemas call functions of the phone's own.
      static Rng guids(2024);
      AddPhoneFunctions(db_, &guids);
    }
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error("sql failed: " + message + " in " + sql);
    }
  }

  // Runs `sql` with text `args` bound in order; collects the first column of each row.
  std::vector<int64_t> Ints(const std::string& sql, const std::vector<std::string>& args = {}) {
    sqlite3_stmt* st = Prepare(sql, args);
    std::vector<int64_t> out;
    while (sqlite3_step(st) == SQLITE_ROW)
      out.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return out;
  }

  // Runs `sql` once per row of values: each value is bound as text, or as a blob when the
  // statement's parameter is named ":blob".
  void Run(const std::string& sql, const std::vector<std::string>& args) {
    sqlite3_stmt* st = Prepare(sql, args);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error("sql failed: " + sql);
  }

  sqlite3* get() { return db_; }

 private:
  sqlite3_stmt* Prepare(const std::string& sql, const std::vector<std::string>& args) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sql failed: ") + sqlite3_errmsg(db_) + " in " + sql);
    for (size_t i = 0; i < args.size(); ++i) {
      const char* name = sqlite3_bind_parameter_name(st, static_cast<int>(i + 1));
      if (name != nullptr && std::string_view(name).starts_with(":blob"))
        sqlite3_bind_blob(st, static_cast<int>(i + 1), args[i].data(),
                          static_cast<int>(args[i].size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].data(),
                          static_cast<int>(args[i].size()), SQLITE_TRANSIENT);
    }
    return st;
  }

  sqlite3* db_ = nullptr;
};

// Pages of `table` of type `type` ("internal", "leaf", "overflow"), from the library's own view.
std::vector<uint32_t> PagesOf(const fs::path& db, const std::string& table,
                              const std::string& type) {
  Db d(db, false);
  std::vector<uint32_t> out;
  for (int64_t p : d.Ints("SELECT pageno FROM dbstat WHERE name=?1 AND pagetype=?2 ORDER BY pageno",
                          {table, type}))
    out.push_back(static_cast<uint32_t>(p));
  if (out.empty()) throw std::runtime_error("no " + type + " page of " + table);
  return out;
}

// Appends `pages` zeroed pages and returns the number of the first; the header's page count
// follows.
uint32_t AppendPages(std::string& db, uint32_t pages) {
  const uint32_t size = PageSizeOf(db);
  const uint32_t first = static_cast<uint32_t>(db.size() / size) + 1;
  db.append(size_t{pages} * size, '\0');
  Put32(db, 28, first + pages - 1);
  return first;
}

// ---- Manifest.mbdb ----

// Offsets of the 2-byte length of every string field in an mbdb image.
std::vector<size_t> MbdbStringFields(const std::string& m) {
  std::vector<size_t> out;
  size_t pos = 6;
  auto string = [&]() {
    if (pos + 2 > m.size()) throw std::runtime_error("mbdb ends inside a record");
    out.push_back(pos);
    const uint16_t n = Get16(m, pos);
    pos += 2 + (n == 0xFFFF ? 0 : n);
  };
  while (pos < m.size()) {
    for (int i = 0; i < 5; ++i)
      string();
    pos += 2 + 8 + 4 + 4 + 4 + 4 + 4 + 8 + 1;
    if (pos >= m.size()) throw std::runtime_error("mbdb ends inside a record");
    const int properties = uint8_t(m[pos++]);
    for (int i = 0; i < 2 * properties; ++i)
      string();
  }
  return out;
}

// The records of an mbdb image, each as its bytes.
std::vector<std::string> MbdbRecords(const std::string& m) {
  MbdbStringFields(m);  // throws on a record that crosses the end
  std::vector<std::string> out;
  size_t start = 6;
  size_t pos = 6;
  while (pos < m.size()) {
    auto skip = [&]() {
      const uint16_t n = Get16(m, pos);
      pos += 2 + (n == 0xFFFF ? 0 : n);
    };
    for (int i = 0; i < 5; ++i)
      skip();
    pos += 2 + 8 + 4 + 4 + 4 + 4 + 4 + 8 + 1;
    const int properties = uint8_t(m[pos++]);
    for (int i = 0; i < 2 * properties; ++i)
      skip();
    out.push_back(m.substr(start, pos - start));
    start = pos;
  }
  return out;
}

void AppendString(std::string& out, std::string_view s) {
  out += static_cast<char>(s.size() >> 8);
  out += static_cast<char>(s.size() & 0xFF);
  out.append(s);
}

// One mbdb record of a regular file.
std::string MbdbFileRecord(const std::string& domain, const std::string& path, uint64_t size) {
  std::string r;
  AppendString(r, domain);
  AppendString(r, path);
  r += "\xFF\xFF";  // no link target
  AppendString(r, std::string(20, '\x11'));
  r += "\xFF\xFF";                                  // no encryption key
  r += "\x81\xA4";                                  // 0100644
  r.append(8, '\1');                                // inode
  r += std::string("\0\0\x01\xF5\0\0\x01\xF5", 8);  // uid, gid 501
  r += std::string("\x57\x29\xE6\x00\x57\x29\xE6\x00\x57\x29\xE6\x00", 12);
  for (int i = 7; i >= 0; --i)
    r += static_cast<char>(size >> (8 * i));
  r += '\x04';  // protection class
  r += '\x00';  // no properties
  return r;
}

// ---- Binary property lists ----

// Builds a bplist00 image from encoded objects whose references are one byte wide.
std::string BinaryPlist(const std::vector<std::string>& objects, uint64_t top = 0,
                        uint64_t countOverride = 0) {
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  for (const std::string& o : objects) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += o;
  }
  const uint64_t tableOffset = out.size();
  for (uint32_t off : offsets)
    for (int i = 3; i >= 0; --i)
      out += static_cast<char>(off >> (8 * i));
  std::string trailer(32, '\0');
  trailer[6] = 4;  // offset size
  trailer[7] = static_cast<char>(objects.size() > 255 ? 4 : 1);
  const uint64_t count = countOverride ? countOverride : objects.size();
  for (int i = 0; i < 8; ++i) {
    trailer[8 + i] = static_cast<char>(count >> (56 - 8 * i));
    trailer[16 + i] = static_cast<char>(top >> (56 - 8 * i));
    trailer[24 + i] = static_cast<char>(tableOffset >> (56 - 8 * i));
  }
  return out + trailer;
}

std::string AsciiObject(std::string_view s) {
  std::string o;
  if (s.size() < 15) {
    o += static_cast<char>(0x50 | s.size());
  } else {
    o += '\x5F';
    o += '\x10';
    o += static_cast<char>(s.size());
  }
  return o.append(s);
}

// A dictionary holding itself under every key, and an array holding itself and the dictionary.
std::string CyclicPlist(const std::vector<std::string>& keys) {
  std::vector<std::string> objects;
  std::string dict;
  dict += static_cast<char>(0xD0 | keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    dict += static_cast<char>(2 + i);
  for (size_t i = 0; i < keys.size(); ++i)
    dict += static_cast<char>(i % 2 == 0 ? 0 : 1);
  objects.push_back(dict);
  objects.push_back(std::string("\xA2\x01\x00", 3));
  for (const std::string& k : keys)
    objects.push_back(AsciiObject(k));
  return BinaryPlist(objects);
}

// ---- Hostile texts ----

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "../../../../../../../../etc/passwd",
      "/etc/passwd",
      "C:\\Windows\\System32\\drivers\\etc\\hosts",
      std::string("ctl\x01\x02\x07\x08\x1b[2J\x1b]0;title\x07\r\n\t\x7f end", 30),
      std::string(10000, 'W'),
      "<script>alert('quellmira')</script>",
      "\"><img src=x onerror=alert(1)><a href=\"javascript:alert(2)\">x</a>",
      "\"quoted\",comma;semicolon\n=HYPERLINK(\"http://x\")|' /C calc'!A0",
      "&amp;&lt;&#0;&#x0;]]><!--",
      "\xff\xfe\xc0\xaf invalid UTF-8 \xed\xa0\x80",
      "%s%n%x%p %1$s ${HOME} $(id) `id`",
      "\xE5\x90\x8D\xE5\x89\x8D \xE2\x98\x83 \xF0\x9F\x98\x80",
  };
  return texts;
}

// Sets `column` of the rows of `table` to the hostile texts in turn; past the first round each
// text gets the row's number, so that unique columns stay unique.
void PlantTexts(Db& db, const std::string& table, const std::string& column, size_t start = 0) {
  const std::vector<int64_t> rows = db.Ints("SELECT rowid FROM " + table + " ORDER BY rowid");
  const auto& texts = Texts();
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string text = texts[(start + i) % texts.size()];
    if (i >= texts.size()) text += " " + std::to_string(i);
    db.Run("UPDATE " + table + " SET " + column + "=?1 WHERE rowid=" + std::to_string(rows[i]),
           {text});
  }
}

// The search table's content columns of the backup's address book: 25 up to iOS 9, 26 (an
// inserted column moves e-mail one to the right) from iOS 10, none in the iOS 4-5 book.
int ContentColumns(const json& key) {
  const json& layouts = key.at("generator").value("layouts", json::object());
  return layouts.value("content_columns", 25);
}

void NamesHostile(const fs::path& folder, const json& key) {
  {
    Db db(DbPath(folder, key, "addressbook"), true);
    const int content = ContentColumns(key);
    if (content != 0) {
      PlantTexts(db, "ABPersonFullTextSearch_content", "c0First");
      PlantTexts(db, "ABPersonFullTextSearch_content", "c1Last", 4);
      PlantTexts(db, "ABPersonFullTextSearch_content", "c6Organization", 5);
      PlantTexts(db, "ABPersonFullTextSearch_content", content == 26 ? "c17Email" : "c16Email", 1);
    }
    PlantTexts(db, "ABPerson", "First");
  }
  {
    Db db(DbPath(folder, key, "sms"), true);
    PlantTexts(db, "message", "text");
    PlantTexts(db, "handle", "id", 3);
    PlantTexts(db, "attachment", "filename");
    PlantTexts(db, "attachment", "mime_type", 2);
    PlantTexts(db, "chat", "chat_identifier", 5);
    PlantTexts(db, "chat", "room_name", 6);
    PlantTexts(db, "message", "cache_roomnames", 7);
  }
  if (key.at("databases").contains("notes")) {  // newer phones keep no notes.sqlite
    Db db(DbPath(folder, key, "notes"), true);
    PlantTexts(db, "ZNOTE", "ZTITLE", 4);
    PlantTexts(db, "ZNOTEBODY", "ZCONTENT", 5);
  }
  {
    Db db(DbPath(folder, key, "callhistory"), true);
    if (key.at("generator").at("calls") == "call") {
      PlantTexts(db, "call", "address");
    } else {
      PlantTexts(db, "ZCALLRECORD", "ZADDRESS");
    }
  }
  {
    Db db(DbPath(folder, key, "whatsapp"), true);
    PlantTexts(db, "ZWAMESSAGE", "ZTEXT", 4);
    PlantTexts(db, "ZWAMESSAGE", "ZFROMJID", 6);
    PlantTexts(db, "ZWACHATSESSION", "ZPARTNERNAME", 4);
    PlantTexts(db, "ZWACHATSESSION", "ZCONTACTJID", 5);
    PlantTexts(db, "ZWAGROUPMEMBER", "ZCONTACTNAME", 5);
    PlantTexts(db, "ZWAMEDIAITEM", "ZMEDIALOCALPATH");
  }
}

// The folder beside the backup folder that holds the decoys of the link-out kinds.
fs::path OutsideFolder(const fs::path& folder) {
  const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside");
  fs::create_directories(outside);
  return outside;
}

// Replaces `target` by a link to `to`.
void ReplaceByLink(const fs::path& target, const fs::path& to) {
  fs::remove(target);
  fs::create_symlink(to, target);
}

// A copy of the database `from` at `to`, changed by `sql`, whose one parameter is the decoy
// marker.
void MarkedDatabaseCopy(const fs::path& from, const fs::path& to, const std::string& sql) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  Db db(to, true);
  db.Run(sql, {std::string(kHostileDecoyMarker)});
}

constexpr char kMarkFirstMessage[] =
    "UPDATE message SET text = ? WHERE rowid = (SELECT min(rowid) FROM message)";
// A camera roll photo renamed after the marker: a scan that read this manifest would list it.
constexpr char kMarkFirstPhoto[] =
    "UPDATE Files SET relativePath = 'Media/DCIM/100APPLE/' || ? || '.JPG' WHERE rowid = "
    "(SELECT min(rowid) FROM Files WHERE domain = 'CameraRollDomain' AND flags = 1)";

void ReplaceBySocket(const fs::path& target) {
  fs::remove(target);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = target.string();
  if (fd < 0 || path.size() >= sizeof address.sun_path)
    throw std::runtime_error("cannot make a socket at " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (rc != 0) throw std::runtime_error("cannot bind a socket at " + path);
}

void ApplyFileType(const std::string& kind, const fs::path& folder, const json& key) {
  const fs::path sms = DbPath(folder, key, "sms");
  if (kind == "link-out-media") {
    for (const json& m : key.at("media")) {
      if (m.at("category") != "camera_roll") continue;
      const fs::path file = folder / m.at("backup_path").get<std::string>();
      const fs::path decoy = OutsideFolder(folder) / "photo.jpg";
      WriteAll(decoy, ReadAll(file) + std::string(kHostileDecoyMarker));
      ReplaceByLink(file, decoy);
      return;
    }
    throw std::runtime_error("no camera roll file to replace");
  } else if (kind == "link-out-sms") {
    const fs::path decoy = OutsideFolder(folder) / "sms.db";
    MarkedDatabaseCopy(sms, decoy, kMarkFirstMessage);
    ReplaceByLink(sms, decoy);
  } else if (kind == "link-out-manifestdb") {
    const fs::path decoy = OutsideFolder(folder) / "Manifest.db";
    MarkedDatabaseCopy(folder / "Manifest.db", decoy, kMarkFirstPhoto);
    ReplaceByLink(folder / "Manifest.db", decoy);
  } else if (kind == "link-out-info-plist") {
    const fs::path decoy = OutsideFolder(folder) / "Info.plist";
    std::string plist = ReadAll(folder / "Info.plist");
    const size_t at = plist.find("<key>Display Name</key>");
    plist.insert(
        at == std::string::npos ? 0 : at,
        "<key>Display Name</key>\n<string>" + std::string(kHostileDecoyMarker) + "</string>\n");
    WriteAll(decoy, plist);
    ReplaceByLink(folder / "Info.plist", decoy);
  } else if (kind == "link-inside-sms") {
    const fs::path copy = folder / "sms-copy.db";
    MarkedDatabaseCopy(sms, copy, kMarkFirstMessage);
    ReplaceByLink(sms, "sms-copy.db");
  } else if (kind == "fifo-sms") {
    fs::remove(sms);
    if (::mkfifo(sms.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
  } else if (kind == "socket-sms") {
    ReplaceBySocket(sms);
  } else if (kind == "dev-zero-sms") {
    ReplaceByLink(sms, "/dev/zero");
  } else {
    throw std::runtime_error("unknown hostile kind: " + kind);
  }
}

// Media files under hostile device paths: each record's file is written under the SHA-1 of
// its key, so the file itself stays a valid name inside the folder.
void FileNamesHostile(const fs::path& folder, const json& key) {
  std::string photo;
  for (const json& m : key.at("media")) {
    if (m.at("category") == "camera_roll" && m.at("type") == "jpg") {
      photo = ReadAll(folder / m.at("backup_path").get<std::string>());
      break;
    }
  }
  if (photo.empty()) throw std::runtime_error("no camera roll photo to copy");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"CameraRollDomain", "Media/DCIM/100APPLE/../../../../../../tmp/qm_evil.JPG"},
      {"CameraRollDomain", "Media/DCIM/100APPLE//etc/cron.d/qm.JPG"},
      {"CameraRollDomain", "Media/DCIM/100APPLE/<script>alert(1)<\\script>.JPG"},
      {"CameraRollDomain", std::string("Media/DCIM/100APPLE/ctl\x01\x1b[31m\r\n.JPG", 33)},
      {"CameraRollDomain", "Media/DCIM/100APPLE/" + std::string(10000, 'L') + ".JPG"},
      {"CameraRollDomain", "Media/DCIM/100APPLE/.."},
      {"MediaDomain", "Media/PhotoStreamsData/1/100APPLE/../../../../../../etc/passwd"},
      {"AppDomain-com.../../../../etc", "Documents/../../photo.jpg"},
      {"AppDomain-/etc/passwd", "Documents/photo.jpg"},
      {"AppDomain-com.<script>alert(1)</script>-x", "Documents/<b>photo</b>.jpg"},
      {"AppDomain-com." + std::string(10000, 'A'), "Documents/" + std::string(200, 'p') + ".jpg"},
      {std::string("AppDomain-com.ctl\x01\x1b\n-app", 24), "Library/../../../photo.jpg"},
  };
  const fs::path mbdbPath = folder / "Manifest.mbdb";
  std::string mbdb = ReadAll(mbdbPath);
  for (const auto& [domain, path] : files) {
    if (path.size() > 0xFFFE || domain.size() > 0xFFFE) continue;
    mbdb += MbdbFileRecord(domain, path, photo.size());
    WriteAll(folder / FileIdOf(domain, path), photo);
  }
  WriteAll(mbdbPath, mbdb);
}

// ---- Manifest.db ----

void ManifestDbEdit(const fs::path& folder, const std::string& kind) {
  Db db(folder / "Manifest.db", true);
  const std::string media =
      "(domain='CameraRollDomain' OR domain LIKE 'AppDomain-%' OR domain='MediaDomain')";
  if (kind == "manifestdb-null-ids") {
    db.Exec("UPDATE Files SET fileID=NULL WHERE " + media + " AND rowid % 2 = 0");
  } else if (kind == "manifestdb-blob-ids") {
    const std::vector<int64_t> rows = db.Ints("SELECT rowid FROM Files WHERE " + media);
    for (size_t i = 0; i < rows.size(); i += 2) {
      std::string blob = "\x00\xFF" + std::string(20, 'a') + std::to_string(i);
      blob[0] = '\0';
      db.Run("UPDATE Files SET fileID=:blob WHERE rowid=" + std::to_string(rows[i]), {blob});
    }
  } else if (kind == "manifestdb-dotdot-ids") {
    const std::vector<std::string> ids = {"../../../../../../../../etc/passwd",
                                          "/etc/passwd",
                                          "..",
                                          "../Info.plist",
                                          "aa/../../../../../../../../etc/hostname",
                                          "./",
                                          "../" + std::string(38, 'a'),
                                          std::string(2, '.') + "/" + std::string(37, '0')};
    const std::vector<int64_t> rows = db.Ints("SELECT rowid FROM Files WHERE " + media);
    for (size_t i = 0; i < rows.size(); ++i)
      db.Run("UPDATE Files SET fileID=?1 WHERE rowid=" + std::to_string(rows[i]),
             {ids[i % ids.size()] + (i >= ids.size() ? "/" + std::to_string(i) : "")});
  } else if (kind == "manifestdb-duplicate-keys") {
    db.Exec(
        "INSERT INTO Files (fileID, domain, relativePath, flags, file) "
        "SELECT substr('0123456789abcdef' || fileID, 1, 40), domain, relativePath, flags, "
        "file FROM Files");
    db.Exec(
        "INSERT INTO Files (fileID, domain, relativePath, flags, file) "
        "SELECT 'ffffffffffffffffffffffffffffffffffffffff', domain, relativePath, flags, file "
        "FROM Files WHERE domain='CameraRollDomain' LIMIT 1");
  } else if (kind == "manifestdb-no-files-table") {
    db.Exec("DROP TABLE Files");
  }
}

// The Manifest.plist of an encrypted backup whose keybag lies about its lengths.
std::string LyingKeybagPlist() {
  std::string bag;
  auto tag = [&](std::string_view name, uint32_t length, std::string_view value) {
    bag.append(name);
    for (int i = 3; i >= 0; --i)
      bag += static_cast<char>(length >> (8 * i));
    bag.append(value);
  };
  tag("VERS", 4, std::string("\0\0\0\x03", 4));
  tag("TYPE", 4, std::string("\0\0\0\x01", 4));
  tag("UUID", 16, std::string(16, '\x42'));
  tag("SALT", 0x7FFFFFFF, std::string(20, 's'));
  tag("ITER", 0xFFFFFFFF, std::string("\0\0\x27\x10", 4));
  tag("WPKY", 40, std::string(8, 'w'));
  // BackupKeyBag (data), IsEncrypted (true), Version.
  std::vector<std::string> objects;
  objects.push_back(std::string("\xD3\x01\x02\x03\x04\x05\x06", 7));
  objects.push_back(AsciiObject("BackupKeyBag"));
  objects.push_back(AsciiObject("IsEncrypted"));
  objects.push_back(AsciiObject("Version"));
  std::string data;
  data += '\x4F';
  data += '\x11';
  data += static_cast<char>(bag.size() >> 8);
  data += static_cast<char>(bag.size());
  objects.push_back(data + bag);
  objects.push_back("\x09");
  objects.push_back(AsciiObject("10.0"));
  return BinaryPlist(objects);
}

// The address book no longer starts as a database, as in an encrypted backup.
void LookEncrypted(const fs::path& folder, const json& key) {
  const fs::path book = DbPath(folder, key, "addressbook");
  std::string bytes = ReadAll(book);
  for (size_t i = 0; i < std::min<size_t>(bytes.size(), 4096); ++i)
    bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  WriteAll(book, bytes);
}

// The parameter of a parameterized kind: "KIND:N" gives N.
size_t Param(std::string_view kind) {
  const size_t colon = kind.find(':');
  size_t n = 0;
  if (colon == std::string_view::npos ||
      std::from_chars(kind.data() + colon + 1, kind.data() + kind.size(), n).ec != std::errc())
    throw std::runtime_error("kind needs a number: " + std::string(kind));
  return n;
}

void ApplyDb(const std::string& kind, const fs::path& folder, const json& key, size_t param) {
  const fs::path sms = DbPath(folder, key, "sms");
  const bool overflow = kind.starts_with("db-overflow");
  if (overflow && !key.at("databases").contains("notes"))
    throw std::runtime_error(kind + " needs a notes database; this backup has none");
  const fs::path notes = overflow ? DbPath(folder, key, "notes") : fs::path();
  std::string db = ReadAll(overflow ? notes : sms);
  const uint32_t pageSize = PageSizeOf(db);
  if (kind == "db-freelist-self") {
    const uint32_t p = AppendPages(db, 1);
    Put32(db, size_t{p - 1} * pageSize, p);
    Put32(db, 32, p);
    Put32(db, 36, Get32(db, 36) + 1);
  } else if (kind == "db-freelist-cycle") {
    const uint32_t a = AppendPages(db, 2), b = a + 1;
    Put32(db, size_t{a - 1} * pageSize, b);
    Put32(db, size_t{a - 1} * pageSize + 4, 0xFFFFFFFF);
    Put32(db, size_t{b - 1} * pageSize, a);
    Put32(db, size_t{b - 1} * pageSize + 4, 1);
    Put32(db, size_t{b - 1} * pageSize + 8, a);
    Put32(db, 32, a);
    Put32(db, 36, 0x7FFFFFFF);
  } else if (kind == "db-overflow-self" || kind == "db-overflow-page1") {
    for (uint32_t p : PagesOf(notes, "ZNOTEBODY", "overflow"))
      Put32(db, size_t{p - 1} * pageSize, kind == "db-overflow-self" ? p : 1);
    WriteAll(notes, db);
    return;
  } else if (kind == "db-interior-self" || kind == "db-interior-page1" ||
             kind == "db-schema-self") {
    const std::string table = kind == "db-schema-self" ? "sqlite_schema" : "message";
    for (uint32_t p : PagesOf(sms, table, "internal")) {
      const size_t h = PageHeader(p, pageSize);
      if (kind == "db-interior-page1") {
        const uint16_t cells = Get16(db, h + 3);
        const size_t pageStart = size_t{p - 1} * pageSize;
        for (uint16_t i = 0; i < cells; ++i)
          Put32(db, pageStart + Get16(db, h + 12 + 2 * i), 1);
        Put32(db, h + 8, 1);
      } else {
        Put32(db, h + 8, p);
      }
    }
  } else if (kind == "db-cell-count-huge" || kind == "db-cell-pointer-beyond") {
    for (uint32_t p : PagesOf(sms, "message", "leaf")) {
      const size_t h = PageHeader(p, pageSize);
      if (kind == "db-cell-count-huge") {
        Put16(db, h + 3, 0xFFFF);
      } else {
        const uint16_t cells = Get16(db, h + 3);
        for (uint16_t i = 0; i < cells; ++i)
          Put16(db, h + 8 + 2 * i, static_cast<uint16_t>(pageSize - 2 + i));
      }
    }
  } else if (kind == "db-page-size-0") {
    Put16(db, 16, 0);
  } else if (kind == "db-page-size-1") {
    Put16(db, 16, 1);
  } else if (kind == "db-page-size-odd") {
    Put16(db, 16, 1000);
  } else if (kind == "db-truncate") {
    db.resize(std::min(db.size(), param * pageSize));
  } else if (kind == "db-zero-filled") {
    std::fill(db.begin(), db.end(), '\0');
  } else if (kind == "db-other-format") {
    db.replace(0, 16, std::string("PK\x03\x04\x14\0\0\0\x08\0\0\0\0\0\0\0", 16));
  } else if (kind == "db-empty") {
    db.clear();
  } else if (kind == "db-missing" || kind == "db-directory") {
    fs::remove(sms);
    if (kind == "db-directory") fs::create_directory(sms);
    return;
  } else if (kind == "db-all-garbage") {
    std::string photo;
    for (const json& m : key.at("media"))
      if (m.at("category") == "camera_roll") {
        photo = ReadAll(folder / m.at("backup_path").get<std::string>());
        break;
      }
    for (const char* name : {"sms", "addressbook", "callhistory", "notes", "whatsapp"}) {
      if (key.at("databases").contains(name)) WriteAll(DbPath(folder, key, name), photo);
    }
    return;
  } else {
    throw std::runtime_error("unknown kind: " + kind);
  }
  WriteAll(sms, db);
}

void ApplyMbdb(const std::string& kind, const fs::path& folder, size_t param) {
  const fs::path path = folder / "Manifest.mbdb";
  std::string m = ReadAll(path);
  if (kind == "mbdb-truncate") {
    m.resize(std::min(m.size(), param));
  } else if (kind == "mbdb-ffff") {
    const std::vector<size_t> fields = MbdbStringFields(m);
    if (param >= fields.size()) throw std::runtime_error("no such string field");
    Put16(m, fields[param], 0xFFFF);
  } else if (kind == "mbdb-long-lengths") {
    for (size_t at : MbdbStringFields(m))
      Put16(m, at, 0xFFFE);
  } else if (kind == "mbdb-ffff-all") {
    // Every string absent: the fixed fields stay.
    const std::vector<size_t> fields = MbdbStringFields(m);
    std::string out = m.substr(0, 6);
    size_t pos = 6;
    for (size_t at : fields) {
      out.append(m, pos, at - pos);
      out += "\xFF\xFF";
      const uint16_t n = Get16(m, at);
      pos = at + 2 + (n == 0xFFFF ? 0 : n);
    }
    out.append(m, pos, std::string::npos);
    m = out;
  } else if (kind == "mbdb-bad-magic") {
    m.replace(0, 4, "mbdx");
  } else if (kind == "mbdb-duplicate-keys") {
    std::string out = m.substr(0, 6);
    for (const std::string& r : MbdbRecords(m))
      out += r + r;
    m = out;
  } else {
    throw std::runtime_error("unknown kind: " + kind);
  }
  WriteAll(path, m);
}

}  // namespace

std::span<const HostileCase> HostileCases() {
  return kCases;
}

const HostileCase* FindHostileCase(std::string_view kind) {
  kind = kind.substr(0, kind.find(':'));
  for (const HostileCase& c : kCases)
    if (c.kind == kind) return &c;
  return nullptr;
}

std::vector<size_t> MbdbStringLengthOffsets(const std::string& mbdb) {
  return MbdbStringFields(mbdb);
}

std::span<const std::string> HostileTexts() {
  return Texts();
}

size_t HostileParamCount(std::string_view kind, const fs::path& folder, const json& key) {
  if (kind == "db-truncate") {
    const std::string db = ReadAll(DbPath(folder, key, "sms"));
    return db.size() / PageSizeOf(db) + 1;
  }
  if (kind == "mbdb-truncate") return fs::file_size(folder / "Manifest.mbdb") + 1;
  if (kind == "mbdb-ffff") return MbdbStringFields(ReadAll(folder / "Manifest.mbdb")).size();
  return 0;
}

void ApplyHostile(std::string_view kindParam, const fs::path& folder, const json& key) {
  const HostileCase* c = FindHostileCase(kindParam);
  if (c == nullptr) throw std::runtime_error("unknown hostile kind: " + std::string(kindParam));
  const std::string kind(c->kind);
  const size_t param = c->parameterized ? Param(kindParam) : 0;
  if (c->base == HostileBase::kDb && !fs::exists(folder / "Manifest.db"))
    throw std::runtime_error(kind + " needs a backup with Manifest.db");
  if (c->base == HostileBase::kMbdb && kind.starts_with("mbdb") &&
      !fs::exists(folder / "Manifest.mbdb"))
    throw std::runtime_error(kind + " needs a backup with Manifest.mbdb");

  if (kind.starts_with("db-")) {
    ApplyDb(kind, folder, key, param);
  } else if (kind.starts_with("mbdb-")) {
    ApplyMbdb(kind, folder, param);
  } else if (kind.starts_with("manifestdb-")) {
    if (kind == "manifestdb-garbage") {
      const fs::path p = folder / "Manifest.db";
      WriteAll(p, std::string(fs::file_size(p), '\0'));
    } else {
      ManifestDbEdit(folder, kind);
    }
  } else if (kind == "info-plist-cyclic") {
    WriteAll(folder / "Info.plist", CyclicPlist({"Device Name", "Display Name", "Last Backup Date",
                                                 "Phone Number", "Serial Number", "Product Type"}));
  } else if (kind == "info-plist-huge-count") {
    WriteAll(folder / "Info.plist",
             BinaryPlist({AsciiObject("Device Name")}, UINT64_C(0xFFFFFFFFFFFFFFF0),
                         UINT64_C(0xFFFFFFFFFFFFFFFF)));
  } else if (kind == "info-plist-deep") {
    std::vector<std::string> objects;
    constexpr uint32_t kDepth = 100000;
    for (uint32_t i = 0; i + 1 < kDepth; ++i) {
      std::string o = "\xA1";
      for (int b = 3; b >= 0; --b)
        o += static_cast<char>((i + 1) >> (8 * b));
      objects.push_back(o);
    }
    objects.push_back("\xA0");
    WriteAll(folder / "Info.plist", BinaryPlist(objects));
  } else if (kind == "info-plist-garbage") {
    std::string bytes(4096, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 7919 + 13) >> 3);
    bytes.replace(0, 8, "bplist00");
    WriteAll(folder / "Info.plist", bytes);
  } else if (kind == "manifest-plist-cyclic") {
    WriteAll(folder / "Manifest.plist", CyclicPlist({"BackupKeyBag", "IsEncrypted", "Version"}));
  } else if (kind == "keybag-lying-lengths") {
    LookEncrypted(folder, key);
    WriteAll(folder / "Manifest.plist", LyingKeybagPlist());
  } else if (kind == "keybag-cyclic-plist") {
    LookEncrypted(folder, key);
    WriteAll(folder / "Manifest.plist", CyclicPlist({"BackupKeyBag", "IsEncrypted", "Version"}));
  } else if (kind == "names-hostile") {
    NamesHostile(folder, key);
  } else if (kind == "file-names-hostile") {
    FileNamesHostile(folder, key);
  } else if (kind.starts_with("link-") || kind.ends_with("-sms")) {
    ApplyFileType(kind, folder, key);
  } else {
    throw std::runtime_error("unknown hostile kind: " + kind);
  }
}

}  // namespace qm::mkbackup
