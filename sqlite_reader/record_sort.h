// Ordering of category records: stable merge sorts by date text or by name, compared without
// regard to the case of ASCII letters. Ties keep reading order (live rows first, then recovered).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace qm {

// Three-way comparison of two texts with A-Z folded to a-z; the sign tells the order.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Sorts the records from position `from` on, leaving the ones before it where they are.
template <typename Record>
void SortByDate(std::vector<Record>& records, size_t from = 0) {
  if (records.size() < from + 2) return;
  std::stable_sort(
      records.begin() + static_cast<std::ptrdiff_t>(from), records.end(),
      [](const Record& a, const Record& b) { return CompareNoCase(a.date, b.date) < 0; });
}

template <typename Record>
void SortByName(std::vector<Record>& records) {
  if (records.size() < 2) return;
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return CompareNoCase(a.name, b.name) < 0;
  });
}

}  // namespace qm
