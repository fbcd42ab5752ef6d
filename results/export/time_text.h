// Dates of the export documents with their time zone: the record dates are local date texts of
// this computer ("YYYY-MM-DD hh:mm:ss"); a reader elsewhere needs to know which zone that is.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace qm {

// "UTC+08:00", "UTC-05:30", "UTC+00:00" for an offset east of UTC in seconds.
std::string UtcOffsetText(long secondsEast);

// The zone of this computer's local time around `when`, for a document's header: "UTC+08:00",
// or, where daylight saving time applies that year, "UTC+01:00 (UTC+02:00 in daylight saving
// time)".
std::string LocalZoneText(std::time_t when);

// A local date text as ISO 8601 with the offset that applied at that moment:
// "2016-05-04T09:12:33+02:00". Empty when `dateText` is not a date text.
std::string IsoLocalDate(std::u16string_view dateText);

// `when` as ISO 8601 local time with its offset.
std::string IsoLocalTime(std::time_t when);

// `when` as a local date text, the form the records use.
std::string LocalDateText(std::time_t when);

}  // namespace qm
