/*
 * Derives the 32-byte passcode key with OpenSSL's PBKDF2, in one or two passes depending on the
 * keybag. Both public wrappers share Pbkdf2, which checks its limits before calling OpenSSL.
 * DerivePasscodeKey uses SHA-1 alone, or SHA-256 followed by SHA-1 when hasDoubleProtection is
 * set.
 */
#include "tools/decrypt/key_derivation.h"

#include <openssl/evp.h>

#include <climits>

namespace qm {
namespace {

bool Pbkdf2(const EVP_MD* digest, std::string_view password, std::string_view salt,
            uint32_t iterations, size_t length, std::string* out) {
  // PKCS5_PBKDF2_HMAC takes int lengths and an int count, so anything above INT_MAX is refused, as
  // are zero iterations, zero length and more than 1024 output bytes.
  if (iterations == 0 || iterations > INT_MAX || password.size() > INT_MAX ||
      salt.size() > INT_MAX || length == 0 || length > 1024) {
    return false;
  }
  std::string key(length, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), digest,
                        static_cast<int>(length),
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    return false;
  }
  *out = std::move(key);
  return true;
}

}  // namespace

bool Pbkdf2HmacSha1(std::string_view password, std::string_view salt, uint32_t iterations,
                    size_t length, std::string* out) {
  return Pbkdf2(EVP_sha1(), password, salt, iterations, length, out);
}

bool Pbkdf2HmacSha256(std::string_view password, std::string_view salt, uint32_t iterations,
                      size_t length, std::string* out) {
  return Pbkdf2(EVP_sha256(), password, salt, iterations, length, out);
}

bool DerivePasscodeKey(std::string_view password, const Keybag& keybag, std::string* out) {
  if (!keybag.hasDoubleProtection) {
    return Pbkdf2HmacSha1(password, keybag.salt, keybag.iterations, kPasscodeKeySize, out);
  }
  std::string inner;
  // The 32-byte SHA-256 result becomes the password of the SHA-1 pass, which uses the keybag's
  // salt and iteration count.
  if (!Pbkdf2HmacSha256(password, keybag.dpSalt, keybag.dpIterations, kPasscodeKeySize, &inner)) {
    return false;
  }
  return Pbkdf2HmacSha1(inner, keybag.salt, keybag.iterations, kPasscodeKeySize, out);
}

}  // namespace qm
