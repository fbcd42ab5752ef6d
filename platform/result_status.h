// The status of an operation that failed: what kind of failure, its code within that kind and
// the file it concerns. The interfaces' integer result codes (platform/status.h) cannot tell the
// kinds apart (21 is EISDIR and an SQLite code, kStopped is ENOENT); a failure that is reported
// to the user travels as a Status, and maps back onto its integer code where an interface keeps
// one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace qm {

// What went wrong, and with which file. Status() is success.
class [[nodiscard]] Status {
 public:
  enum class Kind : uint8_t {
    kOk,
    kStopped,        // the user asked to stop
    kSystem,         // the file system; code() is the errno value
    kSqlite,         // the SQLite library; code() is its result code
    kDamaged,        // bytes that are not what they must be
    kWrongPassword,  // the backup's password was not accepted
    kShortRead,      // the file ends before what it says it holds
    kNotRegular,     // a folder, link, FIFO, socket or device where a file belongs
  };

  Status() = default;
  static Status Stopped() { return Status(Kind::kStopped, kStopped, {}, {}); }
  static Status System(int error, std::string_view file) {
    return Status(Kind::kSystem, error, file, {});
  }
  // `text` is the library's own words for `code` (sqlite3_errstr).
  static Status Sqlite(int code, std::string_view file, std::string_view text) {
    return Status(Kind::kSqlite, code, file, text);
  }
  static Status Damaged(std::string_view file, std::string_view what) {
    return Status(Kind::kDamaged, kInvalidInput, file, what);
  }
  static Status WrongPassword() { return Status(Kind::kWrongPassword, kWrongPassword, {}, {}); }
  static Status ShortRead(std::string_view file) {
    return Status(Kind::kShortRead, kShortRead, file, {});
  }
  static Status NotRegular(std::string_view file, std::string_view reason) {
    return Status(Kind::kNotRegular, kInvalidInput, file, reason);
  }
  // The status a page reader's open result stands for: an errno value from the system, or one
  // of its own codes (kInvalidInput: not an SQLite 3 file; kShortRead).
  static Status OfReaderOpen(int result, std::string_view file);

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  int code() const { return code_; }
  const std::string& file() const { return file_; }
  // "sms.db: Is a directory", "sms.db: the file ends early"; "" for success.
  std::string ToString() const;
  // The integer result code of the interfaces: 0, kStopped, an errno value, an SQLite code,
  // kInvalidInput, kShortRead or kWrongPassword.
  int ResultCode() const { return ok() ? kOk : code_; }

 private:
  Status(Kind kind, int code, std::string_view file, std::string_view detail)
      : kind_(kind), code_(code), file_(file), detail_(detail) {}
  Kind kind_ = Kind::kOk;
  int code_ = kOk;
  std::string file_;
  std::string detail_;
};

}  // namespace qm
