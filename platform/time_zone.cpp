/*
 * Turns between seconds since 1970 and calendar times through the POSIX calls: one function reads
 * the zone's standard bias, one turns a UTC calendar time into seconds, and two format seconds as
 * text, one without any zone and one in local time.
 */
#include "platform/time_zone.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace qm {

long StandardBiasMinutes() {
  ::tzset();
  // After tzset, ::timezone holds the seconds between UTC and local standard time, so at UTC+8 it
  // is -28800, and dividing by 60 gives -480.
  return ::timezone / 60;
}

std::optional<int64_t> UtcCalendarToSeconds(int year, int month, int day, int hour, int minute,
                                            int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // errno is cleared first because -1 is also a real result (one second before 1970); only a -1
  // that sets errno counts as a failure.
  errno = 0;
  const time_t t = ::timegm(&tm);
  if (t == static_cast<time_t>(-1) && errno != 0) return std::nullopt;
  return static_cast<int64_t>(t);
}

std::string FormatUtcSeconds(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (::gmtime_r(&t, &tm) == nullptr) return {};
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return std::string(buf, n);
}

std::string FormatLocalSeconds(int64_t seconds) {
  ::tzset();
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return {};
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                              tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace qm
