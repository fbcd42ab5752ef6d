#include "platform/result_status.h"

#include <cerrno>
#include <cstring>

namespace qm {

Status Status::OfReaderOpen(int result, std::string_view file) {
  switch (result) {
    case kOk:
      return Status();
    case kInvalidInput:
      return Damaged(file, "not an SQLite 3 database");
    case kShortRead:
      return ShortRead(file);
    default:
      return System(result, file);
  }
}

std::string Status::ToString() const {
  std::string what;
  switch (kind_) {
    case Kind::kOk:
      return {};
    case Kind::kStopped:
      what = "stopped";
      break;
    case Kind::kSystem: {
      char buffer[256];
      // The GNU strerror_r returns its text, which need not be in the buffer.
      what = strerror_r(code_, buffer, sizeof buffer);
      break;
    }
    case Kind::kSqlite:
      what = detail_.empty() ? "SQLite error " + std::to_string(code_) : detail_;
      break;
    case Kind::kDamaged:
    case Kind::kNotRegular:
      what = detail_;
      break;
    case Kind::kWrongPassword:
      what = "wrong password";
      break;
    case Kind::kShortRead:
      what = "the file ends early";
      break;
  }
  return file_.empty() ? what : file_ + ": " + what;
}

}  // namespace qm
