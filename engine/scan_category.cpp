#include "engine/scan_category.h"

#include "engine/category_table.h"

namespace qm {

std::string_view CategoryName(ScanCategory category) {
  return InfoOf(category).name;
}

std::optional<ScanCategory> CategoryFromName(std::string_view name) {
  for (const CategoryInfo& info : Categories())
    if (info.name == name) return info.category;
  return std::nullopt;
}

ScanOptions ScanOptions::All() {
  ScanOptions options;
  for (const CategoryInfo& info : Categories())
    if (info.step != ScanStep::kNone) options.Set(info.category);
  return options;
}

}  // namespace qm
