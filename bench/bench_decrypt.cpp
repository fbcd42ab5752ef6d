// Decryption speed.
// - PasscodeKey/*: the real-strength key derivation of an iOS 10.2+ keybag (PBKDF2-HMAC-SHA256
//   with 10,000,000 rounds, then PBKDF2-HMAC-SHA1 with 10,000 rounds), ours against two direct
//   OpenSSL PKCS5_PBKDF2_HMAC calls in the same run.
// - DecryptBackup/<workers>: a whole encrypted backup (about 256 MiB in 512 files of mixed sizes,
//   encrypted once by the encrypt-backup program from the runtime folder) decrypted into a fresh
//   output folder; bytes per second are plain bytes written.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>

#include "tools/decrypt/backup_decryptor.h"
#include "tools/decrypt/key_derivation.h"
#include "tools/decrypt/keybag.h"
#include "tools/decrypt/mbdb_records.h"

namespace {

namespace fs = std::filesystem;

// Round counts of the two derivation stages. The OpenSSL benchmark passes these same constants
// directly, so both PasscodeKey benchmarks do equal work.
constexpr uint32_t kRealDpic = 10'000'000;
constexpr uint32_t kRealIter = 10'000;

// Sets only the double-protection and salt fields. The two 20-byte salts are fixed fillers, so
// every run derives from identical input. The derived key is never checked against anything.
qm::Keybag RealStrengthKeybag() {
  qm::Keybag bag;
  bag.hasDoubleProtection = true;
  bag.dpSalt = std::string(20, '\x11');
  bag.dpIterations = kRealDpic;
  bag.salt = std::string(20, '\x22');
  bag.iterations = kRealIter;
  return bag;
}

// Each of the two iterations runs both stages at full strength. DoNotOptimize keeps the result
// alive so the derivation call cannot be dropped.
void PasscodeKeyOurs(benchmark::State& state) {
  const qm::Keybag bag = RealStrengthKeybag();
  std::string key;
  for (auto _ : state) {
    qm::DerivePasscodeKey("correct horse battery staple", bag, &key);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(PasscodeKeyOurs)->Name("PasscodeKey/ours")->Iterations(2)->Unit(benchmark::kSecond);

void PasscodeKeyOpenSsl(benchmark::State& state) {
  const qm::Keybag bag = RealStrengthKeybag();
  const std::string pw = "correct horse battery staple";
  unsigned char inner[32], key[32];
  for (auto _ : state) {
    // Stage one hashes the passcode with dpSalt under SHA-256 into the 32-byte `inner`. Stage two
    // uses `inner` as its password with `salt` under SHA-1. The length 20 matches the salts built
    // by RealStrengthKeybag.
    PKCS5_PBKDF2_HMAC(pw.data(), static_cast<int>(pw.size()),
                      reinterpret_cast<const unsigned char*>(bag.dpSalt.data()), 20, kRealDpic,
                      EVP_sha256(), 32, inner);
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(inner), 32,
                      reinterpret_cast<const unsigned char*>(bag.salt.data()), 20, kRealIter,
                      EVP_sha1(), 32, key);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(PasscodeKeyOpenSsl)
    ->Name("PasscodeKey/openssl_direct")
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

// The encrypted backup the decryption runs read, made once per process.
struct EncryptedSet {
  // Scratch folder under the temporary directory that holds plain, enc and out.
  std::string root;
  std::string encrypted;
  // Sum of the plain file sizes; DecryptBackup reports it as bytes processed per iteration.
  uint64_t plainBytes = 0;
  // Number of files written; a decryption run counts as failed unless it reports exactly this
  // many.
  size_t files = 0;
  // False when encrypt-backup exits nonzero; the decryption benchmark then skips.
  bool ok = false;
};

// The lambda runs once, on the first call, and builds a plain backup. It encrypts that backup with
// the runtime program, then deletes the plain copy.
const EncryptedSet& Set() {
  static EncryptedSet set = [] {
    EncryptedSet s;
    s.root = (fs::temp_directory_path() / "qm-bench-decrypt").string();
    // Leftovers from an earlier process are removed, so the encrypted set is rebuilt on every run.
    fs::remove_all(s.root);
    const std::string plain = s.root + "/plain";
    s.encrypted = s.root + "/enc";
    fs::create_directories(plain);
    std::ofstream(plain + "/Manifest.plist") << "<plist version=\"1.0\"><dict/></plist>";
    sqlite3* db = nullptr;
    sqlite3_open((plain + "/Manifest.db").c_str(), &db);
    // The trailing BEGIN opens one transaction for every INSERT below, which is committed after
    // the loop rather than once per row.
    sqlite3_exec(db,
                 "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT,"
                 " flags INTEGER, file BLOB); BEGIN;",
                 nullptr, nullptr, nullptr);
    // A fixed seed makes the file contents the same in every process.
    std::mt19937_64 rng(42);
    std::string buf;
    // Sizes like a phone's: many small files, some photos, a few videos.
    while (s.plainBytes < (uint64_t{256} << 20)) {
      const size_t i = s.files++;
      // Worked cases: i=0 gives 8 MiB, i=4 gives 1 MiB + 4, and i=1 gives 20037 bytes. The loop
      // stops once the total reaches 256 MiB, so the last file may overshoot.
      const size_t size = i % 64 == 0 ? (8u << 20) : i % 4 == 0 ? (1u << 20) + i : 20000 + i * 37;
      buf.resize(size);
      // Fills whole 8-byte words only. The last size % 8 bytes keep whatever `buf` already held,
      // for example 5 bytes of a 20037-byte file.
      for (size_t k = 0; k + 8 <= size; k += 8) {
        const uint64_t v = rng();
        std::memcpy(&buf[k], &v, 8);
      }
      const std::string path = "Media/file" + std::to_string(i);
      // Each file is stored in a subfolder named by the first two characters of its ID, the same
      // ID its Files row records.
      const std::string id = qm::MbdbFileId("CameraRollDomain", path);
      fs::create_directories(plain + "/" + id.substr(0, 2));
      std::ofstream(plain + "/" + id.substr(0, 2) + "/" + id, std::ios::binary)
          .write(buf.data(), static_cast<std::streamsize>(size));
      const std::string sql =
          "INSERT INTO Files VALUES ('" + id + "','CameraRollDomain','" + path + "',1,NULL)";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
      s.plainBytes += size;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The round counts are set to 1 for the backup the timed decryption reads. Full-strength
    // derivation is measured separately by PasscodeKey.
    const std::string cmd = std::string("'") + QM_RUNTIME_DIR + "/encrypt-backup' '" + plain +
                            "' '" + s.encrypted + "' --password pw --dpic 1 --iter 1";
    s.ok = std::system(cmd.c_str()) == 0;
    // Only the encrypted copy stays on disk.
    fs::remove_all(plain);
    return s;
  }();
  return set;
}

// overflow returns its argument rather than EOF, so every write succeeds and the text is
// discarded. It serves as the decryptor's log stream.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

void DecryptBackup(benchmark::State& state) {
  const EncryptedSet& set = Set();
  if (!set.ok) {
    state.SkipWithError("encrypt-backup failed (build it: --target encrypt-backup)");
    return;
  }
  NullBuffer nullBuffer;
  std::ostream nullLog(&nullBuffer);
  qm::DecryptOptions options;
  options.workers = static_cast<unsigned>(state.range(0));
  const std::string out = set.root + "/out";
  for (auto _ : state) {
    // Clearing the previous output is left out of the timing, so each timed run writes into an
    // empty folder.
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    qm::DecryptSummary summary;
    // A zero return with fewer or more files than were written is also treated as a failure.
    if (qm::DecryptBackupFolder(set.encrypted, out, "pw", nullLog, &summary, options) != 0 ||
        summary.filesDecrypted != set.files) {
      state.SkipWithError("decryption failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.plainBytes));
  state.counters["files"] = static_cast<double>(set.files);
  fs::remove_all(out);
}
// Wall-clock time is used because with two workers the work runs on other threads, which the main
// thread's CPU time would not include.
BENCHMARK(DecryptBackup)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
