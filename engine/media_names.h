// Names, app keys and the order of the file-category records.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The text after the last '/' of a manifest key (the whole key when it has none), as UTF-16.
std::u16string MediaBaseName(std::string_view key);

// `base` cut at its last '.', then '.' and `extension` in upper case: IMG_0042.HEIC whose content
// is JPEG becomes IMG_0042.JPG. A name without '.' keeps all of it.
std::u16string RetypedName(std::u16string_view base, std::string_view extension);

// The app of an AppDomain key: the text after the first "com." (or, when the key has none, the
// first "net.") up to the next '-' or the end, e.g. "burbn.instagram" for
// AppDomain-com.burbn.instagram-Documents/a.jpg; "other" when the key has neither.
std::u16string AppKeyOf(std::string_view key);

// Negative, zero or positive as `a` sorts before, with or after `b`, ignoring the case of the
// ASCII letters.
int CompareNamesIgnoringCase(std::u16string_view a, std::u16string_view b);

// Sorts records by `name`, ignoring case, ascending; equal names keep their order.
template <typename Record>
void SortByName(std::vector<Record>& records) {
  if (records.size() < 2) return;
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return CompareNamesIgnoringCase(a.name, b.name) < 0;
  });
}

}  // namespace qm
