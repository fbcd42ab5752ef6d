// Recover run speed: every record of a backup of the generator's "large" profile ticked and written
// to a fresh folder (files copied, documents, transcripts and table dumps). The backup is made
// once into the temporary folder and reused; it is scanned once before the runs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/scan_worker.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/recover_run.h"
#include "results/export/selection_state.h"

namespace {

namespace fs = std::filesystem;

// Holds the engine, the scan results and the parse source that every RecoverRun points into. It is
// kept in a function-local static so these outlive all iterations. `ok` is set only after a
// selection with at least one item exists.
struct ScannedLarge {
  std::string folder;
  std::unique_ptr<qm::BackupEngine> engine;
  qm::ScanResults results;
  std::unique_ptr<qm::IPhoneRecoveryParse> source;
  std::vector<qm::SmsMessage> conversations;
  std::vector<qm::WaMessage> chats;
  qm::SelectionState selection;
  bool ok = false;

  ScannedLarge() {
    const fs::path temp = fs::temp_directory_path();
    folder = (temp / "qm_bench_export_large").string();
    const std::string key = folder + ".json";
    // The answer key serves as the marker of a finished backup. Without it the folder is wiped and
    // regenerated.
    if (!fs::exists(key)) {
      fs::remove_all(folder);
      const std::string command = "'" QM_RUNTIME_DIR "/mkbackup' --out '" + folder +
                                  "' --answer-key '" + key + "' --profile large > /dev/null";
      if (std::system(command.c_str()) != 0) return;
    }
    // The engine's work folder goes under the temporary folder, not the user's data folder.
    const std::string appData = (temp / "qm_bench_export_appdata").string();
    fs::create_directories(appData);
    ::setenv("XDG_DATA_HOME", appData.c_str(), 1);
    // The engine is created only after XDG_DATA_HOME is set, so the work folder lands under
    // appData.
    engine = std::make_unique<qm::BackupEngine>();
    qm::BackupInfo info;
    // On a load failure `ok` stays false and the benchmark skips.
    if (qm::LoadBackupInfoFromFolder(info, qm::Utf8ToUtf16(folder)) != qm::kOk) return;
    qm::ScanControl control(nullptr);
    source = qm::PrepareScan(*engine, info, results, control);
    qm::RunScanWorker(*source, qm::ScanOptions::All(), u"", results, control);
    source->SetProgressCallback(nullptr, nullptr);
    conversations = qm::ConversationRows(results.messages);
    chats = qm::ChatRows(results.whatsApp);
    // Ticks every result, conversations and chats included, to match the all-records run.
    qm::SelectResults(selection, results, conversations, chats, qm::SelectFilter::All());
    ok = selection.CountSelected() > 0;
  }
};

const ScannedLarge& Large() {
  static const ScannedLarge scanned;
  return scanned;
}

// Counts regular files only; `files` is reset, so it describes just this walk.
uint64_t TreeBytes(const std::string& folder, uint64_t& files) {
  uint64_t bytes = 0;
  files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    bytes += entry.file_size();
    ++files;
  }
  return bytes;
}

void BM_RecoverEverything(benchmark::State& state) {
  const ScannedLarge& s = Large();
  if (!s.ok) return state.SkipWithError("no large backup");
  const std::string dest = (fs::temp_directory_path() / "qm_bench_export_out").string();
  uint64_t bytes = 0, files = 0;
  int items = 0, failed = 0;
  for (auto _ : state) {
    // The previous output removal and the run's preparation are untimed. Only Run() itself falls
    // inside the timing.
    state.PauseTiming();
    fs::remove_all(dest);
    qm::RecoverInput input;
    input.source = s.source.get();
    input.engine = s.engine.get();  // attachments beside their conversations, the files' times
    input.selection = &s.selection;
    input.messages = &s.results.messages;
    input.whatsApp = &s.results.whatsApp;
    input.deviceName = u"Bench iPhone";
    input.backupFolder = s.folder;
    input.destination = dest;
    input.templateFolder = QM_RUNTIME_DIR "/template";
    qm::RecoverRun run(input);
    // A failed Prepare skips the benchmark with the run's own error text.
    if (run.Prepare() != qm::kOk) return state.SkipWithError(run.error().c_str());
    state.ResumeTiming();
    run.Run();
    state.PauseTiming();
    items = run.reported();
    failed = run.failed();
    // The output walk for the counters is also kept out of the timing.
    bytes = TreeBytes(dest, files);
    state.ResumeTiming();
  }
  fs::remove_all(dest);
  // The counters describe the last iteration only.
  state.counters["items"] = items;
  state.counters["failed"] = failed;
  state.counters["files"] = static_cast<double>(files);
  state.counters["output_MB"] = static_cast<double>(bytes) / (1 << 20);
  // Output bytes of the last run times the iteration count, which assumes every run writes the
  // same amount.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_RecoverEverything)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
