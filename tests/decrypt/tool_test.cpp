// The `tool` program end to end: plain backups built here are encrypted with the encryption
// library, decrypted by the program (password on standard input) and compared byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/status.h"
#include "tests/decrypt/test_backup.h"
#include "tools/decrypt/aes_cbc_stream.h"
#include "tools/decrypt/aes_key_wrap.h"
#include "tools/decrypt/byte_order.h"
#include "tools/decrypt/file_decrypt.h"
#include "tools/decrypt/file_record.h"
#include "tools/decrypt/key_derivation.h"
#include "tools/decrypt/keybag.h"
#include "tools/decrypt/manifest_plist.h"
#include "tools/decrypt/mbdb_records.h"
#include "tools/decrypt/plist_node.h"
#include "tools/encrypt/backup_encryptor.h"
#include "tools/encrypt/file_record_builder.h"

namespace qm {
namespace {

using test::ReadFileOrEmpty;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// Every test types this password on the tool's standard input, and EditEncryptedManifest derives
// its keys from it, so it must stay the one EncryptBackup was given through FastOptions.
constexpr char kPassword[] = "correct horse battery staple";

// Sizes 15, 16 and 17 sit around the 16-byte AES block, and 0 gives an empty file. The last size
// is two whole chunks, half a chunk and 3 bytes, so it spans three chunks and ends partway into
// the last one. That gives seven files in all.
std::vector<test::PlainFile> SampleFiles() {
  std::vector<test::PlainFile> files;
  const size_t sizes[] = {0, 15, 16, 17, 4096, 2 * kDecryptChunkBytes + kDecryptChunkBytes / 2 + 3};
  for (size_t size : sizes) {
    // The seed is the size, so files of different sizes get different contents.
    files.push_back({"HomeDomain", "Library/Test/file_" + std::to_string(size),
                     test::PatternBytes(size, static_cast<uint32_t>(size))});
  }
  files.push_back(
      {"CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", test::PatternBytes(5000, 77)});
  return files;
}

// Ten rounds for both key derivations keep each encryption and decryption in the tests quick.
EncryptOptions FastOptions(BackupEra era) {
  EncryptOptions options;
  options.password = kPassword;
  options.era = era;
  options.dpIterations = 10;
  options.iterations = 10;
  return options;
}

// Relative path -> bytes of every file under `folder`.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // Keys are paths relative to `folder`, subfolders included. Comparing two snapshots therefore
  // checks the names, the layout and the bytes together.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) {
      out[fs::relative(e.path(), folder).string()] = ReadFileOrEmpty(e.path().string());
    }
  }
  return out;
}

unsigned ModeOf(const std::string& path) {
  struct stat st;
  // The mask keeps the permission bits plus setuid, setgid and sticky, so a private file reads
  // 0600. A path that cannot be stat'ed gives 0, which never equals an expected mode.
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::vector<long> Counts(const ToolRun& run) {
  std::vector<long> counts;
  for (const std::string& line : run.lines) {
    // For a line like "Count: 3", the text after the 6 characters of "Count:" goes to std::stol,
    // which skips the space and yields 3. The numbers keep the order of the output lines.
    const size_t at = line.find("Count:");
    if (at != std::string::npos) counts.push_back(std::stol(line.substr(at + 6)));
  }
  return counts;
}

// fileID, domain, relativePath of every Files row, sorted; SQLite reads the file.
std::vector<std::string> ManifestRows(const std::string& path) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  // `||` makes the whole value NULL if any column is NULL, and the callback then stores "NULL" for
  // that row. If opening fails, the result is an empty list.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT fileID || '|' || domain || '|' || relativePath FROM Files ORDER BY fileID",
        [](void* p, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(p)->push_back(values[0] ? values[0] : "NULL");
          return 0;
        },
        &rows, nullptr);
  }
  // The handle is closed even after a failed open, because sqlite3_open_v2 can hand back a handle
  // on failure, and closing a null handle does nothing.
  sqlite3_close(db);
  return rows;
}

// Decrypts the encrypted Manifest.db of `folder`, lets `edit` change it, and encrypts it back
// under the same key: a way to plant damaged rows in an encrypted backup.
void EditEncryptedManifest(const std::string& folder, const std::function<void(sqlite3*)>& edit) {
  // The key chain runs parse plist, parse keybag, derive the passcode key, unlock the class keys,
  // then unwrap the manifest key with its class key. A failed ASSERT returns only from this
  // helper, so the calling test goes on with the backup untouched.
  ManifestPlist plist;
  Keybag bag;
  std::string error, passcodeKey, manifestKey, plain, cipher;
  ASSERT_EQ(ParseManifestPlist(ReadFileOrEmpty(folder + "/Manifest.plist"), &plist, &error), kOk);
  ASSERT_EQ(ParseKeybag(plist.keybag, &bag, &error), kOk);
  ASSERT_TRUE(DerivePasscodeKey(kPassword, bag, &passcodeKey));
  ASSERT_EQ(UnlockKeybag(&bag, passcodeKey), kOk);
  ASSERT_TRUE(AesKeyUnwrap(bag.classes[plist.manifestKeyClass].key, plist.manifestWrappedKey,
                           &manifestKey));
  ASSERT_TRUE(AesCbcDecrypt(manifestKey, ReadFileOrEmpty(folder + "/Manifest.db"), &plain));
  // The work copy lives beside the backup folder, not inside it, so the backup's snapshots never
  // see it.
  const std::string work = folder + "/../edit.db";
  test::WriteFileBytes(work, plain);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(work.c_str(), &db), SQLITE_OK);
  edit(db);
  // The database is closed before its bytes are read back, so every change made by `edit` is in
  // the file that gets encrypted.
  sqlite3_close(db);
  ASSERT_TRUE(AesCbcEncrypt(manifestKey, ReadFileOrEmpty(work), &cipher));
  test::WriteFileBytes(folder + "/Manifest.db", cipher);
  fs::remove(work);
}

struct EraCase {
  const char* name;
  BackupEra era;
  bool mbdb;
  bool twoLevel;
};

// Gives gtest a readable name for the case in failure messages.
void PrintTo(const EraCase& c, std::ostream* os) {
  *os << c.name;
}

class ToolRoundTrip : public ::testing::TestWithParam<EraCase> {};

TEST_P(ToolRoundTrip, DecryptsToByteIdenticalFilesWithPrivateModes) {
  TempFolder tmp;
  // The output path has two levels that do not exist yet, so the tool has to create both before it
  // writes.
  const std::string plain = tmp.Sub("plain"), enc = tmp.Sub("enc"), out = tmp.Sub("out/deeper");
  fs::create_directories(plain);
  const auto files = GetParam().mbdb
                         ? test::WritePlainMbdbBackup(plain, SampleFiles(), GetParam().twoLevel)
                         : test::WritePlainDbBackup(plain, SampleFiles(), GetParam().twoLevel);
  std::string error;
  ASSERT_EQ(EncryptBackup(plain, enc, FastOptions(GetParam().era), &error), kOk) << error;
  // The encrypted twin carries no plain content.
  for (const auto& [rel, bytes] : Snapshot(enc)) {
    if (bytes.size() > 64) {
      // Searches every large encrypted file for up to 64 leading plain bytes of the file with the
      // greatest ID.
      EXPECT_EQ(bytes.find(files.rbegin()->second.substr(0, 64)), std::string::npos) << rel;
    }
  }
  // Taken before the tool runs, to prove afterwards that decryption leaves the backup folder byte
  // for byte unchanged.
  const auto before = Snapshot(enc);
  // The twin keeps the plain folder's layout.
  for (const auto& [rel, bytes] : Snapshot(plain)) {
    // Only files named by file ID are checked, because the manifest files of the two folders
    // differ in content and name.
    if (IsFileId(fs::path(rel).filename().string())) {
      EXPECT_EQ(before.count(rel), 1u) << rel;
    }
  }

  const ToolRun run = RunTool({enc, out}, std::string(kPassword) + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Snapshot(enc), before) << "the backup folder must not change";

  // The expected output is flat: each file sits under its bare ID, whatever the backup's layout,
  // next to the decrypted manifest copy. An mbdb backup adds no manifest copy.
  std::map<std::string, std::string> expected = files;
  if (!GetParam().mbdb) {
    // Only ID, domain and path are compared, because the file column of the encrypted backup holds
    // different records.
    EXPECT_EQ(ManifestRows(out + "/Manifest.db-decypted"), ManifestRows(plain + "/Manifest.db"));
    expected["Manifest.db-decypted"] = ReadFileOrEmpty(out + "/Manifest.db-decypted");
    EXPECT_EQ(ModeOf(out + "/Manifest.db-decypted"), 0600u);
    // The encrypted records keep the plain records' metadata.
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_open((out + "/Manifest.db-decypted").c_str(), &db), SQLITE_OK);
    // Takes the first row with flags 1 and reads its metadata back out of the stored record.
    sqlite3_prepare_v2(db, "SELECT file FROM Files WHERE flags = 1 LIMIT 1", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    FileRecordFields fields;
    TakeRecordMetadata(std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                   sqlite3_column_bytes(stmt, 0)),
                       &fields);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // These are the modification time and mode that WritePlainDbBackup writes; EncryptBackup must
    // carry them over unchanged.
    EXPECT_EQ(fields.modified, 1600000000u);
    EXPECT_EQ(fields.mode, 0100600u);
  }
  EXPECT_EQ(Snapshot(out), expected);
  for (const auto& [id, bytes] : files)
    EXPECT_EQ(ModeOf(out + "/" + id), 0600u) << id;
  EXPECT_EQ(ModeOf(out), 0700u);

  // Expects one Count line per file, numbered 1, 2, … in output order, with no line counted twice.
  const std::vector<long> counts = Counts(run);
  ASSERT_EQ(counts.size(), files.size()) << run.output;
  for (size_t i = 0; i < counts.size(); ++i)
    EXPECT_EQ(counts[i], static_cast<long>(i + 1));
  EXPECT_THAT(run.output, Not(HasSubstr("Error")));
}

// Each era in its usual layout, and the other layout of each manifest kind.
INSTANTIATE_TEST_SUITE_P(Eras, ToolRoundTrip,
                         ::testing::Values(EraCase{"ios10_2", BackupEra::kIos10_2, false, true},
                                           EraCase{"ios10_0", BackupEra::kIos10_0, false, true},
                                           EraCase{"mbdb", BackupEra::kMbdb, true, false},
                                           EraCase{"ios10_2_flat", BackupEra::kIos10_2, false,
                                                   false},
                                           EraCase{"mbdb_two_level", BackupEra::kMbdb, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The trailing slash checks that a folder path ending in a separator is accepted.
TEST(EncryptBackupInPlace, ReplacesThePlainFolderByItsEncryptedTwin) {
  TempFolder tmp;
  const std::string folder = tmp.Sub("backup");
  fs::create_directories(folder);
  const auto files = test::WritePlainDbBackup(folder, SampleFiles());
  std::string error;
  ASSERT_EQ(EncryptBackupInPlace(folder + "/", FastOptions(BackupEra::kAuto), &error), kOk)
      << error;
  // Exactly one entry remains in the temp folder, so the in-place encryption leaves no working or
  // spare folder beside the backup.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
  ManifestPlist plist;
  ASSERT_EQ(ParseManifestPlist(ReadFileOrEmpty(folder + "/Manifest.plist"), &plist, &error), kOk);
  EXPECT_TRUE(plist.isEncrypted);
  const ToolRun run = RunTool({folder, tmp.Sub("out")}, std::string(kPassword) + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const auto& [id, bytes] : files)
    EXPECT_EQ(ReadFileOrEmpty(tmp.Sub("out/" + id)), bytes);
  // A folder that is no backup stays as it was.
  fs::create_directories(tmp.Sub("empty"));
  // A folder without a backup must fail and stay in place.
  EXPECT_NE(EncryptBackupInPlace(tmp.Sub("empty"), FastOptions(BackupEra::kAuto), &error), kOk);
  EXPECT_TRUE(fs::is_directory(tmp.Sub("empty")));
  // The three entries are backup, out and empty, so the failed call created nothing beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 3);
}

class ToolOnEncryptedBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(plain_);
    files_ = test::WritePlainDbBackup(plain_, SampleFiles());
    std::string error;
    ASSERT_EQ(EncryptBackup(plain_, enc_, FastOptions(BackupEra::kIos10_2), &error), kOk) << error;
  }
  // Files of this fixture's backup sit in the folder named by the first two characters of their
  // ID, as WritePlainDbBackup lays them out by default.
  std::string EncPath(const std::string& id) const {
    return enc_ + "/" + id.substr(0, 2) + "/" + id;
  }

  // Members are initialised in declaration order, so tmp_ must come before the paths built from
  // it; moving it below them would call Sub on an unbuilt folder.
  TempFolder tmp_;
  const std::string plain_ = tmp_.Sub("plain");
  const std::string enc_ = tmp_.Sub("enc");
  const std::string out_ = tmp_.Sub("out");
  std::map<std::string, std::string> files_;
};

TEST_F(ToolOnEncryptedBackup, WrongPasswordIsReportedAndNothingIsDecrypted) {
  // The three inputs are the password missing its last letter, an empty line, and no input at all.
  for (const std::string input : {"correct horse battery stapl\n", "\n", ""}) {
    const ToolRun run = RunTool({enc_, out_}, input);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.lines, Contains("Wrong password")) << run.output;
    EXPECT_TRUE(Snapshot(out_).empty());
  }
  // A Windows line end after the password is not part of it.
  EXPECT_EQ(RunTool({enc_, out_}, std::string(kPassword) + "\r\n").exitCode, 0);
}

// Files are taken in map order. The fifth must have content, because the size check needs bytes to
// decrypt and because damage to an empty file may go unreported.
TEST_F(ToolOnEncryptedBackup, DamagedFilesAreSkippedAndTheRestDecrypts) {
  auto it = files_.begin();
  const std::string notPlist = (it++)->first;
  const std::string cutShort = (it++)->first;
  const std::string cutOdd = (it++)->first;
  const std::string missing = (it++)->first;
  while (it->second.empty())
    ++it;
  const std::string sizeTooLarge = (it++)->first;
  EditEncryptedManifest(enc_, [&](sqlite3* db) {
    // The record of `sizeTooLarge` claims 100 bytes more than its file holds.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT file FROM Files WHERE fileID = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, sizeTooLarge.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    FileRecord record;
    std::string error;
    ASSERT_EQ(ParseFileRecord(std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                          sqlite3_column_bytes(stmt, 0)),
                              &record, &error),
              kOk);
    sqlite3_finalize(stmt);
    FileRecordFields fields;
    // The record is rebuilt from only size, class and key, and the size is 100 bytes more than the
    // file holds. The stored key is the class as 4 little-endian bytes, followed by the wrapped
    // key.
    fields.size = record.size + 100;
    fields.protectionClass = record.keyClass;
    // Assigning an empty string first engages the optional, so the dereference on the next line
    // has a string to append to.
    fields.encryptionKey = std::string();
    AppendLe32(&*fields.encryptionKey, record.keyClass);
    *fields.encryptionKey += record.wrappedKey;
    const std::string blob = BuildFileRecord(fields);
    sqlite3_prepare_v2(db, "UPDATE Files SET file = ?1 WHERE fileID = ?2", -1, &stmt, nullptr);
    sqlite3_bind_blob(stmt, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, sizeTooLarge.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    // Four bytes that are no plist stand in for the record of `notPlist`.
    sqlite3_exec(db,
                 ("UPDATE Files SET file = X'00010203' WHERE fileID = '" + notPlist + "'").c_str(),
                 nullptr, nullptr, nullptr);
    // A row whose file ID would lead out of the output folder.
    sqlite3_exec(db,
                 "INSERT INTO Files SELECT '../../escaped', domain, 'x', 1, file FROM Files "
                 "WHERE flags = 1 LIMIT 1",
                 nullptr, nullptr, nullptr);
  });
  // A file whose last block is gone, and one cut in the middle of a block.
  const std::string shortBytes = ReadFileOrEmpty(EncPath(cutShort));
  // Dropping 16 bytes removes exactly one AES block. Dropping 5 leaves a length that is not a
  // whole number of blocks.
  test::WriteFileBytes(EncPath(cutShort), shortBytes.substr(0, shortBytes.size() - 16));
  const std::string oddBytes = ReadFileOrEmpty(EncPath(cutOdd));
  test::WriteFileBytes(EncPath(cutOdd), oddBytes.substr(0, oddBytes.size() - 5));
  fs::remove(EncPath(missing));
  // An output folder made earlier with wider rights becomes private.
  fs::create_directories(out_);
  // The folder exists beforehand with mode 0755, and the tool must narrow it to 0700.
  fs::permissions(out_, fs::perms(0755));

  const ToolRun run = RunTool({enc_, out_}, std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ModeOf(out_), 0700u);
  // The message reports the bytes actually decrypted, i.e. the plain size, not the recorded size.
  EXPECT_THAT(run.output, HasSubstr(sizeTooLarge + ": decrypted " +
                                    std::to_string(files_[sizeTooLarge].size()) +
                                    " bytes, shorter than its recorded size"));
  for (const std::string& id : {notPlist, cutShort, cutOdd, missing, sizeTooLarge}) {
    bool reported = false;
    for (const std::string& line : run.lines) {
      reported |= line.find("Error: " + id) != std::string::npos;
    }
    // Every damaged file with content must be named in an "Error:" line and must leave no output
    // file behind.
    EXPECT_TRUE(reported || files_[id].empty()) << id << "\n" << run.output;
    if (!files_[id].empty()) {
      EXPECT_FALSE(fs::exists(out_ + "/" + id)) << id;
    }
  }
  // The escaping ID must show up quoted in the output, and no file named after it may appear in
  // the temp folder.
  EXPECT_THAT(run.output, HasSubstr("\"../../escaped\""));
  EXPECT_FALSE(fs::exists(tmp_.Sub("escaped")));
  size_t decrypted = 0;
  for (const auto& [id, bytes] : files_) {
    if (fs::exists(out_ + "/" + id)) {
      EXPECT_EQ(ReadFileOrEmpty(out_ + "/" + id), bytes) << id;
      ++decrypted;
    }
  }
  // At most the five damaged files are missing, and every file that was written matches its plain
  // bytes.
  EXPECT_GE(decrypted, files_.size() - 5);
  const std::vector<long> counts = Counts(run);
  ASSERT_FALSE(counts.empty());
  // The inserted row adds one to the count: with seven sample files the last count is 8.
  EXPECT_EQ(counts.back(), static_cast<long>(files_.size() + 1));
  // No part file is left behind.
  for (const auto& [rel, bytes] : Snapshot(out_))
    EXPECT_EQ(rel.find(".part"), std::string::npos);
}

// A link, a FIFO or a socket in place of a backup file is not read, whatever it leads to: the
// tool names it and decrypts the rest. A link in place of Manifest.plist ends the run.
TEST_F(ToolOnEncryptedBackup, OtherFileTypesAreNamedAndNotRead) {
  // Empty files are skipped, so that each link or FIFO replaces a file with content.
  auto it = files_.begin();
  while (it->second.empty())
    ++it;
  const std::string linkedOut = (it++)->first;
  const std::string linkedIn = (it++)->first;
  const std::string fifo = (it++)->first;
  const std::string intact = (it++)->first;
  const std::string outside = tmp_.Sub("outside-file");
  // The link target holds the very bytes the backup held, so only the link check, not a decryption
  // failure, can refuse it.
  fs::copy_file(EncPath(linkedOut), outside);  // the very bytes the backup held
  fs::remove(EncPath(linkedOut));
  fs::create_symlink(outside, EncPath(linkedOut));
  fs::remove(EncPath(linkedIn));
  fs::create_symlink(EncPath(intact), EncPath(linkedIn));
  fs::remove(EncPath(fifo));
  // Opening a FIFO for reading waits for a writer, so a tool that tried to read it would hang the
  // test.
  ASSERT_EQ(::mkfifo(EncPath(fifo).c_str(), 0600), 0);

  const ToolRun run = RunTool({enc_, out_}, std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The skip lines name files by their two-level path inside the backup.
  const auto rel = [](const std::string& id) { return id.substr(0, 2) + "/" + id; };
  EXPECT_THAT(run.lines, Contains("Skipped: " + rel(linkedOut) + ": a link out of the backup"));
  EXPECT_THAT(run.lines,
              Contains("Skipped: " + rel(linkedIn) + ": a link to another file of the backup"));
  EXPECT_THAT(run.lines, Contains("Skipped: " + rel(fifo) + ": not a regular file"));
  for (const auto& [id, bytes] : files_) {
    const bool skipped = id == linkedOut || id == linkedIn || id == fifo;
    EXPECT_EQ(fs::exists(out_ + "/" + id), !skipped) << id;
    if (!skipped) {
      EXPECT_EQ(ReadFileOrEmpty(out_ + "/" + id), bytes) << id;
    }
  }

  const std::string plist = tmp_.Sub("outside-plist");
  // Manifest.plist becomes a link to a moved copy outside the backup; the run must then refuse and
  // exit non-zero.
  fs::rename(enc_ + "/Manifest.plist", plist);
  fs::create_symlink(plist, enc_ + "/Manifest.plist");
  const ToolRun refused = RunTool({enc_, out_}, std::string(kPassword) + "\n");
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_THAT(refused.lines, Contains("Skipped: Manifest.plist: a link out of the backup"));
  EXPECT_THAT(refused.output, HasSubstr("cannot read Manifest.plist"));
}

TEST_F(ToolOnEncryptedBackup, EncryptedManifestWithPlainFilesFailsCleanly) {
  // Manifest.plist (and Manifest.db) say encrypted, the files are plain.
  for (const auto& [id, bytes] : files_)
    test::WriteFileBytes(EncPath(id), bytes);
  const ToolRun run = RunTool({enc_, out_}, std::string(kPassword) + "\n");
  EXPECT_NE(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("skipped"));
  for (const auto& [id, bytes] : files_) {
    if (!bytes.empty()) {
      EXPECT_FALSE(fs::exists(out_ + "/" + id));
    }
  }
}

TEST_F(ToolOnEncryptedBackup, EncryptedPlistOverAPlainBackupFailsCleanly) {
  // Only Manifest.plist claims encryption: the manifest is copied, every file is refused.
  fs::copy_file(enc_ + "/Manifest.plist", plain_ + "/Manifest.plist",
                fs::copy_options::overwrite_existing);
  const ToolRun run = RunTool({plain_, out_}, std::string(kPassword) + "\n");
  EXPECT_NE(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Manifest.db is not encrypted"));
  EXPECT_THAT(run.output, HasSubstr("no encryption key"));
  EXPECT_EQ(ManifestRows(out_ + "/Manifest.db-decypted"), ManifestRows(plain_ + "/Manifest.db"));
}

TEST_F(ToolOnEncryptedBackup, DamagedManifestPlistGivesAnErrorAndNonZeroExit) {
  ManifestPlist plist;
  std::string error;
  const std::string good = ReadFileOrEmpty(enc_ + "/Manifest.plist");
  ASSERT_EQ(ParseManifestPlist(good, &plist, &error), kOk);
  // Rebuilds the good plist with only BackupKeyBag replaced, written back in binary form.
  auto withKeybag = [&](const std::string& keybag) {
    PlistPtr root = ParseAnyPlist(good);
    plist_dict_set_item(root.get(), "BackupKeyBag", plist_new_data(keybag.data(), keybag.size()));
    return ToBinaryPlist(root.get());
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"truncated keybag", withKeybag(plist.keybag.substr(0, plist.keybag.size() - 7)), "keybag"},
      {"keybag cut in a header", withKeybag(plist.keybag.substr(0, 30)), "keybag"},
      {"not a plist", "garbage", "Manifest.plist"},
      {"cut plist", good.substr(0, good.size() / 2), "Manifest.plist"},
  };
  for (const auto& c : cases) {
    test::WriteFileBytes(enc_ + "/Manifest.plist", c.bytes);
    const ToolRun run = RunTool({enc_, out_}, std::string(kPassword) + "\n");
    // Each damaged plist, and at the end a missing one, must end with exit code 1 exactly.
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr("Error:")) << c.what;
    EXPECT_THAT(run.output, HasSubstr(c.message)) << c.what;
  }
  fs::remove(enc_ + "/Manifest.plist");
  EXPECT_EQ(RunTool({enc_, out_}, std::string(kPassword) + "\n").exitCode, 1);
}

TEST_F(ToolOnEncryptedBackup, RefusesPasswordArgumentsAndOutputInsideTheBackup) {
  const auto before = Snapshot(enc_);
  // The password belongs on standard input; a third argument is a usage error.
  ToolRun run = RunTool({enc_, out_, kPassword}, "");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.output, HasSubstr("standard input"));
  // A link into a sub-folder of the backup, then "..": the kernel lands in the backup folder.
  std::string anySub;
  for (const auto& e : fs::directory_iterator(enc_)) {
    if (e.is_directory()) anySub = e.path().string();
  }
  ASSERT_FALSE(anySub.empty());
  // The kernel resolves "link/.." to the parent of the sub-folder, which is the backup folder
  // itself. A check that only tidies the text would wrongly place these paths beside the backup.
  fs::create_directory_symlink(anySub, tmp_.Sub("link"));
  // The paths cover the folder itself, a child, a path with "." and "..", a trailing slash, and
  // links through folders that exist or not.
  for (const std::string& inside : {enc_, enc_ + "/out", enc_ + "/./x/../out", tmp_.Sub("enc/"),
                                    tmp_.Sub("link/../out"), tmp_.Sub("link/new/../../out")}) {
    run = RunTool({enc_, inside}, std::string(kPassword) + "\n");
    EXPECT_NE(run.exitCode, 0) << inside;
    EXPECT_THAT(run.output, HasSubstr("inside the backup folder")) << inside;
  }
  // The refused runs must not have created anything in the backup, out included.
  EXPECT_EQ(Snapshot(enc_), before);
  EXPECT_FALSE(fs::exists(enc_ + "/out"));
}

TEST(DecryptManifestDb, AcceptsPaddedAndWholePageCopiesButOnlySqlite) {
  TempFolder tmp;
  const std::string db = tmp.Sub("plain.db");
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_exec(handle, "CREATE TABLE Files (fileID TEXT); INSERT INTO Files VALUES ('a');", nullptr,
               nullptr, nullptr);
  sqlite3_close(handle);
  const std::string plain = ReadFileOrEmpty(db);
  // A 32-byte key, so the cipher is AES-256.
  const std::string key = test::PatternBytes(32, 8);
  std::string padded, whole;
  ASSERT_TRUE(AesCbcEncrypt(key, plain, &padded));
  // An SQLite file is whole pages, and its length is a whole number of 16-byte blocks, so unpadded
  // encryption keeps the size. The assertion below confirms this.
  AesCbcStream stream;  // the same cipher without padding: the pages alone
  ASSERT_TRUE(stream.Init(key, AesCbcStream::Direction::kEncrypt, false));
  ASSERT_TRUE(stream.Update(plain, &whole) && stream.Final(&whole));
  ASSERT_EQ(whole.size(), plain.size());
  for (const std::string& cipher : {padded, whole}) {
    test::WriteFileBytes(tmp.Sub("enc.db"), cipher);
    std::string error;
    ASSERT_EQ(DecryptManifestDb(tmp.Sub("enc.db"), key, tmp.Sub("out.db"), &error), kOk) << error;
    EXPECT_EQ(ReadFileOrEmpty(tmp.Sub("out.db")), plain);
    EXPECT_EQ(ModeOf(tmp.Sub("out.db")), 0600u);
    fs::remove(tmp.Sub("out.db"));
  }
  // Plain bytes that happen to be whole blocks do not pass as a decrypted manifest.
  test::WriteFileBytes(tmp.Sub("enc.db"), plain);
  std::string error;
  EXPECT_EQ(DecryptManifestDb(tmp.Sub("enc.db"), key, tmp.Sub("out.db"), &error), kInvalidInput);
  EXPECT_FALSE(fs::exists(tmp.Sub("out.db")));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qm
