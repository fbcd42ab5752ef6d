// Manifest.db: the SQLite manifest of backups from iOS 10 on. Each row's `file` column holds
// the entry's metadata as an NSKeyedArchiver binary plist of class MBFile.
#include <plist/plist.h>

#include <filesystem>

#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"

namespace qm::mkbackup {

namespace {

// Builds the NSKeyedArchiver object graph by hand: $objects holds $null at 0, the MBFile
// dictionary at 1, the relative path at 2 and the class description at 3, and the UID values in
// the dictionary point at those indices, so items must be appended in exactly this order.
Blob ArchivedFile(const ManifestFile& f) {
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t file = plist_new_dict();
  auto setInt = [&](const char* k, uint64_t v) { plist_dict_set_item(file, k, plist_new_uint(v)); };
  setInt("LastModified", static_cast<uint64_t>(f.modified));
  setInt("LastStatusChange", static_cast<uint64_t>(f.changed));
  // Birth reuses the modification time.
  setInt("Birth", static_cast<uint64_t>(f.modified));
  setInt("Size", f.size);
  setInt("Mode", f.mode);
  setInt("UserID", f.userId);
  setInt("GroupID", f.groupId);
  setInt("InodeNumber", f.inode);
  setInt("ProtectionClass", f.protectionClass);
  setInt("Flags", 0);
  plist_dict_set_item(file, "RelativePath", plist_new_uid(2));
  plist_dict_set_item(file, "$class", plist_new_uid(3));
  plist_array_append_item(objects, file);
  plist_array_append_item(objects, plist_new_string(f.relativePath.c_str()));
  plist_t cls = plist_new_dict();
  plist_dict_set_item(cls, "$classname", plist_new_string("MBFile"));
  plist_t classes = plist_new_array();
  plist_array_append_item(classes, plist_new_string("MBFile"));
  plist_array_append_item(classes, plist_new_string("NSObject"));
  plist_dict_set_item(cls, "$classes", classes);
  plist_array_append_item(objects, cls);
  // Optional objects take the next free index: a digest gets 4, and a symlink target then gets 5,
  // or 4 when there is no digest.
  uint64_t next = 4;
  if (!f.digest.empty()) {
    plist_dict_set_item(file, "Digest", plist_new_uid(next++));
    plist_array_append_item(
        objects, plist_new_data(reinterpret_cast<const char*>(f.digest.data()), f.digest.size()));
  }
  if (f.kind == EntryKind::kSymlink) {
    plist_dict_set_item(file, "Target", plist_new_uid(next++));
    plist_array_append_item(objects, plist_new_string(f.target.c_str()));
  }
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "$version", plist_new_uint(100000));
  plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_t top = plist_new_dict();
  // Root UID 1 names the MBFile dictionary as the archive's root object.
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(root, "$top", top);
  plist_dict_set_item(root, "$objects", objects);
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  Blob out(reinterpret_cast<uint8_t*>(bin), reinterpret_cast<uint8_t*>(bin) + length);
  plist_to_bin_free(bin);
  // Freeing root also frees every node appended under it; the binary copy is already in out.
  plist_free(root);
  return out;
}

}  // namespace

void WriteManifestDb(Context& ctx) {
  const auto path = ctx.options.out / "Manifest.db";
  // Removing any earlier file lets the embedded schema run against an empty database.
  std::filesystem::remove(path);
  Database db(path.string());
  db.Exec(EmbeddedSchema("manifest_db"));
  // One transaction covers all inserts, so the rows are committed together.
  db.Exec("BEGIN");
  // No column list: the five values must follow the column order the embedded schema declares.
  Statement ins(db.handle(), "INSERT INTO Files VALUES (?, ?, ?, ?, ?)");
  for (const auto& f : ctx.files.entries()) {
    // Flags are 1 for a file, 2 for a directory and 4 for every other kind, such as a symlink.
    const int64_t flags = f.kind == EntryKind::kFile ? 1 : f.kind == EntryKind::kDirectory ? 2 : 4;
    ins.Run({f.fileId, f.domain, f.relativePath, flags, ArchivedFile(f)});
  }
  db.Exec("COMMIT");
}

}  // namespace qm::mkbackup
