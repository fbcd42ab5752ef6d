#include "sqlite_reader/stamps.h"

#include "sqlite_reader/date_text.h"

namespace qm {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

bool NarrowInteger(const Stamp& s) {
  return s.kind == Stamp::Kind::kInteger && (s.serialType <= 4 || s.serialType >= 8);
}

// Whole seconds of a nanosecond count, rounded down.
int64_t SecondsOfNanoseconds(int64_t ns) {
  int64_t seconds = ns / kNanosecondsPerSecond;
  if (ns % kNanosecondsPerSecond < 0) --seconds;
  return seconds;
}

}  // namespace

std::u16string MessageDateText(const Stamp& stamp, DateUnit unit) {
  if (stamp.kind != Stamp::Kind::kInteger) return {};
  if (unit == DateUnit::kNanoseconds) return DateText2001(SecondsOfNanoseconds(stamp.integer));
  return NarrowInteger(stamp) ? DateText2001(stamp.integer) : std::u16string();
}

std::u16string CoreDataDateText(const Stamp& stamp) {
  if (stamp.kind == Stamp::Kind::kReal) {
    const auto seconds = WholeSeconds(stamp.real);
    return seconds ? DateText2001(*seconds) : std::u16string();
  }
  if (stamp.kind != Stamp::Kind::kInteger) return {};
  if (NarrowInteger(stamp)) return DateText2001(stamp.integer);
  if (stamp.integer > kNanosecondStamps) return DateText2001(SecondsOfNanoseconds(stamp.integer));
  return {};
}

std::u16string UnixDateText(const Stamp& stamp) {
  return NarrowInteger(stamp) ? DateText1970(stamp.integer) : std::u16string();
}

uint32_t DurationSeconds(const Stamp& stamp) {
  if (NarrowInteger(stamp)) return static_cast<uint32_t>(stamp.integer);
  if (stamp.kind != Stamp::Kind::kReal) return 0;
  const auto seconds = WholeSeconds(stamp.real);
  return seconds && *seconds >= 0 && *seconds <= UINT32_MAX ? static_cast<uint32_t>(*seconds) : 0;
}

void DateUnitVote::add(const Stamp& stamp) {
  if (stamp.kind != Stamp::Kind::kInteger || stamp.integer == 0) return;
  if (stamp.integer > kNanosecondStamps)
    ++nanoseconds_;
  else
    ++seconds_;
}

}  // namespace qm
