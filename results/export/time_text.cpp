#include "results/export/time_text.h"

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

// The zone's offset east of UTC, in seconds, at `when`.
long OffsetAt(std::time_t when) {
  std::tm tm{};
  ::localtime_r(&when, &tm);
  return tm.tm_gmtoff;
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
  // The moment whose local time the text shows: the text read as UTC, less the zone's offset at
  // that moment. Found with timegm and localtime_r, which (unlike mktime) do not look at the
  // zone's file again for every date of a table. In the hour a clock turns back, where a text
  // stands for two moments, the first offset found is taken.
  std::tm asUtc = tm;
  const std::time_t local = ::timegm(&asUtc);
  if (asUtc.tm_year != tm.tm_year || asUtc.tm_mon != tm.tm_mon || asUtc.tm_mday != tm.tm_mday)
    return {};  // no such day (February 30th)
  const long first = OffsetAt(local);
  tm.tm_gmtoff = OffsetAt(local - first);
  return Iso(tm);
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
