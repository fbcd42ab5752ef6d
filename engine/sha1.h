// SHA-1 (FIPS 180-1) of a byte string, as the backup names its files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The 20-byte digest of `bytes`.
std::array<uint8_t, 20> Sha1(std::string_view bytes);

// The digest as 40 lowercase hex digits: the five 32-bit state words in order, each written as
// eight digits with leading zeros.
std::string Sha1Hex(std::string_view bytes);

}  // namespace qm
