#include "engine/info_plist.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/plist_depth.h"
#include "platform/status.h"
#include "platform/time_zone.h"
#include "platform/utf.h"

namespace qm {
namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
// Info.plist of a device with many apps runs to a few megabytes.
constexpr size_t kMaxBinaryPlistBytes = size_t{64} << 20;
// Seconds from 1970-01-01 to 2001-01-01, the epoch of plist dates.
constexpr int64_t kPlistEpochOffset = 978307200;

// Ends a line as a C string does, at its first zero byte, and reads a CR LF ending as LF, as a
// text-mode stream delivers it.
void FinishLine(std::string& line) {
  line.resize(std::strlen(line.c_str()));
  if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') {
    line.erase(line.size() - 2, 1);
  }
}

// Lines of an open file.
class FileLineSource : public PlistLineSource {
 public:
  explicit FileLineSource(std::FILE* f) : f_(f) {}
  bool Next(std::string& line) override {
    char buf[kPlistLineMax + 1];
    if (std::fgets(buf, sizeof buf, f_) == nullptr) return false;
    line.assign(buf);
    FinishLine(line);
    return true;
  }

 private:
  std::FILE* f_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading; null for anything else (a folder, a missing path).
FilePtr OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) ::close(fd);
  return FilePtr(f);
}

// The value of a "<tag>value</tag>" line: the text before the first closing tag, then after
// the first opening tag; empty when there is no opening tag.
template <typename Str>
Str TagValue(Str line, const Str& open, const Str& close) {
  const size_t end = line.find(close);
  if (end != Str::npos) line.resize(end);
  const size_t begin = line.find(open);
  if (begin == Str::npos) return Str();
  return line.substr(begin + open.size());
}

std::string StringValue(const std::string& line) {
  return TagValue<std::string>(line, "<string>", "</string>");
}

bool Contains(const std::string& line, std::string_view what) {
  return line.find(what) != std::string::npos;
}

// A string node's bytes; empty for a missing node or one of another type.
std::string PlistString(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* p = plist_get_string_ptr(node, &length);
  return p == nullptr ? std::string() : std::string(p, length);
}

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};

}  // namespace

bool MemoryLineSource::Next(std::string& line) {
  if (pos_ >= data_.size()) return false;
  size_t len = std::min(kPlistLineMax, data_.size() - pos_);
  const size_t nl = data_.substr(pos_, len).find('\n');
  if (nl != std::string_view::npos) len = nl + 1;
  line.assign(data_.substr(pos_, len));
  pos_ += len;
  FinishLine(line);
  return true;
}

void ReadInfoPlistText(PlistLineSource& lines, BackupInfo& record) {
  std::string line, value;
  while (lines.Next(line)) {
    if (Contains(line, "<key>Display Name</key>")) {
      if (!lines.Next(value)) break;
      record.displayName = TagValue<std::u16string>(Utf8ToUtf16(value), u"<string>", u"</string>");
    } else if (Contains(line, "<key>Last Backup Date</key>")) {
      if (!lines.Next(value)) break;
      record.lastBackupDate =
          BackupDateFromPlistText(TagValue<std::string>(value, "<date>", "</date>"));
    } else if (Contains(line, "<key>Phone Number</key>")) {
      if (!lines.Next(value)) break;
      record.phoneNumber = StringValue(value);
    } else if (Contains(line, "<key>Serial Number</key>")) {
      if (lines.Next(value)) record.serialNumber = StringValue(value);
      break;
    }
  }
}

bool IsBinaryPlist(std::string_view data) {
  return data.starts_with(kBinaryMagic);
}

bool ReadInfoPlistBinary(std::string_view data, BackupInfo& record) {
  if (!IsBinaryPlist(data) || data.size() > kMaxBinaryPlistBytes) return false;
  if (!BinaryPlistNestingWithin(data)) return false;
  plist_t raw = nullptr;
  plist_from_bin(data.data(), static_cast<uint32_t>(data.size()), &raw);
  const std::unique_ptr<void, PlistFree> root(raw);
  if (raw == nullptr || plist_get_node_type(raw) != PLIST_DICT) return false;

  record.displayName = Utf8ToUtf16(PlistString(raw, "Display Name"));
  record.phoneNumber = PlistString(raw, "Phone Number");
  record.serialNumber = PlistString(raw, "Serial Number");
  record.lastBackupDate.clear();
  if (plist_t date = plist_dict_get_item(raw, "Last Backup Date"); date != nullptr) {
    if (plist_get_node_type(date) == PLIST_DATE) {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(date, &sec, &usec);
      const std::string utc = FormatUtcSeconds(int64_t{sec} + kPlistEpochOffset);
      const std::string local = ToLocalBackupDate(utc);
      record.lastBackupDate = local.empty() ? utc : local;
    } else if (plist_get_node_type(date) == PLIST_STRING) {
      record.lastBackupDate = BackupDateFromPlistText(PlistString(raw, "Last Backup Date"));
    }
  }
  return true;
}

int ReadInfoPlistFile(const std::string& path, BackupInfo& record) {
  const FilePtr f = OpenRegularFile(path);
  if (f == nullptr) return kInvalidInput;
  char head[kBinaryMagic.size()];
  const size_t got = std::fread(head, 1, sizeof head, f.get());
  if (IsBinaryPlist(std::string_view(head, got))) {
    std::string data(head, got);
    char buf[65536];
    size_t n;
    while (data.size() <= kMaxBinaryPlistBytes && (n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
      data.append(buf, n);
    ReadInfoPlistBinary(data, record);
    return kOk;
  }
  std::rewind(f.get());
  FileLineSource lines(f.get());
  ReadInfoPlistText(lines, record);
  return kOk;
}

}  // namespace qm
