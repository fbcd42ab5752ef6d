#include "sqlite_reader/date_text.h"

#include <cmath>

#include "platform/time_zone.h"

namespace qm {

std::u16string DateText1970(int64_t seconds) {
  const std::string text = FormatLocalSeconds(seconds);
  return std::u16string(text.begin(), text.end());  // the text is plain ASCII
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
