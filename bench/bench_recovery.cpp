// Deleted-row recovery over a million-row message table with a fifth of its rows deleted (runs
// of twenty, secure_delete off), against the live read of the same file. The recovered records
// are checked against the rows the generator deleted: their texts name their row key, and
// every other value follows from it. Run: build/bench-bin/bench_recovery
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_message_db.h"
#include "platform/utf.h"
#include "sqlite_reader/date_text.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "sqlite_reader/varint.h"

namespace {

constexpr int kDeletedPercent = 20;

std::vector<qm::SmsMessage> Read(const std::string& path, bool recover) {
  qm::PageReader reader;
  std::vector<qm::SmsMessage> messages;
  if (reader.open(path) != 0) return messages;
  qm::readTable<qm::SmsMessage>(reader, "message", qm::decodeMessageRow, messages, recover);
  return messages;
}

// The row a recovered record must be, from the number in its text; 0 when it matches none.
long MatchingRow(const qm::SmsMessage& m) {
  const std::string text = qm::Utf16ToUtf8(m.text);
  long i = 0;
  if (std::sscanf(text.c_str(), "Message number %ld,", &i) != 1) return 0;
  char expected[80];
  std::snprintf(expected, sizeof expected, "Message number %ld, see you at %ld:%02ld", i, i % 24,
                i % 60);
  const bool same = text == expected && m.handleId == i % 50 + 1 &&
                    m.date == qm::DateText2001(400000000 + i * 30) && m.isFromMe == i % 2 &&
                    i % 100 < kDeletedPercent;
  return same ? i : 0;
}

// Deleted rows whose text still lies in the file off free-list trunk pages (which are never
// searched): the ones a recovery can be asked for. A text can survive its record's header, so
// this counts at least every row whose record is intact.
std::unordered_set<long> SurvivingDeletedRows(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::unordered_set<long> rows;
  if (file.size() < 100) return rows;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  uint32_t pageSize = qm::Read16(bytes + 16);
  if (pageSize == 1) pageSize = 65536;
  std::unordered_set<uint64_t> trunks;
  for (uint32_t t = qm::Read32(bytes + 32);
       t != 0 && uint64_t{t} * pageSize <= file.size() && trunks.insert(t - 1).second;
       t = qm::Read32(bytes + uint64_t{t - 1} * pageSize)) {
  }
  const std::string mark = "Message number ";
  for (size_t at = file.find(mark); at != std::string::npos; at = file.find(mark, at + 1)) {
    long i = 0;
    if (std::sscanf(file.c_str() + at + mark.size(), "%ld,", &i) == 1 &&
        i % 100 < kDeletedPercent && !trunks.count(at / pageSize))
      rows.insert(i);
  }
  return rows;
}

void BM_LiveRead(benchmark::State& state) {
  const std::string path = qm::bench::MessageDb(kDeletedPercent);
  size_t rows = 0;
  for (auto _ : state) {
    const auto messages = Read(path, false);
    rows = messages.size();
    benchmark::DoNotOptimize(messages.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_LiveAndRecoveredRead(benchmark::State& state) {
  const std::string path = qm::bench::MessageDb(kDeletedPercent);
  std::vector<qm::SmsMessage> messages;
  for (auto _ : state) {
    // The last iteration's records are freed first, as the live read frees its own.
    messages = {};
    messages = Read(path, true);
    benchmark::DoNotOptimize(messages.data());
  }
  size_t live = 0, recovered = 0, matched = 0;
  std::unordered_set<long> found;
  for (const qm::SmsMessage& m : messages) {
    if (m.deleted == 0) {
      ++live;
      continue;
    }
    ++recovered;
    const long row = MatchingRow(m);
    if (row != 0 && found.insert(row).second) ++matched;
  }
  const double deleted = qm::bench::kMessageRows * kDeletedPercent / 100.0;
  const auto surviving = SurvivingDeletedRows(path);
  size_t foundSurviving = 0;
  for (const long row : surviving)
    foundSurviving += found.count(row);
  state.counters["surviving"] = static_cast<double>(surviving.size());
  state.counters["recall_surviving"] =
      surviving.empty() ? 1.0 : static_cast<double>(foundSurviving) / surviving.size();
  state.counters["live"] = static_cast<double>(live);
  state.counters["recovered"] = static_cast<double>(recovered);
  state.counters["recall_all_deleted"] = static_cast<double>(found.size()) / deleted;
  state.counters["precision"] = recovered == 0 ? 1.0 : static_cast<double>(matched) / recovered;
}

BENCHMARK(BM_LiveRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveAndRecoveredRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
