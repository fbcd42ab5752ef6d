#ifndef QM_TOOLS_MKBACKUP_RNG_H_
#define QM_TOOLS_MKBACKUP_RNG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::mkbackup {

// SplitMix64: the same seed gives the same stream on every compiler and library, which the
// standard distributions do not promise. Every random choice of the generator goes through it.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n must be above 0. The modulo bias is far below anything a test sees.
  uint64_t Below(uint64_t n) { return Next() % n; }
  // Uniform in [lo, hi].
  int64_t Between(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
  }
  // True with probability percent / 100.
  bool Percent(unsigned percent) { return Below(100) < percent; }
  // A fraction in [0, 1) with 53 random bits.
  double Fraction() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

  // An upper-case UUID text, 36 characters, as Core Data and the messages app write them.
  std::string Uuid();
  // Lower-case hex digits.
  std::string Hex(size_t digits);

  // A child stream for one part of the output, so that adding draws in one part does not shift
  // the values of another.
  Rng Fork(uint64_t salt) { return Rng(Next() ^ (salt * 0xD1B54A32D192ED03ull)); }

 private:
  uint64_t state_;
};

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_RNG_H_
