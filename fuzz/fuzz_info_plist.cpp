// Info.plist readers over arbitrary bytes: the line-by-line text reader, the binary property
// list reader, and the date conversion they share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/backup_info.h"
#include "engine/info_plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::BackupInfo info;
  qm::MemoryLineSource lines(bytes);
  qm::ReadInfoPlistText(lines, info);

  qm::BackupInfo binary;
  qm::ReadInfoPlistBinary(bytes, binary);
  std::string withMagic = "bplist00";
  withMagic.append(bytes);
  qm::ReadInfoPlistBinary(withMagic, binary);

  qm::BackupDateFromPlistText(bytes.substr(0, 256));
  return 0;
}
