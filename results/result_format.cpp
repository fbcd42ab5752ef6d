#include "results/result_format.h"

#include "shell/message_format.h"

namespace qm {

QString FormatSize(uint64_t bytes) {
  constexpr uint64_t kKB = 1ull << 10, kMB = 1ull << 20, kGB = 1ull << 30, kTB = 1ull << 40;
  const auto scaled = [bytes](uint64_t unit, const char* name) {
    return QString::asprintf("%.2f", static_cast<double>(bytes) / static_cast<double>(unit)) +
           QLatin1String(name);
  };
  if (bytes >= kTB) return scaled(kTB, " TB");
  if (bytes >= kGB) return scaled(kGB, " GB");
  if (bytes >= kMB) return scaled(kMB, " MB");
  if (bytes >= kKB) return scaled(kKB, " KB");
  return QString::number(bytes) + QStringLiteral(" Bytes");
}

QString FormatDuration(uint32_t seconds, const DurationTexts& texts) {
  if (seconds >= 3600) return FormatMessage(texts.hourMin, {seconds / 3600, seconds % 3600 / 60});
  if (seconds >= 60) return FormatMessage(texts.minSec, {seconds / 60, seconds % 60});
  return FormatMessage(texts.sec, {seconds});
}

}  // namespace qm
