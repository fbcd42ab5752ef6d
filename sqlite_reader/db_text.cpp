#include "sqlite_reader/db_text.h"

#include "platform/utf.h"

namespace qm {

std::string DbTextToUtf8(const uint8_t* bytes, uint32_t size, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8)
    return std::string(reinterpret_cast<const char*>(bytes), size);
  std::u16string wide;
  wide.reserve(size / 2);
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    wide += encoding == TextEncoding::kUtf16le ? char16_t(bytes[i] | (bytes[i + 1] << 8))
                                               : char16_t((bytes[i] << 8) | bytes[i + 1]);
  }
  return Utf16ToUtf8(wide);
}

std::string Utf8ToDbText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return std::string(utf8);
  std::string out;
  for (const char16_t c : Utf8ToUtf16(utf8)) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    if (encoding == TextEncoding::kUtf16le) {
      out += lo;
      out += hi;
    } else {
      out += hi;
      out += lo;
    }
  }
  return out;
}

}  // namespace qm
