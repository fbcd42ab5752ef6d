#include "results/export/time_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qm {
namespace {

std::tm LocalAt(std::time_t when) {
  std::tm tm{};
  ::tzset();
  ::localtime_r(&when, &tm);
  return tm;
}

std::string Iso(const std::tm& tm) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string(text) + UtcOffsetText(tm.tm_gmtoff).substr(3);
}

}  // namespace

std::string UtcOffsetText(long secondsEast) {
  const char sign = secondsEast < 0 ? '-' : '+';
  const long minutes = std::labs(secondsEast) / 60;
  char text[32];
  std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", sign, minutes / 60, minutes % 60);
  return text;
}

std::string LocalZoneText(std::time_t when) {
  // The offsets of the middle of January and of July of that year: one is standard time, the
  // other daylight saving time where the zone has it.
  std::tm year = LocalAt(when);
  long standard = year.tm_gmtoff, daylight = year.tm_gmtoff;
  bool hasDaylight = false;
  for (const int month : {0, 6}) {
    std::tm probe{};
    probe.tm_year = year.tm_year;
    probe.tm_mon = month;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    if (::mktime(&probe) == static_cast<std::time_t>(-1)) continue;
    if (probe.tm_isdst > 0) {
      daylight = probe.tm_gmtoff;
      hasDaylight = true;
    } else {
      standard = probe.tm_gmtoff;
    }
  }
  std::string text = UtcOffsetText(standard);
  if (hasDaylight && daylight != standard)
    text += " (" + UtcOffsetText(daylight) + " in daylight saving time)";
  return text;
}

std::string IsoLocalDate(std::u16string_view dateText) {
  // "YYYY-MM-DD hh:mm:ss": fixed width, digits where digits belong.
  constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (dateText.size() != kShape.size()) return {};
  int parts[6] = {};
  int part = 0;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const char16_t c = dateText[i];
    if (kShape[i] == '0') {
      if (c < u'0' || c > u'9') return {};
      parts[part] = parts[part] * 10 + (c - u'0');
    } else {
      if (c != static_cast<char16_t>(kShape[i])) return {};
      ++part;
    }
  }
  std::tm tm{};
  tm.tm_year = parts[0] - 1900;
  tm.tm_mon = parts[1] - 1;
  tm.tm_mday = parts[2];
  tm.tm_hour = parts[3];
  tm.tm_min = parts[4];
  tm.tm_sec = parts[5];
  tm.tm_isdst = -1;
  ::tzset();
  std::tm asked = tm;
  errno = 0;
  if (::mktime(&tm) == static_cast<std::time_t>(-1) && errno != 0) return {};
  // The text itself stays as the record has it; only the offset comes from the zone.
  asked.tm_gmtoff = tm.tm_gmtoff;
  return Iso(asked);
}

std::string IsoLocalTime(std::time_t when) {
  return Iso(LocalAt(when));
}

std::string LocalDateText(std::time_t when) {
  const std::tm tm = LocalAt(when);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace qm
