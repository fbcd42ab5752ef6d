// Small owning handle and typed look-ups over libplist nodes. A look-up that finds a node of
// another type answers "absent", so callers never read a value of the wrong type.
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Parses a binary property list ("bplist00"); null when `bytes` is not one or does not parse.
PlistPtr ParseBinaryPlist(std::string_view bytes);

// Parses a binary or XML property list; null when it does not parse.
PlistPtr ParseAnyPlist(std::string_view bytes);

// Serializes as a binary property list; empty on failure.
std::string ToBinaryPlist(plist_t node);

// Typed member look-ups in a dictionary node (null `dict` or missing key: nullopt).
plist_t PlistDictItem(plist_t dict, const char* key, plist_type type);
std::optional<uint64_t> PlistDictUint(plist_t dict, const char* key);
std::optional<bool> PlistDictBool(plist_t dict, const char* key);
std::optional<std::string> PlistDictData(plist_t dict, const char* key);
std::optional<std::string> PlistDictString(plist_t dict, const char* key);
std::optional<uint64_t> PlistDictUid(plist_t dict, const char* key);

}  // namespace qm
