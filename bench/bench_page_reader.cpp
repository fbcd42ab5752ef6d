// Live-row read of a million-row message table, ours against the SQLite library selecting the
// same columns: both building the message records (UTF-16 texts, date texts), and both only
// locating the values in place. Run: build/bench-bin/bench_page_reader
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

#include "bench/bench_message_db.h"
#include "sqlite_reader/date_text.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/table_context.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace {

void BM_PageReaderLiveMessages(benchmark::State& state) {
  const std::string path = qm::bench::MessageDb(0);
  size_t rows = 0;
  for (auto _ : state) {
    qm::PageReader reader;
    if (reader.open(path) != 0) state.SkipWithError("cannot open the database");
    std::vector<qm::SmsMessage> messages;
    qm::readTable<qm::SmsMessage>(reader, "message", qm::decodeMessageRow, messages, false);
    rows = messages.size();
    benchmark::DoNotOptimize(messages.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

// The same walk without building records: the four columns are located and read in place, as
// the library hands them out.
void BM_PageReaderLiveColumns(benchmark::State& state) {
  const std::string path = qm::bench::MessageDb(0);
  struct Columns : qm::RowVisitor {
    qm::PageReader& reader;
    size_t rows = 0;
    explicit Columns(qm::PageReader& r) : reader(r) {}
    bool visit(const qm::RowInput& row) override {
      qm::RecordCursor c;
      if (c.start(reader, row, 0) != 0) return false;
      uint32_t v;
      while (c.next()) {
        switch (c.column()) {
          case 2:
            benchmark::DoNotOptimize(c.value());
            break;
          case 5:
            c.intValue(v), benchmark::DoNotOptimize(v);
            break;
          case 15:
            c.intValue(v), benchmark::DoNotOptimize(v);
            break;
          case 21:
            benchmark::DoNotOptimize(c.type());
            c.skipRest();  // as the message decoder does once it has its columns
            break;
        }
      }
      ++rows;
      return c.status() == 0;
    }
  };
  size_t rows = 0;
  for (auto _ : state) {
    qm::PageReader reader;
    if (reader.open(path) != 0) state.SkipWithError("cannot open the database");
    Columns visitor(reader);
    qm::readTableRows(reader, "message", visitor, false);
    rows = visitor.rows;
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

// The vote of the message table's live rows on the unit of its dates, which the live read above
// runs before its first row: its share of that read.
void BM_MessageDateVote(benchmark::State& state) {
  const std::string path = qm::bench::MessageDb(0);
  for (auto _ : state) {
    qm::PageReader reader;
    if (reader.open(path) != 0) state.SkipWithError("cannot open the database");
    qm::TableContext table(reader, qm::kMessageTable);
    table.prepare();
    benchmark::DoNotOptimize(table.dateUnit());
  }
}

// The library selecting the columns and building the same records the decoder builds.
void BM_SqliteLibraryRecords(benchmark::State& state) {
  const std::string path = qm::bench::MessageDb(0);
  size_t rows = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ROWID, text, handle_id, date, is_from_me FROM message", -1, &st,
                       nullptr);
    std::vector<qm::SmsMessage> messages;
    while (sqlite3_step(st) == SQLITE_ROW) {
      qm::SmsMessage& m = messages.emplace_back();
      m.rowId = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
      const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(st, 1));
      if (text != nullptr) m.text.assign(text, sqlite3_column_bytes16(st, 1) / 2);
      m.handleId = sqlite3_column_int(st, 2);
      m.date = qm::DateText2001(sqlite3_column_int64(st, 3));
      m.isFromMe = sqlite3_column_int(st, 4) == 1;
    }
    rows = messages.size();
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

void BM_SqliteLibrarySelect(benchmark::State& state) {
  const std::string path = qm::bench::MessageDb(0);
  size_t rows = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT text, handle_id, date, is_from_me FROM message", -1, &st,
                       nullptr);
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
      benchmark::DoNotOptimize(sqlite3_column_int(st, 1));
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 2));
      benchmark::DoNotOptimize(sqlite3_column_int(st, 3));
      ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

BENCHMARK(BM_PageReaderLiveMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MessageDateVote)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SqliteLibraryRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageReaderLiveColumns)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SqliteLibrarySelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
