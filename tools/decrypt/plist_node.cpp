/*
 * Wraps libplist parsing, serialization and typed dictionary reads. The parse functions reject
 * oversized input and input nested too deeply before handing the bytes to libplist. They return an
 * owning PlistPtr that is null on any failure. The dictionary look-ups all go through
 * PlistDictItem, which checks both the container's type and the member's type, so a member of the
 * wrong type reads as absent.
 */
#include "tools/decrypt/plist_node.h"

#include <cstdlib>

#include "platform/plist_depth.h"

namespace qm {
namespace {

// A 1 GiB cap, which also keeps every accepted size within the uint32_t length libplist takes.
constexpr size_t kMaxPlistBytes = size_t{1} << 30;

}  // namespace

PlistPtr ParseBinaryPlist(std::string_view bytes) {
  // The size and the "bplist00" magic are checked first, so data that is not a binary plist never
  // reaches the nesting scan or plist_from_bin.
  if (bytes.size() < 8 || bytes.size() > kMaxPlistBytes || bytes.substr(0, 8) != "bplist00") {
    return nullptr;
  }
  // Deeply nested input is refused before libplist parses it.
  if (!BinaryPlistNestingWithin(bytes)) return nullptr;
  plist_t root = nullptr;
  plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  // root stays null when parsing fails, which gives an empty PlistPtr.
  return PlistPtr(root);
}

PlistPtr ParseAnyPlist(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxPlistBytes) return nullptr;
  if (!PlistNestingWithin(bytes)) return nullptr;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  return PlistPtr(root);
}

std::string ToBinaryPlist(plist_t node) {
  char* buf = nullptr;
  uint32_t length = 0;
  plist_to_bin(node, &buf, &length);
  // A null buffer means serialization failed, and the caller gets an empty string.
  if (buf == nullptr) return {};
  std::string out(buf, length);
  // libplist's buffer is released only after its bytes have been copied into out.
  plist_to_bin_free(buf);
  return out;
}

plist_t PlistDictItem(plist_t dict, const char* key, plist_type type) {
  // A null or non-dictionary container answers null instead of being looked into.
  if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
  plist_t item = plist_dict_get_item(dict, key);
  if (item == nullptr || plist_get_node_type(item) != type) return nullptr;
  return item;
}

std::optional<uint64_t> PlistDictUint(plist_t dict, const char* key) {
  plist_t item = PlistDictItem(dict, key, PLIST_UINT);
  if (item == nullptr) return std::nullopt;
  uint64_t v = 0;
  plist_get_uint_val(item, &v);
  return v;
}

std::optional<bool> PlistDictBool(plist_t dict, const char* key) {
  plist_t item = PlistDictItem(dict, key, PLIST_BOOLEAN);
  if (item == nullptr) return std::nullopt;
  uint8_t v = 0;
  plist_get_bool_val(item, &v);
  return v != 0;
}

std::optional<std::string> PlistDictData(plist_t dict, const char* key) {
  plist_t item = PlistDictItem(dict, key, PLIST_DATA);
  if (item == nullptr) return std::nullopt;
  uint64_t length = 0;
  const char* p = plist_get_data_ptr(item, &length);
  // A present data member with no bytes yields an empty string, not nullopt, so callers can tell
  // empty from absent.
  if (p == nullptr) return std::string();
  return std::string(p, static_cast<size_t>(length));
}

std::optional<std::string> PlistDictString(plist_t dict, const char* key) {
  plist_t item = PlistDictItem(dict, key, PLIST_STRING);
  if (item == nullptr) return std::nullopt;
  uint64_t length = 0;
  const char* p = plist_get_string_ptr(item, &length);
  if (p == nullptr) return std::string();
  return std::string(p, static_cast<size_t>(length));
}

std::optional<uint64_t> PlistDictUid(plist_t dict, const char* key) {
  plist_t item = PlistDictItem(dict, key, PLIST_UID);
  if (item == nullptr) return std::nullopt;
  uint64_t v = 0;
  plist_get_uid_val(item, &v);
  return v;
}

}  // namespace qm
