// File record parser (the NSKeyedArchiver MBFile of a Manifest.db row): any bytes give a record
// or an error. The same bytes also go through the Manifest.plist reader, the other property list
// the decryption tool reads from a backup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/decrypt/file_record.h"
#include "tools/decrypt/manifest_plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::FileRecord record;
  std::string error;
  qm::ParseFileRecord(bytes, &record, &error);
  if (size >= 8 && bytes.substr(0, 8) == "bplist00") {
    qm::ManifestPlist plist;
    qm::ParseManifestPlist(bytes, &plist, &error);
  }
  return 0;
}
