#ifndef QM_TOOLS_MKBACKUP_GENERATOR_H_
#define QM_TOOLS_MKBACKUP_GENERATOR_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/mkbackup/answer_key.h"
#include "tools/mkbackup/backup_files.h"
#include "tools/mkbackup/era.h"
#include "tools/mkbackup/expected.h"
#include "tools/mkbackup/media_formats.h"
#include "tools/mkbackup/people.h"
#include "tools/mkbackup/profiles.h"
#include "tools/mkbackup/rng.h"

namespace qm::mkbackup {

enum class ManifestKind { kMbdb, kDb };
enum class CallStore { kCallRecord, kCall };

struct Options {
  std::filesystem::path out;
  std::filesystem::path answerKey;
  std::string profile = "tiny";
  uint64_t seed = 1;
  std::string era = "classic";      // or an era of era.h; ForEra sets its manifest and layout
  std::string addressBook = "fts";  // fts, or abperson (ios6: the iOS 4-5 book, no search table)
  ManifestKind manifest = ManifestKind::kMbdb;
  Layout layout = Layout::kFlat;
  int messageColumns = 51;  // 38 or 51
  CallStore calls = CallStore::kCallRecord;
  bool binaryPlist = false;
  bool deletions = true;
  // The address book in write-ahead-log mode: its main file holds the schema, its rows lie in
  // the log, which also holds an updated row's old version (ANSWER_KEY.md, "wal").
  bool wal = false;
  // Runs on the finished plain backup folder (after the manifest and plists are written), for
  // example to encrypt it in place. The answer key is written after it returns.
  std::function<void(const std::filesystem::path& backupFolder, nlohmann::json& key)> afterWrite;
};

// Options for `era` with the manifest and folder layout its phones use.
Options ForEra(const std::string& era);

// A media file the backup holds, with what the media walks must make of it.
struct MediaRecord {
  std::string domain;
  std::string relativePath;
  std::string fileId;
  uint64_t size = 0;
  MediaKind kind = MediaKind::kText;
  std::string category;  // camera_roll, photo_stream, message_attachment, app_photo,
                         // app_video, whatsapp_attachment, or none
  std::string name;      // the name the walk shows
  std::string type;      // detected extension, empty when the detector rejects the file
  std::string app;       // app key for app media
};

// A file a database row names; written once the databases are final (a deleted row's file is
// gone from the device, so it is not in the backup).
struct PendingMedia {
  std::string domain;
  std::string relativePath;
  MediaKind kind;
  uint32_t variant;
};

// Everything one run builds up.
struct Context {
  Options options;
  Profile profile;
  Rng rng;
  std::vector<Person> people;
  int64_t backupTime = 0;  // seconds since 1970 (UTC)
  std::filesystem::path staging;
  BackupFiles files;
  std::vector<KeyDatabase> databases;
  std::vector<PendingMedia> pendingMedia;
  std::vector<MediaRecord> media;
  nlohmann::json device;
  const Era* era = nullptr;  // null for the classic layouts
  ExpectedRecords expected;
  nlohmann::json wal;  // where the rows of the database left in write-ahead-log mode lie
};

constexpr int64_t kSeconds1970To2001 = 978307200;

// Writes the backup folder and the answer key. Throws on failure.
void Generate(const Options& options);

// Parts of a run, one file each.
void WriteSmsDatabase(Context& ctx);
void WriteEraSms(Context& ctx);
void WriteEraAddressBook(Context& ctx);
void WriteEraCalls(Context& ctx);
void WriteEraNotes(Context& ctx);
void WriteEraWhatsApp(Context& ctx);
void WriteEraCalendar(Context& ctx);
void WriteEraNoteStore(Context& ctx);
void WriteEraSafari(Context& ctx);
void WriteEraReminders(Context& ctx);
// The reminders of an era before the Reminders app's stores: CalendarItem rows (entity_type 3)
// of the calendar database `db`, from row `firstRow` on, in lists of their own. Returns each
// row's key with its record for the answer key.
std::vector<std::pair<int64_t, nlohmann::json>> WriteCalendarReminders(Context& ctx, Database& db,
                                                                       int64_t firstRow);
void WriteAddressBook(Context& ctx);
void WriteCallHistory(Context& ctx);
void WriteNotes(Context& ctx);
void WriteWhatsApp(Context& ctx);
void WriteMedia(Context& ctx);
void WriteManifestMbdb(Context& ctx);
void WriteManifestDb(Context& ctx);
void WritePlists(Context& ctx);
nlohmann::json BuildAnswerKey(const Context& ctx);
void ClassifyMedia(MediaRecord& m);
void AddOtherCandidates(Context& ctx);

// Forgets the pending media files at `gone` (indices into ctx.pendingMedia): their rows were
// deleted, so the files left the device with them.
void DropPendingMedia(Context& ctx, const std::set<size_t>& gone);

// With --wal: the change of a kept person's organization, made in its own commit after the
// deletions so that the old version lies only in an earlier frame of the log, and the key's
// "wal" section. `content` is the search table's name, empty for a book without one.
void UpdateInLog(Context& ctx, Database& db, KeyDatabase& key, const std::string& content);

// Closes nothing: moves a finished database from staging into the backup, then reads it back
// to mark which deleted rows survive in its bytes.
void FinishDatabase(Context& ctx, KeyDatabase& key);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_GENERATOR_H_
