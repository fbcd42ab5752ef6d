// AES-256-CBC with a zero IV and PKCS#7 padding, fed in chunks: the cipher of Manifest.db and of
// every file of an encrypted backup.
#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace qm {

class AesCbcStream {
 public:
  enum class Direction { kEncrypt, kDecrypt };

  AesCbcStream();
  ~AesCbcStream();
  AesCbcStream(const AesCbcStream&) = delete;
  AesCbcStream& operator=(const AesCbcStream&) = delete;

  // Starts a stream with a 32-byte key. Without `padded` the data must be whole blocks and
  // nothing is added or stripped. Returns false on a wrong key length or OpenSSL failure.
  bool Init(std::string_view key, Direction direction, bool padded = true);

  // Appends the output for `in` to `out`. When decrypting, the last block is held back until
  // Final, which checks and strips the padding.
  bool Update(std::string_view in, std::string* out);

  // Appends the last output to `out`. When decrypting, false means the data was not a whole
  // number of blocks or its padding was wrong (wrong key, plain data, or a cut file).
  bool Final(std::string* out);

 private:
  EVP_CIPHER_CTX* ctx_ = nullptr;
};

// One-shot forms over a whole buffer.
bool AesCbcEncrypt(std::string_view key, std::string_view plain, std::string* out);
bool AesCbcDecrypt(std::string_view key, std::string_view cipher, std::string* out);

}  // namespace qm
