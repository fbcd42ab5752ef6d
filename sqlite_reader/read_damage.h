// What reading a database file had to leave out: pages its b-trees name beyond the end of the
// file, rows whose overflow chain is cut off, free-list pages past its end. Counted by the page
// reader while it reads and handed on by the extractors, so that a damaged database is never
// reported as read in full.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct ReadDamage {
  uint32_t filePages = 0;      // whole pages the file holds
  uint32_t declaredPages = 0;  // pages its header says it holds; 0 when it does not say
  uint32_t highestNamed = 0;   // highest one-based page number met beyond the end of the file
  uint32_t missingPages = 0;   // b-tree pages of a table read named beyond the end
  uint32_t missingFree = 0;    // free-list pages named beyond the end
  uint32_t cutRows = 0;        // live rows whose overflow chain ends before the row does

  bool Any() const { return missingPages != 0 || missingFree != 0 || cutRows != 0; }
  // Notes the one-based `page` named beyond the end.
  void NoteBeyond(uint32_t page) {
    if (page > highestNamed) highestNamed = page;
  }
  // Adds what a second read of the same file found.
  void Merge(const ReadDamage& other);
  // "ends at page 27 of 31", "2 rows cut off", or both; empty without damage.
  std::string Describe() const;
};

// "sms.db: ends at page 27 of 31" for the file named `file`.
std::string DescribeDamage(std::string_view file, const ReadDamage& damage);

}  // namespace qm

namespace qm {

// The damage found in one database file an extraction read, by the path it was given.
struct FileDamage {
  std::string path;
  ReadDamage damage;
};
using DamageList = std::vector<FileDamage>;

// Adds `damage` of the file at `path` to `out` (when given) if there is any.
void NoteDamage(DamageList* out, const std::string& path, const ReadDamage& damage);

}  // namespace qm
