// The modification time of a Manifest.db file record (an NSKeyedArchiver MBFile): any bytes give
// a time or none, never a crash, a hang or a read outside the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/manifest_times.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)qm::FileRecordModified(bytes);
  // Records always begin with the magic; inputs without it still reach the archive walk.
  std::string withMagic = "bplist00";
  withMagic.append(bytes);
  (void)qm::FileRecordModified(withMagic);
  return 0;
}
