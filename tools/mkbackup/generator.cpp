#include "tools/mkbackup/generator.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace qm::mkbackup {

namespace fs = std::filesystem;

namespace {

// 2016-05-04T09:12:33Z, the moment of the generated backup.
constexpr int64_t kBackupTime = 1462353153;

Blob ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Blob(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsInside(const fs::path& child, const fs::path& parent) {
  const auto c = fs::weakly_canonical(child);
  const auto p = fs::weakly_canonical(parent);
  auto ci = c.begin();
  for (auto pi = p.begin(); pi != p.end(); ++pi, ++ci) {
    if (pi->empty()) continue;  // trailing separator
    if (ci == c.end() || *ci != *pi) return false;
  }
  return true;
}

// Files a real backup holds besides the ones the readers look at.
void WriteOtherFiles(Context& ctx) {
  auto text = [](const std::string& s) { return Blob(s.begin(), s.end()); };
  ctx.files.AddFile("HomeDomain", "Library/Preferences/com.apple.springboard.plist",
                    text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                         "<dict/></plist>\n"));
  // A database no reader looks at (the bookmarks are read, so they are no stand-in any more).
  ctx.files.AddFile("HomeDomain", "Library/Safari/History.db", text("SQLite format 3"));
  ctx.files.AddSymlink("HomeDomain", "Library/Caches/com.apple.keyboards/images",
                       "/private/var/mobile/Library/Caches/com.apple.keyboards/images-v2");
  ctx.files.AddFile("WirelessDomain", "Library/Preferences/com.apple.commcenter.plist",
                    text("<plist version=\"1.0\"><dict/></plist>\n"));
  ctx.files.AddDirectory("RootDomain", "Library/Caches/locationd");
  ctx.files.AddFile("AppDomain-com.example.photos", "Library/Preferences/com.example.photos.plist",
                    text("<plist version=\"1.0\"><dict/></plist>\n"));
}

}  // namespace

void DropPendingMedia(Context& ctx, const std::set<size_t>& gone) {
  std::vector<PendingMedia> kept;
  for (size_t i = 0; i < ctx.pendingMedia.size(); ++i) {
    if (!gone.count(i)) kept.push_back(ctx.pendingMedia[i]);
  }
  ctx.pendingMedia = std::move(kept);
}

void FinishDatabase(Context& ctx, KeyDatabase& key) {
  const fs::path staged = key.stagingPath;
  if (fs::exists(staged.string() + "-journal")) {
    throw std::runtime_error("a rollback journal was left beside " + staged.string());
  }
  const Blob bytes = ReadFile(staged);
  ctx.files.AddFile(key.domain, key.relativePath, bytes);
  // A database left in write-ahead-log mode goes with its log; a deleted row may lie in either.
  const fs::path wal = staged.string() + "-wal";
  Blob all = bytes;
  if (fs::exists(wal)) {
    const Blob log = ReadFile(wal);
    ctx.files.AddFile(key.domain, key.relativePath + "-wal", log);
    all.insert(all.end(), log.begin(), log.end());
    fs::remove(wal);
    fs::remove(staged.string() + "-shm");
  }
  ResolveIntact(key, all);
  fs::remove(staged);
}

Options ForEra(const std::string& era) {
  Options o;
  o.era = era;
  if (const Era* e = EraByName(era); e && e->manifestDb) {
    o.manifest = ManifestKind::kDb;
    o.layout = Layout::kTwoLevel;
  }
  return o;
}

void Generate(const Options& options) {
  const Era* era = EraByName(options.era);
  if (!era && options.era != "classic") throw std::invalid_argument("unknown era: " + options.era);
  if (options.messageColumns != 38 && options.messageColumns != 51) {
    throw std::invalid_argument("the message table has 38 or 51 columns");
  }
  if (options.addressBook != "fts" && options.addressBook != "abperson") {
    throw std::invalid_argument("unknown address book: " + options.addressBook);
  }
  if (options.addressBook == "abperson" && (!era || era->name != "ios6")) {
    throw std::invalid_argument("the address book without a search table belongs to the ios6 era");
  }
  const auto profile = ProfileByName(options.profile);
  if (!profile) throw std::invalid_argument("unknown profile: " + options.profile);
  if (options.out.empty()) throw std::invalid_argument("no output folder");
  if (!options.answerKey.empty() && IsInside(options.answerKey, options.out)) {
    throw std::invalid_argument("the answer key must lie outside the backup folder");
  }
  if (fs::exists(options.out) && !fs::is_empty(options.out)) {
    throw std::invalid_argument("the output folder exists and is not empty: " +
                                options.out.string());
  }
  fs::create_directories(options.out);
  const fs::path staging = options.out.parent_path() / (options.out.filename().string() +
                                                        ".staging-" + std::to_string(::getpid()));
  fs::remove_all(staging);
  fs::create_directories(staging);

  const int64_t backupTime = era ? era->backupTime : kBackupTime;
  Context ctx{options,
              *profile,
              Rng(options.seed),
              {},
              backupTime,
              staging,
              BackupFiles(options.out, options.layout, backupTime),
              {},
              {},
              {},
              {},
              era,
              {},
              {}};
  try {
    Rng peopleRng = ctx.rng.Fork(10);
    if (era) {
      ctx.people = MakeEraPeople(ctx.profile.contacts, peopleRng);
      WriteEraSms(ctx);
      WriteEraAddressBook(ctx);
      WriteEraCalls(ctx);
      WriteEraNotes(ctx);
      WriteEraWhatsApp(ctx);
      WriteEraCalendar(ctx);
      WriteEraNoteStore(ctx);
      WriteEraSafari(ctx);
      WriteEraReminders(ctx);
    } else {
      ctx.people = MakePeople(ctx.profile.contacts, peopleRng);
      WriteSmsDatabase(ctx);
      WriteAddressBook(ctx);
      WriteCallHistory(ctx);
      WriteNotes(ctx);
      WriteWhatsApp(ctx);
    }
    WriteMedia(ctx);
    WriteOtherFiles(ctx);
    AddOtherCandidates(ctx);
    if (options.manifest == ManifestKind::kDb) {
      WriteManifestDb(ctx);
    } else {
      WriteManifestMbdb(ctx);
    }
    WritePlists(ctx);
  } catch (...) {
    fs::remove_all(staging);
    throw;
  }
  fs::remove_all(staging);

  nlohmann::json key = BuildAnswerKey(ctx);
  // Later steps (encryption) work on the finished plain folder and may add to the key.
  if (options.afterWrite) options.afterWrite(options.out, key);
  if (!options.answerKey.empty()) {
    if (options.answerKey.has_parent_path())
      fs::create_directories(options.answerKey.parent_path());
    std::ofstream out(options.answerKey, std::ios::trunc);
    // The large profile's key runs to tens of megabytes: write it without indentation.
    const int indent = options.profile == "large" ? -1 : 1;
    out << key.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (!out) throw std::runtime_error("cannot write " + options.answerKey.string());
  }
}

}  // namespace qm::mkbackup
