#include "cli/scan_session.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "cli/backup_summary.h"
#include "engine/category_table.h"
#include "engine/scan_worker.h"
#include "platform/files.h"
#include "platform/inside_file.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm::cli {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) {
  gInterrupted = 1;
}

// The bar on stderr when it is a terminal; one line per category otherwise.
class TerminalSink : public ScanMessageSink {
 public:
  TerminalSink() : live_(::isatty(STDERR_FILENO) != 0) {}

  // A wrong password is told by the command that ran the scan.
  void Post(int message, int /*wParam*/) override {
    if (message == kMsgScanFinished) EndCategory();
  }
  void ShowProgress(int percent) override {
    percent_ = percent;
    Draw();
  }
  void CategoryStarted(ScanCategory category) override {
    EndCategory();
    category_.store(static_cast<int>(category));
    started_ = std::chrono::steady_clock::now();
    if (live_)
      Draw();
    else
      std::fprintf(stderr, "scanning %s\n", std::string(CategoryName(category)).c_str());
  }
  void SourceUnavailable() override { std::fprintf(stderr, "the backup cannot be opened\n"); }

  // Ends the bar's line before other output.
  void EndLine() {
    if (live_ && drawn_.exchange(false)) std::fputc('\n', stderr);
  }

 private:
  void Draw() {
    if (!live_) return;
    constexpr int kWidth = 30;
    const int percent = percent_.load();
    const int filled = percent * kWidth / 100;
    const int category = category_.load();
    const std::string name =
        category < 0 ? "opening" : std::string(CategoryName(static_cast<ScanCategory>(category)));
    std::fprintf(stderr, "\r[%s%s] %3d%%  %-22s", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), percent, name.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  // Without a terminal, each category's step ends with the time it took.
  void EndCategory() {
    const int category = category_.load();
    if (live_ || category < 0 || timed_ == category) return;
    timed_ = category;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started_;
    std::fprintf(stderr, "scanned %s in %.3f s\n",
                 std::string(CategoryName(static_cast<ScanCategory>(category))).c_str(),
                 took.count());
  }

  const bool live_;
  std::chrono::steady_clock::time_point started_;
  int timed_ = -1;
  std::atomic<int> percent_{0};
  std::atomic<int> category_{-1};
  std::atomic<bool> drawn_{false};
};

}  // namespace

bool ParseCategories(const std::string& list, ScanOptions& options) {
  if (list.empty()) {
    options = ScanOptions::All();
    return true;
  }
  std::stringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (name.empty()) continue;
    const std::optional<ScanCategory> category = CategoryFromName(name);
    if (!category) {
      Fail("unknown category '" + name + "'");
      return false;
    }
    options.Set(*category);
  }
  return true;
}

std::string OnlyOptionHelp() {
  std::string names;
  for (const CategoryInfo& info : Categories()) {
    if (info.step == ScanStep::kNone) continue;
    names += (names.empty() ? "" : ", ") + std::string(info.name);
  }
  return "Comma-separated categories: " + names + " (default: all)";
}

bool LoadBackupFolder(const std::string& folder, BackupInfo& info) {
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(folder, error).lexically_normal();
  InsideRefusal why = InsideRefusal::kNone;
  if (error || LoadBackupInfoFromFolder(info, Utf8ToUtf16(absolute), &why) != 0) {
    Fail("no backup in " + folder + ": cannot open its Info.plist" +
         (IsHostileEntry(why) ? " (" + std::string(InsideRefusalText(why)) + ")" : ""));
    return false;
  }
  return true;
}

int RunScanSession(ScanSession& session, const ScanOptions& options,
                   const std::u16string& password) {
  TerminalSink sink;
  ScanControl control(&sink);
  BackupInfo info = session.device;
  session.source = PrepareScan(session.engine, info, session.results, control);

  gInterrupted = 0;
  struct sigaction action = {}, previous = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous);
  std::thread worker(
      [&] { RunScanWorker(*session.source, options, password, session.results, control); });
  bool stopAsked = false;
  while (!control.finished()) {
    if (gInterrupted != 0 && !stopAsked) {
      control.RequestStop();
      stopAsked = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  worker.join();
  ::sigaction(SIGINT, &previous, nullptr);
  sink.EndLine();
  // The source keeps the control's callback; the control ends here.
  session.source->SetProgressCallback(nullptr, nullptr);
  session.result = control.lastResult();
  return session.result;
}

std::string DecryptionFailure(const ScanSession& session) {
  const int r = session.results.openResult;
  if (!session.device.encrypted || r == kOk || r == kStopped || r == kWrongPassword) return {};
  return "the encrypted backup could not be decrypted (code " + std::to_string(r) + ": " +
         ScanReasonOf(r) + "); only what is readable without decryption was scanned";
}

std::string ScanReasonOf(int code) {
  switch (code) {
    case kStopped:
      return "stopped";
    case kInvalidInput:
      return "a file is missing or not what was expected";
    case kWrongPassword:
      return "wrong password";
    case kManifestOpen:
      return "the manifest cannot be opened";
    case kQueryFailed:
      return "the manifest query failed";
    case kShortRead:
      return "the file ends early";
    case SQLITE_CORRUPT:
      return "the database is damaged";
    case SQLITE_CANTOPEN:
      return "the database is missing or cannot be opened";
    case SQLITE_NOTADB:
      return "the file is not an SQLite database";
    default:
      return "error";
  }
}

namespace {

bool IsDatabaseCategory(ScanCategory c) {
  return InfoOf(c).hasDeleted;
}

}  // namespace

std::vector<std::string> ScanWarnings(const ScanSession& session, const ScanOptions& options) {
  std::vector<std::string> warnings;
  const ScanResults& results = session.results;
  for (const SkippedFile& skipped : results.skippedFiles) {
    const std::string device = skipped.deviceFile.empty() ? "" : " (" + skipped.deviceFile + ")";
    warnings.push_back("skipped " + skipped.file + device + ": " + std::string(skipped.Reason()));
  }
  const int open = results.openResult;
  // An encrypted backup that was not decrypted has its own message (DecryptionFailure, or the
  // wrong password): the categories that follow could only fail.
  if (session.device.encrypted && open != kOk) return warnings;
  if (open != kOk && open != kStopped)
    warnings.push_back("the manifest could not be read (code " + std::to_string(open) + ": " +
                       ScanReasonOf(open) + "); the files it lists are missing from the results");
  for (const auto& [category, result] : results.categoryResults) {
    if (!options.Has(category) || result == kStopped) continue;
    // A database read only in part says what could not be read.
    if (const auto damaged = results.damage.find(category); damaged != results.damage.end()) {
      std::string text = DamageText(damaged->second);
      const bool named = std::any_of(damaged->second.begin(), damaged->second.end(),
                                     [](const DatabaseDamage& d) { return !d.failure.ok(); });
      if (result != kOk && !named)
        text += "; code " + std::to_string(result) + ": " + ScanReasonOf(result);
      warnings.push_back(std::string(CategoryName(category)) + ": not read in full (" + text + ")");
      continue;
    }
    if (result == kOk) continue;
    // A database the backup does not hold (an app never installed) is no fault of the backup;
    // anything else in its place (a link, a FIFO, ...) is.
    if (IsDatabaseCategory(category) && !EntryExists(session.engine.DatabasePath(category)))
      continue;
    warnings.push_back(std::string(CategoryName(category)) + ": not read in full (code " +
                       std::to_string(result) + ": " + ScanReasonOf(result) + ")");
  }
  return warnings;
}

}  // namespace qm::cli
