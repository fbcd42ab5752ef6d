// Date texts of the category records: "YYYY-MM-DD hh:mm:ss" in local time, fixed width, so that
// comparing two texts orders them in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr int64_t kSeconds1970To2001 = 978307200;

// Seconds counted from 2001-01-01 00:00:00 UTC, as local date text; empty when not representable.
std::u16string DateText2001(int64_t seconds);

// Seconds counted from 1970-01-01 00:00:00 UTC, as local date text; empty when not representable.
std::u16string DateText1970(int64_t seconds);

// A stored floating-point timestamp as whole seconds (fraction dropped, towards zero); nullopt for
// NaN and values outside the 64-bit range.
std::optional<int64_t> WholeSeconds(double value);

}  // namespace qm
