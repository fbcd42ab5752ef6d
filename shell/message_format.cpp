/*
 * Fills the "%s" and "%d" conversions of a language-file text from a list of values, scanning the
 * text once and copying everything else. Flags and widths are skipped, not applied: "%5d" with 42
 * gives "42".
 */
#include "shell/message_format.h"

#include <vector>

namespace qm {

QString FormatMessage(const QString& format, std::initializer_list<QVariant> args) {
  const std::vector<QVariant> values(args);
  size_t next = 0;
  QString out;
  out.reserve(format.size() + 16);
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    // A lone "%" at the very end is copied as is.
    if (c != QLatin1Char('%') || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    if (format[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // Flags and width: "-+ 0#" and digits.
    qsizetype j = i + 1;
    while (j < format.size() && (format[j].isDigit() || QStringLiteral("-+ #").contains(format[j])))
      ++j;
    if (j < format.size() && (format[j] == QLatin1Char('s') || format[j] == QLatin1Char('d'))) {
      // next keeps counting past the end, so every conversion after the last value becomes empty.
      if (next < values.size()) out += values[next].toString();
      ++next;
      i = j;
      continue;
    }
    // Any other conversion, such as "%x", keeps its "%", and the loop then copies the letter as
    // ordinary text.
    out += c;
  }
  return out;
}

}  // namespace qm
