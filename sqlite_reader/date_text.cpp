#include "sqlite_reader/date_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/time_zone.h"

namespace qm {
namespace {

// Local time is UTC plus an offset that changes only at zone transitions, and those fall on
// quarter hours. The offset of the quarter hour met last is remembered (with the TZ setting it
// was computed under) so that a table of dates costs one zone lookup per quarter hour, not one
// per row; a quarter hour whose two ends disagree (a transition inside it) is never cached.
constexpr int64_t kBucket = 900;

struct OffsetCache {
  std::string tz;
  bool tzSet = false;
  int64_t bucket = INT64_MIN;
  int64_t offset = 0;
};

bool LocalOffset(int64_t seconds, int64_t& offset) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return false;
  offset = tm.tm_gmtoff;
  return true;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

void PutDigits(char16_t* out, int64_t v, int width) {
  for (int i = width - 1; i >= 0; --i, v /= 10)
    out[i] = static_cast<char16_t>(u'0' + v % 10);
}

}  // namespace

std::u16string DateText1970(int64_t seconds) {
  thread_local OffsetCache cache;
  const char* tz = std::getenv("TZ");
  if (cache.tzSet != (tz != nullptr) || (tz != nullptr && cache.tz != tz)) {
    cache = OffsetCache{};
    cache.tzSet = tz != nullptr;
    if (tz != nullptr) cache.tz = tz;
    ::tzset();
  }
  // Years 1000 to 9999 print in the fixed width; others go the slow way.
  if (seconds < -30610224000 || seconds > 253402214400) {
    const std::string text = FormatLocalSeconds(seconds);
    return std::u16string(text.begin(), text.end());
  }
  const int64_t bucket = seconds >= 0 ? seconds / kBucket : (seconds - kBucket + 1) / kBucket;
  if (bucket != cache.bucket) {
    int64_t first, last;
    if (!LocalOffset(bucket * kBucket, first) || !LocalOffset(bucket * kBucket + kBucket - 1, last))
      return {};
    if (first != last) {
      const std::string text = FormatLocalSeconds(seconds);
      return std::u16string(text.begin(), text.end());
    }
    cache.bucket = bucket;
    cache.offset = first;
  }
  const int64_t local = seconds + cache.offset;
  int64_t days = local / 86400, rest = local % 86400;
  if (rest < 0) rest += 86400, --days;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  std::u16string out(19, u' ');
  PutDigits(&out[0], y, 4);
  out[4] = out[7] = u'-';
  PutDigits(&out[5], m, 2);
  PutDigits(&out[8], d, 2);
  PutDigits(&out[11], rest / 3600, 2);
  out[13] = out[16] = u':';
  PutDigits(&out[14], rest / 60 % 60, 2);
  PutDigits(&out[17], rest % 60, 2);
  return out;
}

std::u16string DateText2001(int64_t seconds) {
  if (seconds > INT64_MAX - kSeconds1970To2001) return {};
  return DateText1970(seconds + kSeconds1970To2001);
}

std::optional<int64_t> WholeSeconds(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  if (whole < -9.2e18 || whole > 9.2e18) return std::nullopt;
  return static_cast<int64_t>(whole);
}

}  // namespace qm
