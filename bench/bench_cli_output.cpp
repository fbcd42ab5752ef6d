// The command line's output as whole processes: `scan` of a backup of the generator's "large"
// profile with and without `--json`, and `sqlite rows` of a message table of 10,000 to 1,000,000
// rows beside the sqlite3 shell printing the same rows and columns. Each iteration runs the
// program once; the counters give its peak resident memory (MiB) and the bytes it printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kCli = QM_RUNTIME_DIR "/quellmira-cli";

struct ChildFigures {
  double peakMiB = 0;
  bool ok = false;
};

// Runs `args` with standard output to `out`; the child's own peak resident memory.
ChildFigures RunChild(const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::freopen(out.c_str(), "w", stdout) == nullptr) ::_exit(126);
    if (::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ChildFigures f;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return f;
  f.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return f;
}

const std::string& LargeBackup() {
  static const std::string folder = [] {
    const std::string dir = (fs::temp_directory_path() / "qm_bench_cli_large").string();
    if (!fs::exists(dir + ".json")) {
      fs::remove_all(dir);
      const std::string command = "'" QM_RUNTIME_DIR "/mkbackup' --out '" + dir +
                                  "' --answer-key '" + dir + ".json' --profile large > /dev/null";
      if (std::system(command.c_str()) != 0) return std::string();
    }
    return dir;
  }();
  return folder;
}

void ScanLarge(benchmark::State& state, bool json) {
  const std::string& backup = LargeBackup();
  if (backup.empty()) return state.SkipWithError("no large backup");
  const std::string jsonFile = (fs::temp_directory_path() / "qm_bench_cli_scan.json").string();
  std::vector<std::string> args = {kCli, "scan", backup};
  if (json) args.insert(args.end(), {"--json", jsonFile});
  double peak = 0;
  for (auto _ : state) {
    const ChildFigures f = RunChild(args, "/dev/null");
    if (!f.ok) return state.SkipWithError("the scan failed");
    peak = std::max(peak, f.peakMiB);
  }
  state.counters["peak_MiB"] = peak;
  if (json) state.counters["json_MiB"] = static_cast<double>(fs::file_size(jsonFile)) / 1048576.0;
}

void BM_ScanLarge(benchmark::State& state) {
  ScanLarge(state, false);
}
BENCHMARK(BM_ScanLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanLargeJson(benchmark::State& state) {
  ScanLarge(state, true);
}
BENCHMARK(BM_ScanLargeJson)->Unit(benchmark::kMillisecond)->Iterations(3);

// A message table of `rows` rows written by the SQLite library, made once per size.
std::string MessageDb(int64_t rows) {
  const std::string path =
      (fs::temp_directory_path() / ("qm_bench_rows_" + std::to_string(rows) + ".db")).string();
  if (fs::exists(path)) return path;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; CREATE TABLE message (ROWID INTEGER PRIMARY KEY, guid "
               "TEXT, text TEXT, handle_id INTEGER, date INTEGER, is_from_me INTEGER);",
               nullptr, nullptr, nullptr);
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(rows) +
      ") INSERT INTO message (guid, text, handle_id, date, is_from_me) SELECT "
      "printf('%08X-0000-4000-8000-%012X', i, i), printf('message %d: see you at the usual place "
      "around seven, bring the keys', i), i % 97, 600000000 + i * 37, i % 2 FROM n";
  sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

// `sqlite rows` of the table (state.range(0) rows), or with state.range(1) the sqlite3 shell
// printing the same rows and columns in the same form.
void BM_SqliteRows(benchmark::State& state) {
  const std::string db = MessageDb(state.range(0));
  const bool shell = state.range(1) != 0;
  const std::vector<std::string> args =
      shell ? std::vector<std::string>{"sqlite3", db, "SELECT * FROM message ORDER BY ROWID"}
            : std::vector<std::string>{kCli, "sqlite", "rows", db, "message"};
  const std::string out = (fs::temp_directory_path() / "qm_bench_rows.txt").string();
  double peak = 0;
  for (auto _ : state) {
    const ChildFigures f = RunChild(args, out);
    if (!f.ok) return state.SkipWithError("the command failed");
    peak = std::max(peak, f.peakMiB);
  }
  state.counters["peak_MiB"] = peak;
  state.counters["out_MiB"] = static_cast<double>(fs::file_size(out)) / 1048576.0;
}
BENCHMARK(BM_SqliteRows)
    ->ArgsProduct({{10000, 200000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "shell"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
