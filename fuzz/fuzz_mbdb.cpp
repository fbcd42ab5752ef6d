// Manifest.mbdb parser over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/manifest_mbdb.h"
#include "engine/sha1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::ManifestList list;
  qm::ParseManifestMbdb(bytes, list);
  for (const qm::ManifestEntry& e : list) {
    if (e.fileID != qm::Sha1Hex(e.key) || e.key.find('\0') != std::string::npos) __builtin_trap();
  }
  // The same bytes behind the magic, so that most inputs reach the records.
  std::string withMagic("mbdb\x05\x00", 6);
  withMagic.append(bytes);
  qm::ParseManifestMbdb(withMagic, list);
  return 0;
}
