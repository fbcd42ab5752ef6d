#include "engine/backup_info.h"

#include <cctype>
#include <climits>

#include "engine/file_ids.h"
#include "engine/info_plist.h"
#include "platform/app_data.h"
#include "platform/dir_list.h"
#include "platform/files.h"
#include "platform/inside_file.h"
#include "platform/status.h"
#include "platform/time_zone.h"
#include "platform/utf.h"

namespace qm {
namespace {

constexpr char kInfoPlistName[] = "Info.plist";

// The decimal number at the start of `s` as the C library's atoi reads it (leading blanks, an
// optional sign, digits), saturated to the range of int.
int LeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

// The text after the occurrence of `sep` found by starting the search at `from`; sets `next` to
// the position after it. False when there is none.
bool After(std::string_view text, char sep, size_t from, size_t& next) {
  const size_t at = text.find(sep, from);
  if (at == std::string_view::npos) return false;
  next = at + 1;
  return true;
}

bool InRange(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

std::string Utf8Path(const std::u16string& path) {
  return Utf16ToUtf8(path);
}

// The contacts database of a backup starts with "SQLite format 3" unless it is enciphered. Only a
// regular file inside the folder counts as there.
bool HasSqliteHeader(const std::string& folder, const std::string& relative, bool& opened) {
  const InsideFile file = OpenInsideFolder(folder, relative);
  opened = false;
  if (!file.ok()) return false;
  std::string head;
  constexpr int kEnough = 1;
  const int rc = ReadFileChunks(file.path(), 512, [&](std::string_view chunk) {
    head.assign(chunk);
    return kEnough;
  });
  opened = rc == kOk || rc == kEnough;
  if (!opened || head.size() < 6) return false;
  static constexpr char kMagic[] = "sqlite";
  for (size_t i = 0; i < 6; ++i) {
    if (std::tolower(static_cast<unsigned char>(head[i])) != kMagic[i]) return false;
  }
  return true;
}

}  // namespace

std::string ToLocalBackupDate(std::string_view text) {
  size_t month, day, hour, minute, second;
  if (!After(text, '-', 0, month) || !After(text, '-', month, day) || !After(text, ' ', 0, hour) ||
      !After(text, ':', 0, minute) || !After(text, ':', minute, second)) {
    return {};
  }
  const int y = LeadingInt(text), mo = LeadingInt(text.substr(month)),
            d = LeadingInt(text.substr(day)), h = LeadingInt(text.substr(hour)),
            mi = LeadingInt(text.substr(minute)), s = LeadingInt(text.substr(second));
  // A date the calendar does not know converts to nothing; the caller keeps the text.
  if (!InRange(y, 1, 9999) || !InRange(mo, 1, 12) || !InRange(d, 1, 31) || !InRange(h, 0, 23) ||
      !InRange(mi, 0, 59) || !InRange(s, 0, 60)) {
    return {};
  }
  const std::optional<int64_t> utc = UtcCalendarToSeconds(y, mo, d, h, mi, s);
  if (!utc) return {};
  return FormatUtcSeconds(*utc - int64_t{StandardBiasMinutes()} * 60);
}

std::string BackupDateFromPlistText(std::string_view text) {
  std::string date(text);
  if (const size_t t = date.find('T'); t != std::string::npos) {
    date[t] = ' ';
    if (const size_t z = date.find('Z'); z != std::string::npos) date.resize(z);
  }
  std::string local = ToLocalBackupDate(date);
  return local.empty() ? date : local;
}

int BackupRoots(std::vector<std::string>& roots) {
  roots.clear();
  std::string appData;
  if (const int rc = AppDataFolder(appData); rc != kOk) return rc;
  roots.push_back(appData + "/Apple Computer/MobileSync/Backup/");
  const std::string home = HomeFolder();
  if (!home.empty()) {
    const std::string mac = home + "/Library/Application Support/MobileSync/Backup/";
    if (DirectoryExists(mac) && mac != roots.front()) roots.push_back(mac);
  }
  return kOk;
}

int DiscoverBackups(BackupFolders& engine) {
  engine.folders.clear();
  engine.byteTotal = 0;
  std::vector<std::string> roots;
  if (const int rc = BackupRoots(roots); rc != kOk) return rc;
  uint64_t total = 0;
  for (const std::string& root : roots) {
    if (ListFolderEntries(Utf8ToUtf16(root), engine.folders, engine.byteTotal)) {
      total += engine.byteTotal;
    }
  }
  engine.byteTotal = total;
  return kOk;
}

bool ListFolderEntries(const std::u16string& folder, std::vector<std::u16string>& list,
                       uint64_t& byteTotal) {
  byteTotal = 0;
  std::u16string base = folder;
  if (base.empty() || base.back() != u'/') base.push_back(u'/');
  std::vector<DirEntry> entries;
  if (!ListDirectory(Utf8Path(base), entries)) return false;
  for (const DirEntry& e : entries) {
    if (e.name.starts_with('.')) continue;
    list.push_back(base + Utf8ToUtf16(e.name));
    byteTotal += e.size;
  }
  return true;
}

namespace {

// Reads folder/Info.plist when it is a regular file inside the folder.
int ReadFolderInfoPlist(const std::u16string& folder, BackupInfo& info, InsideRefusal* why) {
  const InsideFile file = OpenInsideFolder(Utf8Path(folder), kInfoPlistName);
  if (why != nullptr) *why = file.refusal();
  if (!file.ok()) return kInvalidInput;
  return ReadInfoPlistFile(file.path(), info);
}

}  // namespace

int LoadBackupInfos(const BackupFolders& engine, std::vector<BackupInfo>& out) {
  for (const std::u16string& folder : engine.folders) {
    BackupInfo info;
    if (ReadFolderInfoPlist(folder, info, nullptr) != kOk) continue;
    info.folderPath = folder;
    info.encrypted = ProbeEncrypted(folder);
    out.push_back(std::move(info));
  }
  return kOk;
}

int LoadBackupInfoFromFolder(BackupInfo& out, const std::u16string& folder, InsideRefusal* why) {
  std::u16string path = folder;
  while (path.size() > 1 && path.back() == u'/')
    path.pop_back();
  BackupInfo info;
  info.folderPath = path;
  if (ReadFolderInfoPlist(path, info, why) != kOk) return kInvalidInput;
  info.encrypted = ProbeEncrypted(path);
  out = std::move(info);
  return kOk;
}

bool ProbeEncrypted(const std::u16string& folder) {
  const std::string base = Utf8Path(folder);
  const std::string id(kAddressBookFileId);
  const std::string twoLevel = id.substr(0, 2) + "/" + id;
  const bool hasManifestDb = ProbeInsideFolder(base, "Manifest.db") != InsideRefusal::kMissing;
  // The layout the manifest implies first; a backup copied between tools may use the other one,
  // and an encrypted backup taken for a plain one would be read as garbage without a password.
  for (const std::string& candidate :
       {hasManifestDb ? twoLevel : id, hasManifestDb ? id : twoLevel}) {
    bool opened = false;
    bool plain = HasSqliteHeader(base, candidate, opened);
    if (!opened) plain = HasSqliteHeader(base, candidate + ".mddata", opened);
    if (opened) return !plain;
  }
  return false;
}

}  // namespace qm
