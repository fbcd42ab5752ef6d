#include "engine/category_damage.h"

namespace qm {

std::string DamageText(const std::vector<DatabaseDamage>& list) {
  std::string out;
  for (const DatabaseDamage& d : list) {
    if (!out.empty()) out += "; ";
    out += d.Text();
  }
  return out;
}

}  // namespace qm
