// Nesting depth of property lists, checked before they reach libplist: its readers recurse once
// per level of nesting, so a list nested many thousands deep overflows the stack.
#pragma once

#include <cstddef>
#include <string_view>

namespace qm {

// The deepest nesting any property list of a backup needs (keyed archives are flat: they link
// their objects by UID, not by nesting).
inline constexpr size_t kMaxPlistDepth = 256;

// True when the binary property list `data` ("bplist00") has a sound trailer and offset table,
// every container reference names an object, and no chain of containers from the top object is
// deeper than `maxDepth`. A cycle counts as too deep.
bool BinaryPlistNestingWithin(std::string_view data, size_t maxDepth = kMaxPlistDepth);

// True when the XML property list `data` opens no more than `maxDepth` <array> and <dict>
// elements inside one another. The count is of tags alone, so it can only over-count.
bool XmlPlistNestingWithin(std::string_view data, size_t maxDepth = kMaxPlistDepth);

// Dispatches on the "bplist00" magic.
bool PlistNestingWithin(std::string_view data, size_t maxDepth = kMaxPlistDepth);

}  // namespace qm
