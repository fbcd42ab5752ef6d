// The shared cell formats of the results: byte counts and call durations.
#pragma once

#include <QString>
#include <cstdint>

namespace qm {

// A byte count as "%d Bytes" below 1024, else "%.2f" with " KB", " MB", " GB" or " TB"
// (1536 -> "1.50 KB").
QString FormatSize(uint64_t bytes);

// The three duration texts, "%d" placeholders in order.
struct DurationTexts {
  QString hourMin = QStringLiteral("%d Hour %d Min");
  QString minSec = QStringLiteral("%d Min %d Sec");
  QString sec = QStringLiteral("%d Sec");
};

// Seconds as hours and minutes from 3600 on, minutes and seconds from 60 on, else seconds.
QString FormatDuration(uint32_t seconds, const DurationTexts& texts = DurationTexts());

}  // namespace qm
