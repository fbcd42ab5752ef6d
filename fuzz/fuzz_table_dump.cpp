// The message and contact table dumps over one file of arbitrary bytes: every row the reader
// walks, live or recovered, is formatted; nothing may crash, hang or write past a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sqlite_reader/dumps/table_dumps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/qm_fuzz_dump_" + std::to_string(::getpid()) + ".db";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  qm::dumpMessages(path, "/dev/null", size);
  qm::dumpContacts(path, "/dev/null", 0);
  return 0;
}
