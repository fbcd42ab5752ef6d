#include "sqlite_reader/read_damage.h"

#include <algorithm>

namespace qm {

void ReadDamage::Merge(const ReadDamage& other) {
  filePages = std::max(filePages, other.filePages);
  declaredPages = std::max(declaredPages, other.declaredPages);
  highestNamed = std::max(highestNamed, other.highestNamed);
  missingPages += other.missingPages;
  missingFree += other.missingFree;
  cutRows += other.cutRows;
}

std::string ReadDamage::Describe() const {
  std::string out;
  if (missingPages != 0 || missingFree != 0 || (cutRows != 0 && highestNamed > filePages)) {
    // The header's page count is the better answer; a file written without it names at least
    // the highest page it points to.
    const uint32_t of = std::max({declaredPages, highestNamed, filePages});
    out = "ends at page " + std::to_string(filePages) + " of " + std::to_string(of);
    if (cutRows == 0) return out;
    out += ", ";
  }
  if (cutRows != 0)
    out += std::to_string(cutRows) + (cutRows == 1 ? " row cut off" : " rows cut off");
  return out;
}

std::string DescribeDamage(std::string_view file, const ReadDamage& damage) {
  return std::string(file) + ": " + damage.Describe();
}

}  // namespace qm

namespace qm {

void NoteDamage(DamageList* out, const std::string& path, const ReadDamage& damage) {
  if (out == nullptr || !damage.Any()) return;
  for (FileDamage& known : *out) {
    if (known.path != path) continue;
    known.damage.Merge(damage);
    return;
  }
  out->push_back({path, damage});
}

}  // namespace qm
