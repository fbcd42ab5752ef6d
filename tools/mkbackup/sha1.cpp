#include "tools/mkbackup/sha1.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "tools/mkbackup/answer_key.h"

namespace qm::mkbackup {

Blob Sha1(std::string_view bytes) {
  Blob out(20);
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length != 20) {
    throw std::runtime_error("SHA-1 failed");
  }
  return out;
}

std::string Sha1Hex(std::string_view bytes) {
  return HexOf(Sha1(bytes));
}

std::string FileIdOf(const std::string& domain, const std::string& relativePath) {
  return Sha1Hex(domain + "-" + relativePath);
}

}  // namespace qm::mkbackup
