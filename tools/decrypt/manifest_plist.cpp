/*
 * Pulls the encryption flag, the keybag bytes and the optional Manifest.db key out of a
 * Manifest.plist dictionary into a ManifestPlist. It fails with a reason when the keybag is
 * missing or empty, or when the key has the wrong length.
 */
#include "tools/decrypt/manifest_plist.h"

#include "platform/status.h"
#include "tools/decrypt/byte_order.h"
#include "tools/decrypt/file_record.h"
#include "tools/decrypt/plist_node.h"

namespace qm {

int ParseManifestPlist(std::string_view bytes, ManifestPlist* out, std::string* error) {
  *out = ManifestPlist{};
  PlistPtr root = ParseAnyPlist(bytes);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
    if (error) *error = "Manifest.plist is not a property list dictionary";
    return kInvalidInput;
  }
  // A missing or non-boolean IsEncrypted member counts as false.
  out->isEncrypted = PlistDictBool(root.get(), "IsEncrypted").value_or(false);
  std::optional<std::string> keybag = PlistDictData(root.get(), "BackupKeyBag");
  if (!keybag || keybag->empty()) {
    if (error) *error = "Manifest.plist has no BackupKeyBag";
    return kInvalidInput;
  }
  out->keybag = std::move(*keybag);
  if (std::optional<std::string> key = PlistDictData(root.get(), "ManifestKey")) {
    // The key is a 4-byte little-endian class followed by kWrappedFileKeySize bytes of wrapped
    // key. Any other size is rejected rather than split at the wrong place.
    if (key->size() != 4 + kWrappedFileKeySize) {
      if (error) *error = "Manifest.plist ManifestKey has the wrong length";
      return kInvalidInput;
    }
    out->hasManifestKey = true;
    out->manifestKeyClass = ReadLe32(key->data());
    out->manifestWrappedKey = key->substr(4);
  }
  return kOk;
}

}  // namespace qm
