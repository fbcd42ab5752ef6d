// Conversions between UTF-8 byte strings and UTF-16 text.
#pragma once

#include <string>
#include <string_view>

namespace qm {

inline constexpr char16_t kReplacementChar = 0xFFFD;

// Decodes UTF-8 into UTF-16. Every ill-formed sequence (bad lead byte, missing or stray
// continuation byte, overlong form, surrogate code point, value above U+10FFFF) becomes one
// U+FFFD, so callers can tell damaged text by looking for that character.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16 as UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when `utf8` is well-formed UTF-8.
bool IsValidUtf8(std::string_view utf8);

}  // namespace qm
