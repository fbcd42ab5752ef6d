// Dates and durations as a record stores them, before they become date text or seconds, and the
// rules that read them: seconds or nanoseconds since 2001, seconds since 1970, whole or
// fractional seconds.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// A stored number: an integer of one to eight bytes (the constants 0 and 1 included) or a float.
struct Stamp {
  enum class Kind : uint8_t { kNone, kInteger, kReal };
  Kind kind = Kind::kNone;
  uint8_t serialType = 0;
  // Serial types 1 to 4 unsigned, as the decoders have always read them; 5 and 6 signed.
  int64_t integer = 0;
  double real = 0;
};

// The unit of a table's dates counted from 2001. Phones count message dates in seconds up to
// iOS 10 and in nanoseconds from iOS 11 on.
enum class DateUnit : uint8_t { kSeconds, kNanoseconds };

// Stamps above this count nanoseconds: as seconds they would lie beyond the year 5000.
inline constexpr int64_t kNanosecondStamps = 100000000000;

// A message date as date text. In a seconds table only integers of one to four bytes are dates (a
// wider one is a stamp the table's vote did not take as a date); in a nanosecond table every
// integer counts nanoseconds. Floats are not message dates.
std::u16string MessageDateText(const Stamp& stamp, DateUnit unit);

// A Core Data date (seconds since 2001) as date text: integers of one to four bytes and floats,
// their fraction dropped; an integer of six or eight bytes above 10^11 counts nanoseconds.
std::u16string CoreDataDateText(const Stamp& stamp);

// Seconds since 1970 in an integer of one to four bytes, as date text.
std::u16string UnixDateText(const Stamp& stamp);

// A duration in whole seconds: an integer of one to four bytes, or a float with its fraction
// dropped; 0 for anything else.
uint32_t DurationSeconds(const Stamp& stamp);

// The vote of a table's live rows on the unit of its dates: nanoseconds when more of the non-zero
// integer stamps lie above 10^11 than below it, so that one odd row cannot decide for the rest.
class DateUnitVote {
 public:
  void add(const Stamp& stamp);
  DateUnit unit() const {
    return nanoseconds_ > seconds_ ? DateUnit::kNanoseconds : DateUnit::kSeconds;
  }
  // True when `left` more votes could not change the unit.
  bool decided(uint64_t left) const {
    return nanoseconds_ > seconds_ + left || seconds_ >= nanoseconds_ + left;
  }

 private:
  uint64_t seconds_ = 0;
  uint64_t nanoseconds_ = 0;
};

}  // namespace qm
