// The passcode key of a backup keybag. From iOS 10.2 on the password first goes through
// PBKDF2-HMAC-SHA256 with DPSL and DPIC rounds, and that 32-byte result through PBKDF2-HMAC-SHA1
// with SALT and ITER rounds; older keybags (no DPSL/DPIC) use the SHA-1 step alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/decrypt/keybag.h"

namespace qm {

inline constexpr size_t kPasscodeKeySize = 32;

// PBKDF2 with HMAC-SHA1 or HMAC-SHA256 (OpenSSL's PKCS5_PBKDF2_HMAC); `length` output bytes.
// Returns false when OpenSSL fails.
bool Pbkdf2HmacSha1(std::string_view password, std::string_view salt, uint32_t iterations,
                    size_t length, std::string* out);
bool Pbkdf2HmacSha256(std::string_view password, std::string_view salt, uint32_t iterations,
                      size_t length, std::string* out);

// The 32-byte passcode key for `password` under the keybag's salts and counts.
bool DerivePasscodeKey(std::string_view password, const Keybag& keybag, std::string* out);

}  // namespace qm
