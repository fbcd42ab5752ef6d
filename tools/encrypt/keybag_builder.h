// Writes a backup keybag in the TLV form that ParseKeybag reads: random UUID, salts and class
// keys, each class key wrapped with the passcode key of `password`.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qm {

struct KeybagSpec {
  bool doubleProtection = true;        // DPSL/DPIC present (iOS 10.2 and later)
  uint32_t dpIterations = 10'000'000;  // DPIC
  uint32_t iterations = 10'000;        // ITER
};

struct BuiltKeybag {
  std::string bytes;                          // the TLV keybag
  std::map<uint32_t, std::string> classKeys;  // protection class -> 32-byte class key
};

// Protection classes every built keybag holds.
inline constexpr uint32_t kFirstKeybagClass = 1;
inline constexpr uint32_t kLastKeybagClass = 11;

// Returns false when randomness, key derivation or wrapping fails.
bool BuildKeybag(std::string_view password, const KeybagSpec& spec, BuiltKeybag* out);

}  // namespace qm
