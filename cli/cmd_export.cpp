// quellmira-cli export <backup folder> <destination> [--only cat,...] [--deleted-only]
// [--password-stdin]: scans the backup, ticks every record of the chosen categories (with
// --deleted-only, only the records marked deleted), and recovers them into the destination as
// the desktop program's Recover does. Progress goes to stderr; the counters, the failed items
// and the destination go to stdout. Ctrl-C cancels: the file being written stays as far as it
// got, and nothing further is written.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "cli/backup_summary.h"
#include "cli/command_registry.h"
#include "cli/password_input.h"
#include "cli/scan_session.h"
#include "engine/category_table.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/recover_run.h"
#include "results/export/selection_state.h"

namespace qm::cli {
namespace {

// Set only by OnInterrupt and read by RunExport's polling loop; being volatile sig_atomic_t, the
// write from the signal handler is visible to that loop.
volatile std::sig_atomic_t gInterrupted = 0;
// Installed for SIGINT only while the worker runs. It only raises the flag, and the main thread
// turns that into run.Cancel().
void OnInterrupt(int) {
  gInterrupted = 1;
}

// Filled by CLI11 through the shared_ptr that the registration callback captures. only is the raw
// --only text, which is handed to ParseCategories.
struct ExportCommandOptions {
  std::string folder;
  std::string destination;
  std::string only;
  bool deletedOnly = false;
  bool passwordFromStdin = false;
};

// The item kind that a scanned category's records become; none for the categories never filled.
std::optional<ItemKind> KindOf(ScanCategory category) {
  // itemKind 0 marks a category without an item kind. Any other value is cast straight to
  // ItemKind.
  const int32_t kind = InfoOf(category).itemKind;
  if (kind == 0) return std::nullopt;
  return static_cast<ItemKind>(kind);
}

// The latest progress of the run, drawn by the main thread.
class ProgressState : public RecoverObserver {
 public:
  // Called by RecoverRun from the worker thread. Each field is stored atomically, but not
  // together, so Draw can pair a percent from one report with counts from another.
  void OnProgress(const RecoverProgress& p) override {
    percent = p.percent;
    reported = p.reported;
    total = p.total;
  }
  std::atomic<int> percent{0};
  std::atomic<int> reported{0};
  std::atomic<int> total{0};
};

// Redraws one stderr line in place with a carriage return, and only when stderr is a terminal, so
// a piped stderr gets no bar.
class ProgressBar {
 public:
  ProgressBar() : live_(::isatty(STDERR_FILENO) != 0) {}
  void Draw(const ProgressState& state) {
    if (!live_) return;
    constexpr int kWidth = 30;
    const int total = state.total.load();
    const int reported = state.reported.load();
    // Scales reported to 30 columns, capped at total; e.g. 7 of 20 files gives 7*30/20 = 10 '#'
    // and 20 '.'. A total of 0 fills nothing and avoids dividing by zero.
    const int filled = total > 0 ? std::min(reported, total) * kWidth / total : 0;
    std::fprintf(stderr, "\r[%s%s] %d/%d file(s)  current %3d%%", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), reported, total, state.percent.load());
    std::fflush(stderr);
    drawn_ = true;
  }
  // Ends the line only after a bar was drawn, so the stdout summary that follows starts on a fresh
  // line.
  void EndLine() {
    if (live_ && drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  const bool live_;
  bool drawn_ = false;
};

// Steps run in order: filter, backup and password, a Check of the destination, scan, selection,
// Prepare, then the threaded Run. Every failure calls Fail or FailWrongPassword and returns before
// anything is written.
void RunExport(const ExportCommandOptions& opt) {
  ScanOptions options;
  if (!ParseCategories(opt.only, options)) return;
  SelectFilter filter;
  filter.deletedOnly = opt.deletedOnly;
  for (size_t c = 0; c < kScanCategoryCount; ++c) {
    const auto category = static_cast<ScanCategory>(c);
    if (!options.Has(category)) continue;
    if (const std::optional<ItemKind> kind = KindOf(category)) filter.Set(*kind);
  }

  auto session = std::make_unique<ScanSession>();
  if (!LoadBackupFolder(opt.folder, session->device)) return;
  std::string password;
  // A password is needed when --password-stdin was given or the backup reports encryption. If none
  // can be read, the command stops before scanning.
  if ((opt.passwordFromStdin || session->device.encrypted) &&
      !ReadPassword(opt.passwordFromStdin, password)) {
    Fail(opt.passwordFromStdin ? "no password on standard input"
                               : "the backup is encrypted and no password was given");
    return;
  }

  std::vector<SmsMessage> conversations;
  std::vector<WaMessage> chats;
  SelectionState selection;
  ProgressState progress;
  RecoverInput input;
  input.source = nullptr;  // attached once the scan has made it
  input.selection = &selection;
  input.messages = &session->results.messages;
  input.whatsApp = &session->results.whatsApp;
  input.deviceName = session->device.displayName;
  input.device = session->device;
  input.backupFolder = Utf16ToUtf8(session->device.folderPath);
  input.destination = opt.destination;

  // The destination and the templates are checked before the scan, which can be long.
  {
    // This throwaway RecoverRun still has a null source and is destroyed at the end of the block.
    RecoverRun check(input);
    if (check.Check() != kOk) {
      Fail(check.error());
      return;
    }
  }

  const int scanResult = RunScanSession(*session, options, Utf8ToUtf16(password));
  // A wrong password can show up in the scan's return code or in the recorded open result. Either
  // way the exit code becomes kExitWrongPassword.
  if (scanResult == kWrongPassword || session->results.openResult == kWrongPassword) {
    FailWrongPassword("nothing was exported");
    return;
  }
  // A stopped scan is fatal. Any other code other than kOk only warns below, and the export goes
  // on with what was found.
  if (scanResult == kStopped) {
    Fail("scan ended with code " + std::to_string(scanResult) + ": " + ScanReasonOf(scanResult) +
         "; nothing was exported");
    return;
  }
  if (const std::string failure = DecryptionFailure(*session); !failure.empty()) {
    Fail(failure + "; nothing was exported");
    return;
  }
  if (scanResult != kOk)
    std::fprintf(stderr, "quellmira-cli: scan ended with code %d: %s; exporting what was found\n",
                 scanResult, ScanReasonOf(scanResult).c_str());
  for (const std::string& warning : ScanWarnings(*session, options))
    std::fprintf(stderr, "quellmira-cli: warning: %s\n", warning.c_str());

  conversations = ConversationRows(session->results.messages);
  chats = ChatRows(session->results.whatsApp);
  SelectResults(selection, session->results, conversations, chats, filter);
  // Attached only now, because the scan creates the source and sets up the engine.
  input.source = session->source.get();
  input.engine = &session->engine;

  RecoverRun run(input, &progress);
  if (run.Prepare() != kOk) {
    Fail(run.error());
    return;
  }
  // The flag is cleared so that an earlier interrupt cannot cancel this run. The previous SIGINT
  // action is kept and restored after join.
  gInterrupted = 0;
  struct sigaction action = {}, previous = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous);
  // The worker captures run by reference, and join below ends the thread before run leaves scope.
  std::thread worker([&] { run.Run(); });
  ProgressBar bar;
  // Polls every 100 ms. A pending Ctrl-C becomes a single Cancel, since cancelled() guards against
  // repeats, and the bar is redrawn until run reports done.
  while (!run.done()) {
    if (gInterrupted != 0 && !run.cancelled()) run.Cancel();
    bar.Draw(progress);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  worker.join();
  ::sigaction(SIGINT, &previous, nullptr);
  bar.Draw(progress);
  bar.EndLine();

  for (const RecoverDetail& d : run.details())
    if (d.code != 0) std::printf("failed: %s: %s\n", d.path.c_str(), d.status.c_str());
  // recovered is derived as reported minus failed; e.g. 120 reported with 3 failed prints
  // "recovered: 117".
  std::printf("selected: %d\nreported: %d\nrecovered: %d\nfailed: %d\ndestination: %s\n",
              run.total(), run.reported(), run.reported() - run.failed(), run.failed(),
              run.destination().c_str());
  if (!run.indexPath().empty())
    std::printf("index: %s\nchecksums: %s\n", run.indexPath().c_str(), run.checksumsPath().c_str());
  // Cancellation is reported instead of failures. Either way, Fail sets exit code 1.
  if (run.cancelled())
    Fail("export cancelled");
  else if (run.failed() != 0)
    Fail(std::to_string(run.failed()) + " item(s) could not be recovered");
}

// Options live in a shared_ptr captured by the callback, so the references CLI11 binds stay valid
// after this lambda returns.
const CommandRegistration kRegistration([](CLI::App& app) {
  auto* cmd = app.add_subcommand("export", "Scan one backup folder and recover its records");
  auto opt = std::make_shared<ExportCommandOptions>();
  cmd->add_option("folder", opt->folder, "The backup folder")->required();
  cmd->add_option("destination", opt->destination,
                  "The folder to write into (created when missing; not inside the backup)")
      ->required();
  cmd->add_option("--only", opt->only, OnlyOptionHelp());
  cmd->add_flag("--deleted-only", opt->deletedOnly,
                "Recover only records marked deleted (files carry no such mark)");
  cmd->add_flag("--password-stdin", opt->passwordFromStdin,
                "Read the password of an encrypted backup from the first line of standard input");
  cmd->callback([opt] { RunExport(*opt); });
});

}  // namespace
}  // namespace qm::cli
