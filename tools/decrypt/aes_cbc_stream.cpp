/*
 * Runs AES-256-CBC through one OpenSSL EVP context owned by each object. A stream is used as Init,
 * then any number of Update calls, then Final, and each step appends its output to the caller's
 * string. OneShot chains the three over a whole buffer for AesCbcEncrypt and AesCbcDecrypt.
 */
#include "tools/decrypt/aes_cbc_stream.h"

#include <openssl/evp.h>

#include <climits>

namespace qm {

// EVP_CIPHER_CTX_new may return null; Init then refuses to start.
AesCbcStream::AesCbcStream() : ctx_(EVP_CIPHER_CTX_new()) {}

AesCbcStream::~AesCbcStream() {
  EVP_CIPHER_CTX_free(ctx_);
}

bool AesCbcStream::Init(std::string_view key, Direction direction, bool padded) {
  if (ctx_ == nullptr || key.size() != 32) return false;
  // A static zero-filled IV, so every stream starts from the same IV.
  static const unsigned char kZeroIv[16] = {};
  return EVP_CipherInit_ex(ctx_, EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), kZeroIv,
                           direction == Direction::kEncrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx_, padded ? 1 : 0) == 1;
}

bool AesCbcStream::Update(std::string_view in, std::string* out) {
  while (!in.empty()) {
    // EVP_CipherUpdate takes an int length, so input goes in parts of at most 2^30 bytes; e.g. 3
    // GiB takes three passes.
    const size_t part = in.size() < (1u << 30) ? in.size() : (1u << 30);
    const size_t base = out->size();
    // Room for one extra block, since CBC output can run up to a block past the input; it is
    // trimmed to the real length below.
    out->resize(base + part + 32);
    int len = 0;
    if (EVP_CipherUpdate(ctx_, reinterpret_cast<unsigned char*>(out->data() + base), &len,
                         reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(part)) != 1) {
      // Only this part's output is dropped; output from earlier parts stays appended.
      out->resize(base);
      return false;
    }
    out->resize(base + static_cast<size_t>(len));
    in.remove_prefix(part);
  }
  return true;
}

bool AesCbcStream::Final(std::string* out) {
  const size_t base = out->size();
  // At most one block comes out of Final; padding is added or checked here when enabled.
  out->resize(base + 32);
  int len = 0;
  if (EVP_CipherFinal_ex(ctx_, reinterpret_cast<unsigned char*>(out->data() + base), &len) != 1) {
    out->resize(base);
    return false;
  }
  out->resize(base + static_cast<size_t>(len));
  return true;
}

namespace {

bool OneShot(AesCbcStream::Direction direction, std::string_view key, std::string_view in,
             std::string* out) {
  AesCbcStream stream;
  out->clear();
  out->reserve(in.size() + 32);
  // Short-circuits, so a failed Init or Update skips the later steps.
  return stream.Init(key, direction) && stream.Update(in, out) && stream.Final(out);
}

}  // namespace

bool AesCbcEncrypt(std::string_view key, std::string_view plain, std::string* out) {
  return OneShot(AesCbcStream::Direction::kEncrypt, key, plain, out);
}

bool AesCbcDecrypt(std::string_view key, std::string_view cipher, std::string* out) {
  return OneShot(AesCbcStream::Direction::kDecrypt, key, cipher, out);
}

}  // namespace qm
