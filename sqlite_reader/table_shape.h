// Table names as SQLite compares them.
#pragma once

#include <string_view>

namespace qm {

// True when the two names are equal ignoring the case of ASCII letters.
bool SameTableName(std::string_view a, std::string_view b);

}  // namespace qm
