// AES key wrap (RFC 3394) with the default initial value A6A6A6A6A6A6A6A6. The backup keybag
// wraps every class key with the passcode key, and every file key with its class key; the 8-byte
// integrity check of the unwrap is what tells a wrong key from the right one.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Unwraps `wrapped` (a multiple of 8 bytes, at least 24) with the AES key `kek` (16, 24 or 32
// bytes). Returns true and the key in `out` (8 bytes shorter than `wrapped`), or false when a
// length is wrong or the integrity check fails.
bool AesKeyUnwrap(std::string_view kek, std::string_view wrapped, std::string* out);

// Wraps `key` (a multiple of 8 bytes, at least 16) with `kek`. Returns false on a wrong length.
bool AesKeyWrap(std::string_view kek, std::string_view key, std::string* out);

}  // namespace qm
