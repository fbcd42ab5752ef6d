// Record texts of any content written into export documents: the HTML escaping must leave no
// markup character, no character a page may not hold, and no broken UTF-8 in its output.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/utf.h"
#include "results/export/html_text.h"

namespace {

void Check(const std::string& html, bool breaks) {
  if (!qm::IsValidUtf8(html)) std::abort();
  std::string rest = html;
  if (breaks) {
    for (size_t at = rest.find("<br />"); at != std::string::npos; at = rest.find("<br />"))
      rest.erase(at, 6);
  }
  for (const char c : rest) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '<' || c == '>' || c == '"' || c == '\'') std::abort();
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || u == 0x7F) std::abort();
    if (breaks && (c == '\n' || c == '\r')) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  Check(qm::HtmlEscape(text), false);
  Check(qm::HtmlEscapeKeepBreaks(text), true);
  return 0;
}
