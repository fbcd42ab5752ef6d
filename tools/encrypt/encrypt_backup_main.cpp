// encrypt-backup <plain backup folder> <out folder> --password P [--era ios10_2|ios10_0|mbdb]
//                [--dpic N] [--iter N]
// Writes an encrypted twin of a plain backup folder (see backup_encryptor.h).
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/encrypt/backup_encryptor.h"

namespace {

int Usage() {
  std::cerr << "Usage: encrypt-backup <plain folder> <out folder> --password P"
               " [--era ios10_2|ios10_0|mbdb] [--dpic N] [--iter N]\n";
  return 2;
}

// Accepts only a whole decimal number from 1 to 100,000,000. Input such as "", "12x" or "0" fails,
// so every accepted count fits in uint32_t before the cast.
bool ParseCount(const char* text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || v == 0 || v > 100'000'000ULL) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plain, out;
  qm::EncryptOptions options;
  bool hasPassword = false;
  // A flag takes the next argument as its value only when one exists. A trailing "--iter" with
  // nothing after it falls through and is taken as a positional folder, or it is rejected.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--password" && hasValue) {
      options.password = argv[++i];
      hasPassword = true;
    } else if (arg == "--era" && hasValue) {
      if (!qm::ParseBackupEra(argv[++i], &options.era)) return Usage();
    } else if (arg == "--dpic" && hasValue) {
      if (!ParseCount(argv[++i], &options.dpIterations)) return Usage();
    } else if (arg == "--iter" && hasValue) {
      if (!ParseCount(argv[++i], &options.iterations)) return Usage();
    } else if (plain.empty()) {
      plain = arg;
    } else if (out.empty()) {
      out = arg;
    } else {
      return Usage();
    }
  }
  // The password must be given explicitly; an empty value after "--password" still counts as
  // given.
  if (plain.empty() || out.empty() || !hasPassword) return Usage();
  std::string error;
  if (int rc = qm::EncryptBackup(plain, out, options, &error)) {
    std::cerr << "encrypt-backup: " << error << "\n";
    // Error codes outside 1..125, negative ones included, are reported as 1. This keeps the exit
    // status out of the range shells reserve from 126 up.
    return rc > 0 && rc < 126 ? rc : 1;
  }
  return 0;
}
