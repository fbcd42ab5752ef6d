// Backup keybag parser: any bytes give a keybag or an error, never a crash or an overread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/decrypt/keybag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::Keybag bag;
  std::string error;
  qm::ParseKeybag(std::string_view(reinterpret_cast<const char*>(data), size), &bag, &error);
  return 0;
}
