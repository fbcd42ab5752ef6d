// Names from a backup made into path components: whatever the UTF-16 text, the name is one
// harmless component, and a numbered free name for it stays one too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/utf.h"
#include "results/export/safe_name.h"
#include "results/export/unique_path.h"

namespace {

void CheckComponent(const std::string& name, size_t maxBytes) {
  if (name.empty() || name.size() > maxBytes || !qm::IsValidUtf8(name)) __builtin_trap();
  if (name.front() == '.') __builtin_trap();
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) __builtin_trap();
  }
  for (const char16_t c : qm::Utf8ToUtf16(name))
    if (c >= 0x80 && c <= 0x9F) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the length limit; the rest is UTF-16 text.
  const size_t limit = 1 + data[0];
  std::u16string name((size - 1) / 2, u'\0');
  for (size_t i = 0; i < name.size(); ++i)
    name[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
  CheckComponent(qm::SafeName(name, limit), limit);
  CheckComponent(qm::SafeName(name), qm::kMaxComponentBytes);
  // A folder that does not exist: the first candidate is free, so nothing touches the disk.
  const std::string folder = "/nonexistent-qm-fuzz";
  const std::string path = qm::UniqueFilePath(folder, name);
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size() + 1, folder + "/") != 0)
    __builtin_trap();
  CheckComponent(path.substr(folder.size() + 1), qm::kMaxComponentBytes);
  return 0;
}
