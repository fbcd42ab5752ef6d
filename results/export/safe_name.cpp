#include "results/export/safe_name.h"

#include <algorithm>

#include "platform/utf.h"

namespace qm {
namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

bool IsForbidden(char32_t c) {
  return c == U'/' || c == U'\\' || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end])))
    --end;
  return text.substr(0, end);
}

std::string SafeName(std::u16string_view name, size_t maxBytes) {
  maxBytes = std::max<size_t>(maxBytes, 1);
  std::string out;
  out.reserve(std::min(name.size() * 3, maxBytes + 4));
  for (size_t i = 0; i < name.size() && out.size() <= maxBytes; ++i) {
    char32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementChar;  // an unpaired surrogate
    }
    if (IsForbidden(c) || (out.empty() && c == U'.')) c = U'_';
    AppendUtf8(out, c);
  }
  out.resize(CutUtf8(out, maxBytes).size());
  if (out.empty()) out = "_";
  return out;
}

}  // namespace qm
