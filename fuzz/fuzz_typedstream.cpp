// The reader of archived attributed strings over arbitrary bytes: whatever it answers, it stays
// within the input, and a text it finds lies inside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sqlite_reader/typedstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  if (qm::ArchivedStringText(data, size, text)) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (text.size() > size || input.find(text) == std::string_view::npos) __builtin_trap();
  }
  return 0;
}
