#include "tools/mkbackup/rng.h"

namespace qm::mkbackup {

std::string Rng::Hex(size_t digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digits);
  for (size_t i = 0; i < digits; ++i)
    out.push_back(kDigits[Below(16)]);
  return out;
}

std::string Rng::Uuid() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    out.push_back(kDigits[Below(16)]);
  }
  return out;
}

}  // namespace qm::mkbackup
