/*
 * Decrypts every file of an encrypted backup folder into a flat output folder, one Decryptor per
 * call. Run checks both folders, then Unlock reads Manifest.plist, derives the passcode key and
 * unwraps the keybag's class keys, which every later step reads through ClassKeyFor. The file list
 * comes from Manifest.db (decrypted first, then queried with SQLite) or from Manifest.mbdb, each
 * usable row becoming a FileJob with its protection class and wrapped file key. RunJobs then
 * decrypts the jobs on several threads, while LineLog serializes their lines and counts and the
 * totals go into the shared DecryptSummary.
 */
#include "tools/decrypt/backup_decryptor.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <unistd.h>
#include <atomic>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/inside_file.h"
#include "platform/status.h"
#include "tools/decrypt/aes_key_wrap.h"
#include "tools/decrypt/file_decrypt.h"
#include "tools/decrypt/file_record.h"
#include "tools/decrypt/key_derivation.h"
#include "tools/decrypt/keybag.h"
#include "tools/decrypt/manifest_plist.h"
#include "tools/decrypt/mbdb_records.h"
#include "tools/decrypt/output_folder.h"

namespace qm {
namespace {

// Read limits handed to ReadWholeFile: 64 MiB (64 << 20) for Manifest.plist and 2 GiB (1 << 31)
// for Manifest.mbdb.
constexpr uint64_t kMaxManifestPlistBytes = uint64_t{64} << 20;
constexpr uint64_t kMaxMbdbBytes = uint64_t{1} << 31;
// Name of the decrypted manifest in the output folder; ReadFileRows queries this copy, never the
// backup's own Manifest.db.
constexpr char kDecryptedManifestName[] = "Manifest.db-decypted";

// Serializes lines from the workers; every line is flushed so a reader sees it at once.
class LineLog {
 public:
  explicit LineLog(std::ostream& out) : out_(out) {}
  void Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mu_);
    out_ << text << '\n';
    out_.flush();
  }
  // Counts one finished file and prints the new count under the same lock, so counts rise.
  void FileDone() {
    std::lock_guard<std::mutex> lock(mu_);
    out_ << "Count: " << ++done_ << '\n';
    out_.flush();
  }

 private:
  std::mutex mu_;
  std::ostream& out_;
  // Files finished so far, including rows dropped while listing, since Skip calls FileDone as
  // well.
  size_t done_ = 0;
};

// One file to decrypt.
struct FileJob {
  std::string fileId;
  std::string relative;  // the backup file, inside the backup folder
  // Protection class taken from the first 4 little-endian bytes of the record's key, not from its
  // ProtectionClass member; it picks the class key that unwraps wrappedKey.
  uint32_t keyClass = 0;
  std::string wrappedKey;
  // Plain length from the manifest; DecryptFileTo cuts the output to it when it is known.
  PlainLength length;
};

// Keeps the keybag unwrapped by Unlock; the listing steps and the worker threads only read it
// afterwards.
class Decryptor {
 public:
  Decryptor(const std::string& backupFolder, const std::string& outFolder, std::ostream& log,
            DecryptSummary* summary)
      : backup_(backupFolder), out_(outFolder), log_(log), summary_(summary) {}

  // Steps run in order and each failure returns at once: the output folder is prepared before
  // Unlock, and listing needs the class keys that Unlock set.
  int Run(std::string_view password, const DecryptOptions& options) {
    if (!DirectoryExists(backup_)) return Fatal("backup folder not found: " + backup_);
    // An output folder at or under the backup folder is refused, so nothing is ever written into
    // the backup.
    if (IsSameOrInside(out_, backup_)) {
      return Fatal("the output folder lies inside the backup folder; nothing is written there");
    }
    if (int rc = PreparePrivateFolder(out_)) {
      log_.Line("Error: cannot create the output folder " + out_ + ": " + std::strerror(rc));
      return rc;
    }
    if (int rc = Unlock(password)) return rc;
    std::vector<FileJob> jobs;
    // Manifest.db wins when both manifests are present.
    if (Present("Manifest.db")) {
      if (int rc = ListFromManifestDb(&jobs)) return rc;
    } else if (Present("Manifest.mbdb")) {
      if (int rc = ListFromMbdb(&jobs)) return rc;
    } else {
      return Fatal("the backup holds neither Manifest.db nor Manifest.mbdb");
    }
    // failedEarly_ adds the rows Skip dropped while listing, so they count as listed although they
    // never became jobs.
    summary_->filesListed = jobs.size() + failedEarly_;
    RunJobs(jobs, options.workers);
    log_.Line("Done: " + std::to_string(summary_->filesDecrypted) + " decrypted, " +
              std::to_string(summary_->filesSkipped) + " skipped of " +
              std::to_string(summary_->filesListed) + " files");
    // Only "all skipped, none decrypted" fails; an empty list returns kOk because both counts stay
    // 0, and a mix of skipped and decrypted files also returns kOk.
    if (summary_->filesSkipped > 0 && summary_->filesDecrypted == 0) return kInvalidInput;
    return kOk;
  }

 private:
  int Fatal(const std::string& text) {
    log_.Line("Error: " + text);
    return kInvalidInput;
  }

  // Whether anything lies at `relative` in the backup folder (a link included: it is refused
  // when it is read).
  bool Present(const std::string& relative) const {
    return ProbeInsideFolder(backup_, relative) != InsideRefusal::kMissing;
  }

  // Opens a file of the backup folder: only a regular file inside it, never through a link. A
  // file refused for what it is gets a line "Skipped: <file>: <reason>".
  InsideFile OpenBackupFile(const std::string& relative) {
    // Only refusals that IsHostileEntry picks get the Skipped line here; every other outcome is
    // left to the caller to report.
    InsideFile file = OpenInsideFolder(backup_, relative);
    if (IsHostileEntry(file.refusal()))
      log_.Line("Skipped: " + relative + ": " + std::string(InsideRefusalText(file.refusal())));
    return file;
  }

  // Used for rows dropped while listing: the row counts as skipped and finished, so filesSkipped
  // and the Count lines include it, and failedEarly_ lets Run add it to filesListed.
  void Skip(const std::string& fileId, const std::string& reason) {
    log_.Line("Error: " + fileId + ": " + reason + "; skipped");
    ++failedEarly_;
    ++summary_->filesSkipped;
    log_.FileDone();
  }

  // Reads Manifest.plist, derives the passcode key once and unwraps the class keys.
  int Unlock(std::string_view password) {
    std::string bytes;
    const InsideFile plist = OpenBackupFile("Manifest.plist");
    if (!plist.ok() || ReadWholeFile(plist.path(), bytes, kMaxManifestPlistBytes) != 0) {
      return Fatal("cannot read Manifest.plist");
    }
    std::string error;
    if (ParseManifestPlist(bytes, &manifestPlist_, &error) != kOk) return Fatal(error);
    // A backup marked unencrypted is refused before its keybag is parsed.
    if (!manifestPlist_.isEncrypted)
      return Fatal("Manifest.plist says the backup is not encrypted");
    if (ParseKeybag(manifestPlist_.keybag, &keybag_, &error) != kOk) return Fatal(error);
    std::string passcodeKey;
    if (!DerivePasscodeKey(password, keybag_, &passcodeKey)) return Fatal("key derivation failed");
    const int rc = UnlockKeybag(&keybag_, passcodeKey);
    // A wrong password gets its own line and return code instead of Fatal's "Error:" line and
    // kInvalidInput.
    if (rc == kWrongPassword) {
      log_.Line("Wrong password");
      return kWrongPassword;
    }
    if (rc != kOk) return Fatal("no class key of the keybag is wrapped with the password");
    return kOk;
  }

  // The unwrapped key of a protection class, or empty.
  std::string ClassKeyFor(uint32_t protectionClass) const {
    auto it = keybag_.classes.find(protectionClass);
    return it == keybag_.classes.end() ? std::string() : it->second.key;
  }

  int ListFromManifestDb(std::vector<FileJob>* jobs) {
    const InsideFile manifest = OpenBackupFile("Manifest.db");
    if (!manifest.ok()) return Fatal("cannot read Manifest.db");
    const std::string source = manifest.path();
    const std::string target = JoinPath(out_, kDecryptedManifestName);
    std::string head;
    // head takes the chunk the callback receives, and the callback returns 1; head is then
    // compared with the 16-byte SQLite header to tell a plain manifest from an encrypted one.
    ReadFileChunks(source, 16, [&](std::string_view chunk) {
      head = std::string(chunk);
      return 1;
    });
    std::string error;
    // Built with an explicit length of 16 so the trailing NUL byte is part of the comparison.
    if (head == std::string_view("SQLite format 3\0", 16)) {
      // Plain although Manifest.plist says encrypted: the manifest itself is usable as it is.
      log_.Line("Error: Manifest.db is not encrypted although Manifest.plist says so; copied");
      std::string bytes;
      if (ReadWholeFile(source, bytes) != 0) return Fatal("cannot read Manifest.db");
      if (WritePrivateFile(target, bytes, &error) != kOk) return Fatal(error);
    } else {
      if (!manifestPlist_.hasManifestKey) return Fatal("Manifest.plist has no ManifestKey");
      // The manifest key is unwrapped with the class key named by ManifestKey's class, and only a
      // 32-byte result is used.
      const std::string classKey = ClassKeyFor(manifestPlist_.manifestKeyClass);
      std::string manifestKey;
      if (classKey.empty() ||
          !AesKeyUnwrap(classKey, manifestPlist_.manifestWrappedKey, &manifestKey) ||
          manifestKey.size() != 32) {
        return Fatal("the ManifestKey does not unwrap with its class key");
      }
      if (DecryptManifestDb(source, manifestKey, target, &error) != kOk) {
        return Fatal("Manifest.db: " + error);
      }
    }
    // Set once the decrypted or copied manifest is written, before its rows are read, so a later
    // listing failure still reports it.
    summary_->manifestWritten = true;
    return ReadFileRows(target, jobs);
  }

  int ReadFileRows(const std::string& dbPath, std::vector<FileJob>* jobs) {
    sqlite3* db = nullptr;
    // A failed open can still hand back a handle, which sqlite3_close frees; closing a null handle
    // does nothing.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return Fatal("cannot open the decrypted Manifest.db");
    }
    sqlite3_stmt* stmt = nullptr;
    // flags 1 marks a file; folders (2) and links (4) carry no data.
    if (sqlite3_prepare_v2(db, "SELECT fileID, file FROM Files WHERE flags = 1", -1, &stmt,
                           nullptr) != SQLITE_OK) {
      // Copied before sqlite3_close because the message text belongs to the connection.
      const std::string message = sqlite3_errmsg(db);
      sqlite3_close(db);
      return Fatal("decrypted Manifest.db: " + message);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const auto* idText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      // A NULL fileID becomes an empty ID, which AddDbJob then rejects as not 40 hex digits.
      const std::string fileId = idText ? std::string(idText, sqlite3_column_bytes(stmt, 0)) : "";
      const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
      // A NULL blob becomes an empty view, which ParseFileRecord reports as an empty record.
      const std::string_view record(blob ? blob : "", blob ? sqlite3_column_bytes(stmt, 1) : 0);
      AddDbJob(fileId, record, jobs);
    }
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // A step error is only logged and kOk is returned, so the rows read before it are still
    // decrypted.
    if (rc != SQLITE_DONE) log_.Line("Error: decrypted Manifest.db: " + message);
    return kOk;
  }

  void AddDbJob(const std::string& fileId, std::string_view blob, std::vector<FileJob>* jobs) {
    // Printable is used because an ID that failed the check may hold any bytes.
    if (!IsFileId(fileId)) return Skip(Printable(fileId), "file ID is not 40 hex digits");
    FileRecord record;
    std::string error;
    if (ParseFileRecord(blob, &record, &error) != kOk) return Skip(fileId, error);
    if (!record.hasKey) return Skip(fileId, "the file record carries no encryption key");
    FileJob job;
    job.fileId = fileId;
    // The nested layout is tried first and the flat name is the fallback: an ID "0a1b…" becomes
    // "0a/0a1b…".
    job.relative = fileId.substr(0, 2) + "/" + fileId;
    if (!Present(job.relative)) job.relative = fileId;
    job.keyClass = record.keyClass;
    job.wrappedKey = std::move(record.wrappedKey);
    job.length = {record.hasSize, record.size};
    jobs->push_back(std::move(job));
  }

  int ListFromMbdb(std::vector<FileJob>* jobs) {
    std::string bytes;
    const InsideFile manifest = OpenBackupFile("Manifest.mbdb");
    if (!manifest.ok() || ReadWholeFile(manifest.path(), bytes, kMaxMbdbBytes) != 0) {
      return Fatal("cannot read Manifest.mbdb");
    }
    Mbdb mbdb;
    std::string error;
    if (ParseMbdb(bytes, &mbdb, &error) != kOk) {
      // A parse error with some records parsed keeps those records; with none it is fatal.
      if (mbdb.records.empty()) return Fatal(error);
      log_.Line("Error: " + error + "; the records before it are used");
    }
    for (const MbdbRecord& rec : mbdb.records) {
      // Folders, links and records without domain or path are dropped without being counted
      // anywhere.
      if (!rec.IsRegularFile() || !rec.domain || !rec.path) continue;
      const std::string fileId = MbdbFileId(*rec.domain, *rec.path);
      if (!rec.encryptionKey) {
        // A keyless file of size 0 is dropped silently; a keyless file with data counts as
        // skipped.
        if (rec.size != 0) Skip(fileId, "the record carries no encryption key");
        continue;
      }
      // 44 bytes: a 4-byte protection class followed by the 40-byte wrapped file key.
      if (rec.encryptionKey->size() != 4 + kWrappedFileKeySize) {
        Skip(fileId, "the record's encryption key has the wrong length");
        continue;
      }
      FileJob job;
      job.fileId = fileId;
      job.relative = fileId;
      // The opposite order from AddDbJob: the flat name first, then the nested one.
      if (!Present(job.relative)) job.relative = fileId.substr(0, 2) + "/" + fileId;
      const unsigned char* k = reinterpret_cast<const unsigned char*>(rec.encryptionKey->data());
      // Little-endian: key bytes 03 00 00 00 give class 3.
      job.keyClass =
          uint32_t{k[0]} | (uint32_t{k[1]} << 8) | (uint32_t{k[2]} << 16) | (uint32_t{k[3]} << 24);
      job.wrappedKey = rec.encryptionKey->substr(4);
      // An MBDB record always carries a size, so the length is always known here.
      job.length = {true, rec.size};
      jobs->push_back(std::move(job));
    }
    return kOk;
  }

  // Decrypts one file; returns an empty string or the reason it was skipped.
  std::string DecryptOne(const FileJob& job) {
    const std::string classKey = ClassKeyFor(job.keyClass);
    if (classKey.empty()) return "no key for protection class " + std::to_string(job.keyClass);
    std::string fileKey;
    if (!AesKeyUnwrap(classKey, job.wrappedKey, &fileKey) || fileKey.size() != 32) {
      return "the file key does not unwrap with its class key";
    }
    const std::string target = JoinPath(out_, job.fileId);
    const InsideFile source = OpenBackupFile(job.relative);
    // kMissing is checked before ok() so that a missing source can still be accepted for an empty
    // file.
    if (source.refusal() == InsideRefusal::kMissing) {
      // An empty device file may have no backup file at all.
      if (job.length.known && job.length.bytes == 0) {
        std::string error;
        return WritePrivateFile(target, {}, &error) == kOk ? std::string() : error;
      }
      return "missing from the backup folder";
    }
    // The refusal text becomes the skip reason; OpenBackupFile has already logged the refusals it
    // picks.
    if (!source.ok()) return std::string(InsideRefusalText(source.refusal()));
    std::string error;
    if (DecryptFileTo(source.path(), fileKey, job.length, target, &error) != kOk) return error;
    return {};
  }

  void RunJobs(const std::vector<FileJob>& jobs, unsigned workers) {
    std::atomic<size_t> next{0};
    std::atomic<size_t> decrypted{0};
    std::atomic<size_t> skipped{0};
    auto work = [&] {
      // fetch_add hands each index to exactly one worker; a worker stops once the index it draws
      // is past the end.
      for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
        const std::string reason = DecryptOne(jobs[i]);
        if (reason.empty()) {
          ++decrypted;
        } else {
          ++skipped;
          // The Error line is written before that file's Count line.
          log_.Line("Error: " + jobs[i].fileId + ": " + reason + "; skipped");
        }
        log_.FileDone();
      }
    };
    // A worker count of 0 is treated as 1.
    if (workers == 0) workers = 1;
    std::vector<std::thread> threads;
    // The calling thread is one worker, so at most workers - 1 threads start, and none beyond
    // jobs.size() - 1: 4 workers and 2 jobs start 1 thread, 0 jobs start none.
    for (unsigned t = 1; t < workers && t < jobs.size(); ++t)
      threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
      t.join();
    // The summary is written only after every join, so it needs no lock; += because Skip has
    // already added the early skips to filesSkipped.
    summary_->filesDecrypted += decrypted;
    summary_->filesSkipped += skipped;
  }

  // A file ID from the manifest shown in a message: printable ASCII only, at most 80 bytes.
  static std::string Printable(const std::string& text) {
    std::string out;
    // The ID is cut to 80 bytes before filtering; the added quotes keep its edges visible, an
    // empty ID showing as "".
    for (char c : text.substr(0, 80))
      out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    return "\"" + out + "\"";
  }

  const std::string backup_;
  const std::string out_;
  LineLog log_;
  DecryptSummary* summary_;
  ManifestPlist manifestPlist_;
  Keybag keybag_;
  // Rows Skip dropped before RunJobs; Run adds them to filesListed.
  size_t failedEarly_ = 0;
};

}  // namespace

int DecryptBackupFolder(const std::string& backupFolder, const std::string& outFolder,
                        std::string_view password, std::ostream& log, DecryptSummary* summary,
                        const DecryptOptions& options) {
  DecryptSummary local;
  // The summary argument may be null, and in every case it is reset so the counts start from zero.
  if (summary == nullptr) summary = &local;
  *summary = DecryptSummary{};
  Decryptor decryptor(backupFolder, outFolder, log, summary);
  return decryptor.Run(password, options);
}

}  // namespace qm
