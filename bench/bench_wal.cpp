// A million-row message table read through its write-ahead log: the first 90% of the rows
// checkpointed into the main file, the last 10% (and the pages they change) only in the log,
// against the same table wholly in the main file. Live rows alone, and the whole read with the
// deleted-row search (which for the logged file also searches the page versions the log
// replaced). Run: build/bench-bin/bench_wal
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bench/bench_message_db.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace {

// The logged database, written once into /tmp and reused; its log lies beside it.
std::string MessageDbWithLog() {
  const std::string path =
      "/tmp/qm_bench_message_" + std::to_string(qm::bench::kMessageRows) + "_wal.db";
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && ::stat((path + "-wal").c_str(), &st) == 0) return path;
  const std::string building = "/tmp/qm_bench_message_wal_part.db";
  for (const char* suffix : {"", "-wal", "-shm"})
    std::remove((building + suffix).c_str());
  sqlite3* db = nullptr;
  sqlite3_open(building.c_str(), &db);
  qm::bench::RunSql(db, "PRAGMA page_size=4096; PRAGMA synchronous=OFF; PRAGMA secure_delete=OFF;");
  qm::bench::CreateMessageTable(db);
  const int checkpointed = qm::bench::kMessageRows / 10 * 9;
  qm::bench::InsertMessages(db, 1, checkpointed);
  qm::bench::RunSql(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  qm::bench::InsertMessages(db, checkpointed + 1, qm::bench::kMessageRows);
  sqlite3_close(db);
  std::remove((building + "-shm").c_str());
  std::rename((building + "-wal").c_str(), (path + "-wal").c_str());
  std::rename(building.c_str(), path.c_str());
  return path;
}

void ReadMessages(benchmark::State& state, const std::string& path, bool recover) {
  size_t rows = 0, logFrames = 0;
  for (auto _ : state) {
    qm::PageReader reader;
    if (reader.open(path) != 0) state.SkipWithError("cannot open the database");
    logFrames = reader.wal().committedFrames();
    std::vector<qm::SmsMessage> messages;
    qm::readTable<qm::SmsMessage>(reader, "message", qm::decodeMessageRow, messages, recover);
    rows = messages.size();
    benchmark::DoNotOptimize(messages.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["log_frames"] = static_cast<double>(logFrames);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

void BM_LiveCheckpointed(benchmark::State& state) {
  ReadMessages(state, qm::bench::MessageDb(0), false);
}
void BM_LiveThroughLog(benchmark::State& state) {
  ReadMessages(state, MessageDbWithLog(), false);
}
void BM_WholeReadCheckpointed(benchmark::State& state) {
  ReadMessages(state, qm::bench::MessageDb(0), true);
}
void BM_WholeReadThroughLog(benchmark::State& state) {
  ReadMessages(state, MessageDbWithLog(), true);
}

BENCHMARK(BM_LiveCheckpointed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveThroughLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReadCheckpointed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReadThroughLog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
