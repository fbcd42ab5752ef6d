/*
 * Parses the file record of a Manifest.db row, a keyed-archive binary property list, into a
 * FileRecord. The UID under $top's root selects a dictionary in $objects, whose Size,
 * ProtectionClass and EncryptionKey members fill the record, with ObjectAt resolving each UID
 * under a bounds check. The key is split into its little-endian class and the 40-byte wrapped key.
 */
#include "tools/decrypt/file_record.h"

#include "platform/status.h"
#include "tools/decrypt/byte_order.h"
#include "tools/decrypt/plist_node.h"

namespace qm {
namespace {

int Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return kInvalidInput;
}

// The archived object a UID refers to, or null when the UID is outside $objects.
plist_t ObjectAt(plist_t objects, uint64_t uid) {
  // The bounds check comes before narrowing the UID to a 32-bit index.
  if (uid >= plist_array_get_size(objects)) return nullptr;
  return plist_array_get_item(objects, static_cast<uint32_t>(uid));
}

}  // namespace

int ParseFileRecord(std::string_view blob, FileRecord* out, std::string* error) {
  *out = FileRecord{};
  if (blob.empty()) return Fail(error, "file record is empty");
  PlistPtr root = ParseBinaryPlist(blob);
  if (!root) return Fail(error, "file record is not a binary property list");
  plist_t objects = PlistDictItem(root.get(), "$objects", PLIST_ARRAY);
  plist_t top = PlistDictItem(root.get(), "$top", PLIST_DICT);
  if (objects == nullptr || top == nullptr)
    return Fail(error, "file record is not a keyed archive");
  const std::optional<uint64_t> rootUid = PlistDictUid(top, "root");
  if (!rootUid) return Fail(error, "file record has no root object");
  plist_t file = ObjectAt(objects, *rootUid);
  if (file == nullptr || plist_get_node_type(file) != PLIST_DICT) {
    return Fail(error, "file record root object is missing or not a dictionary");
  }
  if (std::optional<uint64_t> size = PlistDictUint(file, "Size")) {
    out->hasSize = true;
    out->size = *size;
  }
  if (std::optional<uint64_t> cls = PlistDictUint(file, "ProtectionClass")) {
    // Values above UINT32_MAX are refused rather than truncated.
    if (*cls > UINT32_MAX) return Fail(error, "file record protection class out of range");
    out->protectionClass = static_cast<uint32_t>(*cls);
  }
  plist_t keyItem = plist_dict_get_item(file, "EncryptionKey");
  // A record without a key is a success with hasKey false; the caller decides what to do with it.
  if (keyItem == nullptr) return kOk;
  // The key is an archived NSData: a UID to a dictionary holding NS.data (or, tolerated, the
  // data itself inline).
  std::optional<std::string> key;
  if (plist_get_node_type(keyItem) == PLIST_UID) {
    uint64_t uid = 0;
    plist_get_uid_val(keyItem, &uid);
    plist_t keyObject = ObjectAt(objects, uid);
    if (keyObject == nullptr)
      return Fail(error, "file record EncryptionKey points outside $objects");
    if (plist_get_node_type(keyObject) == PLIST_DICT) {
      key = PlistDictData(keyObject, "NS.data");
    } else if (plist_get_node_type(keyObject) == PLIST_DATA) {
      uint64_t length = 0;
      const char* p = plist_get_data_ptr(keyObject, &length);
      // A null data pointer gives an empty key, which the length check below refuses.
      key = p ? std::string(p, static_cast<size_t>(length)) : std::string();
    }
  } else if (plist_get_node_type(keyItem) == PLIST_DATA) {
    key = PlistDictData(file, "EncryptionKey");
  }
  if (!key) return Fail(error, "file record EncryptionKey is not data");
  // 44 bytes: the 4-byte class and the 40-byte wrapped key.
  if (key->size() != 4 + kWrappedFileKeySize) {
    return Fail(error, "file record EncryptionKey has the wrong length");
  }
  out->hasKey = true;
  // Key bytes 02 00 00 00 give class 2.
  out->keyClass = ReadLe32(key->data());
  out->wrappedKey = key->substr(4);
  return kOk;
}

}  // namespace qm
