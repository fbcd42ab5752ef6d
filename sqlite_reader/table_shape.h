// How many columns the records of a known table have: the header tests of the deleted-row
// search and the candidate decoders measure record headers with it.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm {

class PageReader;

// Column count of the table `name` (case-insensitive), or 0 for a table of unknown shape. While
// `name` is the table being read and live rows of it have been decoded, the count they showed
// is the answer. Also stored in the reader's lastColumnCount.
uint32_t tableColumnCount(PageReader& reader, std::string_view name);

// True when the two names are equal ignoring the case of ASCII letters.
bool SameTableName(std::string_view a, std::string_view b);

}  // namespace qm
