// The backup keybag (the BackupKeyBag data of Manifest.plist): a sequence of TLV items, each a
// 4-character tag, a 4-byte big-endian length and that many bytes. The header items (VERS, TYPE,
// UUID, HMCK, WRAP, SALT, ITER and, from iOS 10.2 on, DPWT, DPIC, DPSL) come first; every later
// UUID opens the entry of one protection class (CLAS, WRAP, KTYP, WPKY, ...).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qm {

// Bit of WRAP: the key is wrapped with the passcode key (AES key wrap).
inline constexpr uint32_t kWrapPasscode = 0x2;

// Upper bound on ITER and DPIC: a hostile keybag must not keep the derivation busy for hours.
inline constexpr uint32_t kMaxKeybagIterations = 100'000'000;

struct ClassKey {
  uint32_t protectionClass = 0;  // CLAS
  uint32_t wrap = 0;             // WRAP: how WPKY is wrapped
  uint32_t keyType = 0;          // KTYP
  std::string uuid;              // UUID, 16 bytes
  std::string wrappedKey;        // WPKY, 40 bytes
  std::string key;               // the unwrapped 32-byte key, empty until UnlockKeybag
};

struct Keybag {
  uint32_t version = 0;                  // VERS
  uint32_t type = 0;                     // TYPE (1 for a backup keybag)
  std::string uuid;                      // UUID of the keybag, 16 bytes
  std::string hmck;                      // HMCK, kept as read
  uint32_t wrap = 0;                     // WRAP of the keybag
  std::string salt;                      // SALT, 20 bytes: salt of the PBKDF2-HMAC-SHA1 step
  uint32_t iterations = 0;               // ITER of the PBKDF2-HMAC-SHA1 step
  bool hasDoubleProtection = false;      // DPSL and DPIC present (iOS 10.2 and later)
  uint32_t dpwt = 0;                     // DPWT
  std::string dpSalt;                    // DPSL, 20 bytes: salt of the PBKDF2-HMAC-SHA256 step
  uint32_t dpIterations = 0;             // DPIC
  std::map<uint32_t, ClassKey> classes;  // by protection class
};

// Parses the keybag bytes. Returns 0, or kInvalidInput with a reason in `error` when an item
// crosses the end of the data, an item has the wrong length (numbers 4 bytes, UUID 16, SALT and
// DPSL 20, WPKY 40), a required item (SALT, ITER) is missing, a count exceeds
// kMaxKeybagIterations, or a protection class appears twice. Unknown tags are skipped.
int ParseKeybag(std::string_view bytes, Keybag* out, std::string* error);

// Unwraps every class key that is wrapped with the passcode key, using `passcodeKey` (32 bytes).
// Returns 0; kWrongPassword when an unwrap fails its integrity check (the password was wrong);
// kInvalidInput when no class key is wrapped with the passcode key at all.
int UnlockKeybag(Keybag* keybag, std::string_view passcodeKey);

}  // namespace qm
