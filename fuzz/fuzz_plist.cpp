// Property lists of any kind (binary, XML) as the decryption tool reads them: parse, look up the
// typed members it asks for, and write the result back as a binary list. Cyclic references,
// absurd object counts and deep nesting must give an error or a tree, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/decrypt/plist_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int pass = 0; pass < 2; ++pass) {
    const qm::PlistPtr root = pass == 0 ? qm::ParseBinaryPlist(bytes) : qm::ParseAnyPlist(bytes);
    if (!root) continue;
    plist_t node = static_cast<plist_t>(root.get());
    (void)qm::PlistDictData(node, "BackupKeyBag");
    (void)qm::PlistDictBool(node, "IsEncrypted");
    (void)qm::PlistDictUint(node, "$version");
    (void)qm::PlistDictString(node, "Version");
    (void)qm::PlistDictUid(node, "root");
    (void)qm::PlistDictItem(node, "$objects", PLIST_ARRAY);
    const std::string again = qm::ToBinaryPlist(node);
    if (!again.empty()) qm::ParseBinaryPlist(again);
  }
  return 0;
}
