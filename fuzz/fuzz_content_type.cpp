// Content-type detection over arbitrary leading bytes, icon directories included.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content_type.h"
#include "engine/media_kinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view extension = qm::DetectContentTypeOfBytes(bytes);
  if (size < qm::kContentProbeSize && !extension.empty()) __builtin_trap();
  if (!extension.empty() && qm::KindOfExtension(extension) == qm::MediaKind::kNone)
    __builtin_trap();
  return 0;
}
