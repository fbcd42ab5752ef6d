/*
 * Performs RFC 3394 key wrap and unwrap through OpenSSL's AES wrap ciphers. The key-encryption
 * key's length picks AES-128, 192 or 256, and RunWrap does a single EVP pass in either direction.
 * AesKeyWrap and AesKeyUnwrap check the lengths first and accept a result only if it is exactly 8
 * bytes longer or shorter than the input.
 */
#include "tools/decrypt/aes_key_wrap.h"

#include <openssl/evp.h>

#include <memory>

namespace qm {
namespace {

// Maps a 16-, 24- or 32-byte key to the matching wrap cipher; any other size gives null and
// RunWrap fails.
const EVP_CIPHER* WrapCipherFor(size_t kekSize) {
  switch (kekSize) {
    case 16:
      return EVP_aes_128_wrap();
    case 24:
      return EVP_aes_192_wrap();
    case 32:
      return EVP_aes_256_wrap();
    default:
      return nullptr;
  }
}

// One wrap or unwrap through EVP; `encrypt` selects the direction.
bool RunWrap(bool encrypt, std::string_view kek, std::string_view in, std::string* out) {
  const EVP_CIPHER* cipher = WrapCipherFor(kek.size());
  if (cipher == nullptr || in.size() % 8 != 0) return false;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  // OpenSSL refuses to initialise wrap-mode ciphers without this flag; a null IV below selects the
  // standard default value.
  EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  const auto* k = reinterpret_cast<const unsigned char*>(kek.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, nullptr, encrypt ? 1 : 0) != 1) {
    return false;
  }
  // 16 spare bytes cover the 8 that wrapping adds.
  std::string buf(in.size() + 16, '\0');
  int len = 0;
  // Unwrapping fails here when the integrity check does not match, which is how a wrong key shows.
  if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(buf.data()), &len,
                       reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      len <= 0) {
    return false;
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(buf.data()) + len, &tail) !=
      1) {
    return false;
  }
  buf.resize(static_cast<size_t>(len + tail));
  *out = std::move(buf);
  return true;
}

}  // namespace

bool AesKeyUnwrap(std::string_view kek, std::string_view wrapped, std::string* out) {
  // 24 bytes is the smallest wrap, a 16-byte key plus 8; e.g. a 40-byte input unwraps to a 32-byte
  // key.
  if (wrapped.size() < 24 || wrapped.size() > 4096) return false;
  return RunWrap(false, kek, wrapped, out) && out->size() == wrapped.size() - 8;
}

bool AesKeyWrap(std::string_view kek, std::string_view key, std::string* out) {
  // A 32-byte key wraps to 40 bytes, which the size check after the call confirms.
  if (key.size() < 16 || key.size() > 4096) return false;
  return RunWrap(true, kek, key, out) && out->size() == key.size() + 8;
}

}  // namespace qm
