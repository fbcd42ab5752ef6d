// Manifest.mbdb record parser of the decryption tool (all fields, the encryption key included):
// any bytes give records or an error, never a read past the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/decrypt/mbdb_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::Mbdb mbdb;
  std::string error;
  qm::ParseMbdb(std::string_view(reinterpret_cast<const char*>(data), size), &mbdb, &error);
  return 0;
}
