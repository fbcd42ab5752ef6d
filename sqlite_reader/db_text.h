// Texts as a database stores them: UTF-8, UTF-16le or UTF-16be (file header offset 56).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

enum class TextEncoding : uint8_t { kUtf8 = 1, kUtf16le = 2, kUtf16be = 3 };

// Stored text bytes as UTF-8 (ill-formed UTF-16 becomes U+FFFD; UTF-8 is passed through as is).
std::string DbTextToUtf8(const uint8_t* bytes, uint32_t size, TextEncoding encoding);

// A UTF-8 text as the database would store it.
std::string Utf8ToDbText(std::string_view utf8, TextEncoding encoding);

}  // namespace qm
