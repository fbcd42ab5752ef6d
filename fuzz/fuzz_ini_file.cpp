// Parses arbitrary bytes as an INI file and reads every section and key back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::IniFile ini;
  ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& name : ini.SectionNames(1024)) {
    for (const std::string& line : ini.SectionLines(name, 10240)) {
      std::string_view key(line);
      key = key.substr(0, key.find('='));
      (void)ini.ReadString(name, key, "fallback", 63);
    }
  }
  return 0;
}
