/*
 * Builds an encrypted copy of a plain backup folder, for the Manifest.db or the Manifest.mbdb
 * layout. EncryptBackup picks the era, builds a keybag from the password and copies the loose
 * top-level files. It then hands off to EncryptDbBackup or EncryptMbdbBackup. Both give each file
 * a fresh random key wrapped with one of the class keys, encrypt the file to the same relative
 * place in the output, and store the wrapped key in the manifest record. Both finish by writing
 * Manifest.plist with the keybag. EncryptBackupInPlace runs the same work into a sibling temporary
 * folder and swaps it with the original only on success.
 */
#include "tools/encrypt/backup_encryptor.h"

#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"
#include "tools/decrypt/aes_cbc_stream.h"
#include "tools/decrypt/aes_key_wrap.h"
#include "tools/decrypt/byte_order.h"
#include "tools/decrypt/file_decrypt.h"
#include "tools/decrypt/mbdb_records.h"
#include "tools/decrypt/plist_node.h"
#include "tools/encrypt/file_record_builder.h"
#include "tools/encrypt/keybag_builder.h"
#include "tools/encrypt/mbdb_writer.h"

namespace qm {
namespace {

// Class of the Manifest.db key; files take classes 1 to 4 in turn so every path is exercised.
constexpr uint32_t kManifestClass = 4;

// Stores the reason only when asked and returns code, which is kInvalidInput unless a more
// specific errno value is passed.
int Fail(std::string* error, std::string text, int code = kInvalidInput) {
  if (error) *error = std::move(text);
  return code;
}

// On a false return the caller must not use the key, because RAND_bytes did not fill it.
bool RandomKey(std::string* key) {
  key->assign(32, '\0');
  return RAND_bytes(reinterpret_cast<unsigned char*>(key->data()), 32) == 1;
}

// Encrypts `sourcePath` into `outPath` in chunks. Returns 0 or an error code.
int EncryptFile(const std::string& sourcePath, std::string_view key, const std::string& outPath,
                std::string* error) {
  // fclose runs when out leaves scope, on the error returns as well.
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(outPath.c_str(), "wb"), &std::fclose);
  if (!out) return Fail(error, "cannot write " + outPath, errno);
  AesCbcStream cipher;
  if (!cipher.Init(key, AesCbcStream::Direction::kEncrypt)) return Fail(error, "cipher set-up");
  std::string buf;
  // Each chunk's ciphertext is written at once, so memory stays bounded by the chunk size. The
  // callback answers kInvalidInput for a cipher failure and EIO for a short write, and any
  // non-zero rc fails the whole file.
  int rc = ReadFileChunks(sourcePath, kDecryptChunkBytes, [&](std::string_view chunk) {
    buf.clear();
    if (!cipher.Update(chunk, &buf)) return kInvalidInput;
    return std::fwrite(buf.data(), 1, buf.size(), out.get()) == buf.size() ? 0 : EIO;
  });
  if (rc != 0) return Fail(error, "cannot encrypt " + sourcePath, rc);
  buf.clear();
  // Final emits the output the cipher still holds. Without it the encrypted file would be missing
  // its tail.
  if (!cipher.Final(&buf) || std::fwrite(buf.data(), 1, buf.size(), out.get()) != buf.size()) {
    return Fail(error, "cannot finish " + outPath, EIO);
  }
  return kOk;
}

// A fresh file key for `cls`: the 32-byte key and the 44-byte EncryptionKey (class + wrapped).
bool NewFileKey(const BuiltKeybag& bag, uint32_t cls, std::string* key, std::string* blob) {
  std::string wrapped;
  // classKeys.at throws for a class the keybag has no key for, so only classes 1 to 4 and
  // kManifestClass may be asked for.
  if (!RandomKey(key) || !AesKeyWrap(bag.classKeys.at(cls), *key, &wrapped)) return false;
  blob->clear();
  // The blob is a 4-byte little-endian class followed by the wrapped key. For example, class 3
  // gives 03 00 00 00 and then the wrapped bytes, the layout ParseManifestPlist reads back.
  AppendLe32(blob, cls);
  blob->append(wrapped);
  return true;
}

// Copies the top-level regular files other than the manifests.
int CopyOtherFiles(const std::string& plain, const std::string& out, std::string* error) {
  std::error_code ec;
  // The error_code overloads do not throw. A listing failure leaves ec set and is reported after
  // the loop.
  for (const auto& entry : std::filesystem::directory_iterator(plain, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    // The manifests are rewritten and file-ID files are encrypted separately, so only the
    // remaining files are copied as they are.
    if (name == "Manifest.plist" || name == "Manifest.db" || name == "Manifest.mbdb" ||
        IsFileId(name)) {
      continue;
    }
    std::filesystem::copy_file(entry.path(), JoinPath(out, name),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Fail(error, "cannot copy " + name + ": " + ec.message(), ec.value());
  }
  if (ec) return Fail(error, "cannot list " + plain + ": " + ec.message(), ec.value());
  return kOk;
}

// Writes Manifest.plist: the plain one's members with the keybag, IsEncrypted and ManifestKey.
int WriteManifestPlist(const std::string& plain, const std::string& out, const BuiltKeybag& bag,
                       const std::string* manifestKeyBlob, std::string* error) {
  std::string bytes;
  PlistPtr root;
  // A plain Manifest.plist that is unreadable or not a dictionary is replaced by an empty
  // dictionary, so the output always gets one.
  if (ReadWholeFile(JoinPath(plain, "Manifest.plist"), bytes) == 0) root = ParseAnyPlist(bytes);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) root.reset(plist_new_dict());
  // Setting a member replaces any existing member of the same name, including a plain BackupKeyBag
  // or IsEncrypted.
  plist_dict_set_item(root.get(), "BackupKeyBag",
                      plist_new_data(bag.bytes.data(), bag.bytes.size()));
  plist_dict_set_item(root.get(), "IsEncrypted", plist_new_bool(1));
  // This is null for mbdb backups, which carry no ManifestKey.
  if (manifestKeyBlob) {
    plist_dict_set_item(root.get(), "ManifestKey",
                        plist_new_data(manifestKeyBlob->data(), manifestKeyBlob->size()));
  }
  const std::string bin = ToBinaryPlist(root.get());
  if (bin.empty()) return Fail(error, "cannot serialize Manifest.plist");
  if (int rc = WriteWholeFile(JoinPath(out, "Manifest.plist"), bin)) {
    return Fail(error, "cannot write Manifest.plist", rc);
  }
  return kOk;
}

// Closes the connection on every return path; sqlite3_close accepts a null handle.
struct Db {
  sqlite3* handle = nullptr;
  ~Db() { sqlite3_close(handle); }
};

// Where the plain file of `fileId` lies, relative to the plain folder: "xx/<id>" (two-level) or
// "<id>" (flat), the usual layout of the manifest kind tried first. The encrypted twin keeps it.
std::string PlainFileOf(const std::string& plain, const std::string& fileId, bool twoLevelFirst) {
  // The first two characters of the ID name the sub-folder of the two-level layout.
  const std::string twoLevel = JoinPath(fileId.substr(0, 2), fileId);
  // Falls back to the other layout when the preferred one is missing. If neither exists, FileSize
  // fails later and the row is skipped.
  if (twoLevelFirst) return FileExists(JoinPath(plain, twoLevel)) ? twoLevel : fileId;
  return FileExists(JoinPath(plain, fileId)) ? fileId : twoLevel;
}

// A file row of the plain Manifest.db.
struct FileRow {
  std::string fileId;
  std::string relativePath;
  std::string plainRecord;
};

// Rewrites every file row of the working copy and encrypts the files it names. The rows are read
// first and updated afterwards, so no row changes under a running query.
int EncryptDbFiles(const std::string& plain, const std::string& out, const std::string& dbPath,
                   const BuiltKeybag& bag, std::string* error) {
  Db db;
  if (sqlite3_open(dbPath.c_str(), &db.handle) != SQLITE_OK) {
    return Fail(error, "cannot open the copy of Manifest.db");
  }
  std::vector<FileRow> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle, "SELECT fileID, relativePath, file FROM Files WHERE flags = 1",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    return Fail(error, std::string("Manifest.db: ") + sqlite3_errmsg(db.handle));
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const char* id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const char* path = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const auto* record = static_cast<const char*>(sqlite3_column_blob(stmt, 2));
    // Rows whose ID is not 40 lowercase hex digits are dropped, because the ID becomes part of an
    // output path.
    if (id == nullptr || !IsFileId(id)) continue;
    // The column values are copied now, because SQLite's pointers stay valid only until the next
    // step.
    rows.push_back({id, path ? path : "",
                    record ? std::string(record, sqlite3_column_bytes(stmt, 2)) : std::string()});
  }
  sqlite3_finalize(stmt);
  if (sqlite3_prepare_v2(db.handle, "UPDATE Files SET file = ?1 WHERE fileID = ?2", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return Fail(error, std::string("Manifest.db: ") + sqlite3_errmsg(db.handle));
  }
  // All the updates go into one transaction, which is committed only if every row succeeds.
  sqlite3_exec(db.handle, "BEGIN", nullptr, nullptr, nullptr);
  int result = kOk;
  uint32_t turn = 0;
  for (const FileRow& row : rows) {
    const std::string relative = PlainFileOf(plain, row.fileId, true);
    const std::string source = JoinPath(plain, relative);
    const std::optional<uint64_t> size = FileSize(source);
    // A row whose plain file is missing keeps its plain record and gets no encrypted file.
    if (!size) continue;
    FileRecordFields fields;
    // This is set before TakeRecordMetadata, which may overwrite it. Path, size and class are set
    // afterwards, so they always come from this run.
    fields.inode = turn + 1;
    TakeRecordMetadata(row.plainRecord, &fields);
    fields.relativePath = row.relativePath;
    fields.size = *size;
    // Classes cycle 1, 2, 3, 4, 1 and so on over the files actually encrypted, so the fifth
    // encrypted file gets class 1.
    fields.protectionClass = 1 + (turn++ % 4);
    std::string key, blob;
    if (!NewFileKey(bag, fields.protectionClass, &key, &blob)) {
      result = Fail(error, "key generation failed");
      break;
    }
    fields.encryptionKey = blob;
    const std::string record = BuildFileRecord(fields);
    const size_t slash = relative.find('/');
    const std::string sub = slash == std::string::npos ? "" : relative.substr(0, slash);
    // Only a two-level path needs its sub-folder created in the output.
    if (int rc = sub.empty() ? 0 : MakeDirectories(JoinPath(out, sub))) {
      result = Fail(error, "cannot create " + sub, rc);
      break;
    }
    if ((result = EncryptFile(source, key, JoinPath(out, relative), error))) break;
    // SQLITE_TRANSIENT makes SQLite copy the record and the ID, both of which are destroyed in the
    // next iteration.
    sqlite3_bind_blob(stmt, 1, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, row.fileId.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      result = Fail(error, std::string("Manifest.db: ") + sqlite3_errmsg(db.handle));
    }
    // Resetting lets the prepared UPDATE be stepped again with new bindings.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  // After any failure the working copy is rolled back, and EncryptDbBackup then writes neither
  // Manifest.db nor Manifest.plist.
  sqlite3_exec(db.handle, result == kOk ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return result;
}

int EncryptDbBackup(const std::string& plain, const std::string& out, const BuiltKeybag& bag,
                    std::string* error) {
  // The working copy lives in the output folder, so the plain folder's Manifest.db is left as it
  // was.
  const std::string work = JoinPath(out, ".Manifest.db.plain");
  std::error_code ec;
  std::filesystem::copy_file(JoinPath(plain, "Manifest.db"), work,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return Fail(error, "cannot copy Manifest.db: " + ec.message(), ec.value());
  int rc = EncryptDbFiles(plain, out, work, bag, error);
  std::string manifestKey, manifestKeyBlob;
  // The Manifest.db key is made only after all rows are updated, because the database is encrypted
  // in its final state.
  if (rc == kOk && !NewFileKey(bag, kManifestClass, &manifestKey, &manifestKeyBlob)) {
    rc = Fail(error, "key generation failed");
  }
  // The plaintext working copy is unlinked on the next line whether or not encryption succeeded.
  if (rc == kOk) rc = EncryptFile(work, manifestKey, JoinPath(out, "Manifest.db"), error);
  ::unlink(work.c_str());
  // Manifest.plist comes last and carries the blob of the key that encrypted Manifest.db.
  if (rc == kOk) rc = WriteManifestPlist(plain, out, bag, &manifestKeyBlob, error);
  return rc;
}

int EncryptMbdbBackup(const std::string& plain, const std::string& out, const BuiltKeybag& bag,
                      std::string* error) {
  std::string bytes;
  if (int rc = ReadWholeFile(JoinPath(plain, "Manifest.mbdb"), bytes)) {
    return Fail(error, "cannot read Manifest.mbdb", rc);
  }
  Mbdb mbdb;
  // ParseMbdb has already stored the reason in error.
  if (ParseMbdb(bytes, &mbdb, error) != kOk) return kInvalidInput;
  uint32_t turn = 0;
  for (MbdbRecord& rec : mbdb.records) {
    // Only regular files with both a domain and a path get an ID. All other records are written
    // back unchanged.
    if (!rec.IsRegularFile() || !rec.domain || !rec.path) continue;
    const std::string fileId = MbdbFileId(*rec.domain, *rec.path);
    const std::string relative = PlainFileOf(plain, fileId, false);
    const std::string source = JoinPath(plain, relative);
    const std::optional<uint64_t> size = FileSize(source);
    if (!size) continue;
    const uint32_t cls = 1 + (turn++ % 4);
    std::string key, blob;
    if (!NewFileKey(bag, cls, &key, &blob)) return Fail(error, "key generation failed");
    rec.encryptionKey = blob;
    // cls is at most 4, so the one-byte field holds it.
    rec.protectionClass = static_cast<uint8_t>(cls);
    rec.size = *size;
    const size_t slash = relative.find('/');
    if (slash != std::string::npos) {
      if (int rc = MakeDirectories(JoinPath(out, relative.substr(0, slash)))) {
        return Fail(error, "cannot create a sub-folder of " + out, rc);
      }
    }
    // Errors here return at once, so Manifest.mbdb and Manifest.plist are written only after every
    // file has succeeded.
    if (int rc = EncryptFile(source, key, JoinPath(out, relative), error)) return rc;
  }
  // The mbdb itself stays plain; only its records now carry the wrapped keys, classes and sizes.
  if (int rc = WriteWholeFile(JoinPath(out, "Manifest.mbdb"), SerializeMbdb(mbdb))) {
    return Fail(error, "cannot write Manifest.mbdb", rc);
  }
  return WriteManifestPlist(plain, out, bag, nullptr, error);
}

}  // namespace

// Maps the option names to BackupEra. An unknown name returns false and leaves era untouched.
bool ParseBackupEra(const std::string& text, BackupEra* era) {
  if (text == "auto")
    *era = BackupEra::kAuto;
  else if (text == "ios10_2")
    *era = BackupEra::kIos10_2;
  else if (text == "ios10_0")
    *era = BackupEra::kIos10_0;
  else if (text == "mbdb")
    *era = BackupEra::kMbdb;
  else
    return false;
  return true;
}

int EncryptBackup(const std::string& plainFolder, const std::string& outFolder,
                  const EncryptOptions& options, std::string* error) {
  const bool hasDb = FileExists(JoinPath(plainFolder, "Manifest.db"));
  const bool hasMbdb = FileExists(JoinPath(plainFolder, "Manifest.mbdb"));
  if (!hasDb && !hasMbdb) return Fail(error, "the plain folder holds no Manifest.db or .mbdb");
  BackupEra era = options.era;
  // auto picks iOS 10.2, with double protection, when a Manifest.db exists, and mbdb otherwise.
  if (era == BackupEra::kAuto) era = hasDb ? BackupEra::kIos10_2 : BackupEra::kMbdb;
  // The mbdb era needs the folder to lack a Manifest.db, and the other eras need one. A folder
  // holding both counts as a Manifest.db backup.
  if ((era == BackupEra::kMbdb) != !hasDb) {
    return Fail(error, era == BackupEra::kMbdb ? "the mbdb era needs a Manifest.mbdb backup"
                                               : "this era needs a Manifest.db backup");
  }
  std::error_code ec;
  // Existence is checked first so that equivalent is only asked about an output folder that is
  // there. Writing into the plain folder would overwrite the files being read.
  if (std::filesystem::exists(outFolder, ec) &&
      std::filesystem::equivalent(plainFolder, outFolder, ec)) {
    return Fail(error, "the output folder is the plain folder");
  }
  if (int rc = MakeDirectories(outFolder)) return Fail(error, "cannot create " + outFolder, rc);
  KeybagSpec spec;
  // Only the iOS 10.2 era adds the DPSL and DPIC step. ios10_0 keeps the Manifest.db layout
  // without it.
  spec.doubleProtection = era == BackupEra::kIos10_2;
  spec.dpIterations = options.dpIterations;
  spec.iterations = options.iterations;
  BuiltKeybag bag;
  if (!BuildKeybag(options.password, spec, &bag)) return Fail(error, "cannot build the keybag");
  if (int rc = CopyOtherFiles(plainFolder, outFolder, error)) return rc;
  return era == BackupEra::kMbdb ? EncryptMbdbBackup(plainFolder, outFolder, bag, error)
                                 : EncryptDbBackup(plainFolder, outFolder, bag, error);
}

int EncryptBackupInPlace(const std::string& folder, const EncryptOptions& options,
                         std::string* error) {
  std::string base = folder;
  // Trailing slashes are stripped so the twin and the ".plain" folder become siblings of the
  // folder rather than entries inside it. A lone "/" is kept.
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  std::string twin = base + ".encrypting-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so twin holds the real name afterwards.
  if (::mkdtemp(twin.data()) == nullptr) return Fail(error, "cannot create " + twin, errno);
  std::error_code ec;
  int rc = EncryptBackup(base, twin, options, error);
  const std::string old = twin + ".plain";
  // The original is moved aside rather than deleted, so it can be put back if the second rename
  // fails.
  if (rc == kOk && ::rename(base.c_str(), old.c_str()) != 0) {
    rc = Fail(error, "cannot move " + base + " aside", errno);
  }
  if (rc == kOk && ::rename(twin.c_str(), base.c_str()) != 0) {
    // If the twin cannot take the folder's name, the original is renamed back from ".plain", and
    // the twin is removed below.
    rc = Fail(error, "cannot move the encrypted twin into place", errno);
    ::rename(old.c_str(), base.c_str());
  }
  // On success the moved-aside plain folder is removed. On failure the half-built twin is removed
  // instead.
  std::filesystem::remove_all(rc == kOk ? old : twin, ec);
  return rc;
}

}  // namespace qm
