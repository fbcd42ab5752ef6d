/*
 * Builds and reads NSKeyedArchiver binary property lists whose root object is an MBFile, using
 * libplist. BuildFileRecord lays out the $objects array by hand, so each UID it writes is an index
 * into that array. TakeRecordMetadata reads an existing record so that its metadata can be carried
 * into a rebuilt one. Both go through the PlistPtr, ParseBinaryPlist and ToBinaryPlist helpers.
 */
#include "tools/encrypt/file_record_builder.h"

#include "tools/decrypt/plist_node.h"

namespace qm {
namespace {

// A class description object: $classname plus the $classes chain, listed from the class itself up
// to NSObject.
plist_t ClassObject(const char* name, std::initializer_list<const char*> chain) {
  plist_t cls = plist_new_dict();
  plist_dict_set_item(cls, "$classname", plist_new_string(name));
  plist_t classes = plist_new_array();
  for (const char* c : chain)
    plist_array_append_item(classes, plist_new_string(c));
  plist_dict_set_item(cls, "$classes", classes);
  return cls;
}

}  // namespace

std::string BuildFileRecord(const FileRecordFields& f) {
  // $objects: 0 "$null", 1 the MBFile, 2 its path, then the key's NSData and the classes.
  PlistPtr root(plist_new_dict());
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t file = plist_new_dict();
  plist_array_append_item(objects, file);
  plist_array_append_item(objects, plist_new_string(f.relativePath.c_str()));
  // next is the index the next appended object will receive. With a key, the NSData goes at 3, its
  // class at 4 and the MBFile class at 5. Without a key, the MBFile class goes at 3.
  uint64_t next = 3;
  plist_dict_set_item(file, "RelativePath", plist_new_uid(2));
  if (f.encryptionKey) {
    plist_t data = plist_new_dict();
    plist_dict_set_item(data, "NS.data",
                        plist_new_data(f.encryptionKey->data(), f.encryptionKey->size()));
    // The data refers to its class by UID next + 1, because the class object is appended right
    // after it.
    plist_dict_set_item(data, "$class", plist_new_uid(next + 1));
    plist_array_append_item(objects, data);
    plist_array_append_item(objects,
                            ClassObject("NSMutableData", {"NSMutableData", "NSData", "NSObject"}));
    plist_dict_set_item(file, "EncryptionKey", plist_new_uid(next));
    next += 2;
  }
  // The MBFile class object is always appended last, so its UID is whatever next holds after the
  // optional key objects.
  plist_array_append_item(objects, ClassObject("MBFile", {"MBFile", "NSObject"}));
  plist_dict_set_item(file, "$class", plist_new_uid(next));
  plist_dict_set_item(file, "Size", plist_new_uint(f.size));
  plist_dict_set_item(file, "ProtectionClass", plist_new_uint(f.protectionClass));
  plist_dict_set_item(file, "Mode", plist_new_uint(f.mode));
  plist_dict_set_item(file, "InodeNumber", plist_new_uint(f.inode));
  plist_dict_set_item(file, "UserID", plist_new_uint(f.userId));
  plist_dict_set_item(file, "GroupID", plist_new_uint(f.groupId));
  plist_dict_set_item(file, "LastModified", plist_new_uint(f.modified));
  plist_dict_set_item(file, "Birth", plist_new_uint(f.birth));
  plist_dict_set_item(file, "LastStatusChange", plist_new_uint(f.statusChanged));
  plist_dict_set_item(file, "Flags", plist_new_uint(0));

  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
  plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_dict_set_item(root.get(), "$top", top);
  plist_dict_set_item(root.get(), "$objects", objects);
  return ToBinaryPlist(root.get());
}

void TakeRecordMetadata(std::string_view record, FileRecordFields* fields) {
  PlistPtr root = ParseBinaryPlist(record);
  plist_t objects = PlistDictItem(root.get(), "$objects", PLIST_ARRAY);
  const std::optional<uint64_t> rootUid =
      PlistDictUid(PlistDictItem(root.get(), "$top", PLIST_DICT), "root");
  // Records that fail to parse, lack $objects or $top.root, or whose root UID lies past the array,
  // leave fields untouched.
  if (objects == nullptr || !rootUid || *rootUid >= plist_array_get_size(objects)) return;
  plist_t file = plist_array_get_item(objects, static_cast<uint32_t>(*rootUid));
  auto take32 = [&](const char* key, uint32_t* out) {
    const std::optional<uint64_t> v = PlistDictUint(file, key);
    // Values above UINT32_MAX are skipped and keep the previous field value, since these fields
    // are 32-bit.
    if (v && *v <= UINT32_MAX) *out = static_cast<uint32_t>(*v);
  };
  take32("Mode", &fields->mode);
  take32("UserID", &fields->userId);
  take32("GroupID", &fields->groupId);
  take32("LastModified", &fields->modified);
  take32("Birth", &fields->birth);
  take32("LastStatusChange", &fields->statusChanged);
  // The inode field is 64-bit, so it is taken without a range check. A missing or non-integer
  // value keeps the prior inode.
  fields->inode = PlistDictUint(file, "InodeNumber").value_or(fields->inode);
}

}  // namespace qm
