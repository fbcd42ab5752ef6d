// Decryption of one backup file into the output folder. The plain bytes go to a hidden part file
// (mode 0600) that is renamed to its final name only when the whole file decrypted, so a name in
// the output folder always holds a complete file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Bytes read and decrypted per step; files of any size pass through this much memory.
inline constexpr size_t kDecryptChunkBytes = size_t{1} << 20;

struct PlainLength {
  bool known = false;  // the manifest recorded the plain length
  uint64_t bytes = 0;
};

// Decrypts `sourcePath` (AES-256-CBC, zero IV, PKCS#7) with the 32-byte `key` into `outPath`,
// cut to `length` when it is known. Returns 0, or kInvalidInput with a reason in `error` when the
// source cannot be read, is not whole blocks, has wrong padding, or is shorter than `length`;
// an errno value when the output cannot be written. Nothing stays at `outPath` on failure.
int DecryptFileTo(const std::string& sourcePath, std::string_view key, PlainLength length,
                  const std::string& outPath, std::string* error);

// Writes `data` to `outPath` with mode 0600, through a part file as above.
int WritePrivateFile(const std::string& outPath, std::string_view data, std::string* error);

// As DecryptFileTo for Manifest.db, which carries no recorded length: the padding is stripped,
// and the result must begin with the SQLite header.
int DecryptManifestDb(const std::string& sourcePath, std::string_view key,
                      const std::string& outPath, std::string* error);

}  // namespace qm
