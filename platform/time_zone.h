// Time-zone and calendar services for date texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

// The zone's standard (non-daylight) bias in minutes, as UTC minus local standard time:
// -480 at UTC+8, 300 at UTC-5. Follows the TZ environment variable at each call.
long StandardBiasMinutes();

// Seconds since 1970 of a UTC calendar time (no zone applied); nullopt when out of range.
std::optional<int64_t> UtcCalendarToSeconds(int year, int month, int day, int hour, int minute,
                                            int second);

// Formats seconds since 1970 as a calendar time without any zone adjustment, with strftime's
// "%Y-%m-%d %H:%M:%S"; empty when the value cannot be represented.
std::string FormatUtcSeconds(int64_t seconds);

// Converts seconds since 1970 to local time (daylight saving applied, as the C library's
// localtime does) and formats it as "%04d-%02d-%02d %02d:%02d:%02d"; empty when the value
// cannot be represented.
std::string FormatLocalSeconds(int64_t seconds);

}  // namespace qm
