// Export speed: the message table dump of a million-row table with a tenth of its rows deleted,
// and the HTML page and CSV table of a 100000-message conversation.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_message_db.h"
#include "results/export/conversation_writers.h"
#include "sqlite_reader/dumps/table_dumps.h"

namespace {

// The process ID in the name keeps parallel runs from writing to the same file.
std::string OutPath(const char* name) {
  return "/tmp/qm_bench_export_" + std::to_string(::getpid()) + "_" + name;
}

// A missing file reports 0 bytes instead of failing.
int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Uses the shared million-row table with 10 percent of the rows deleted (ROWID % 100 < 10).
void BM_DumpMessages(benchmark::State& state) {
  const std::string db = qm::bench::MessageDb(10);
  const std::string out = OutPath("sms.csv");
  int64_t bytes = 0;
  for (auto _ : state) {
    // The previous dump is removed so each run writes a new file.
    std::remove(out.c_str());
    if (qm::dumpMessages(db, out, qm::bench::kMessageRows) != 0) state.SkipWithError("dump failed");
    bytes = FileSize(out);
  }
  std::remove(out.c_str());
  state.SetItemsProcessed(state.iterations() * qm::bench::kMessageRows);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DumpMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

// Contains characters that HTML and CSV output must escape (ampersand, quotes, comma, newline),
// plus non-ASCII text.
const char16_t kText[] = u"See you at 5 & bring the \"thing\", ok?\nSecond line \u00e9\u4e2d";

// Every tenth message is marked deleted and the sides alternate. The contact name carries angle
// brackets.
std::vector<qm::SmsMessage> Conversation(size_t n) {
  std::vector<qm::SmsMessage> messages(n);
  for (size_t i = 0; i < n; ++i) {
    qm::SmsMessage& m = messages[i];
    m.deleted = i % 10 == 0;
    m.isFromMe = i % 2;
    m.date = u"2016-05-04 09:00:00";
    m.contactName = u"Alice <Jones>";
    m.address = u"+15551234567";
    m.text = kText;
  }
  return messages;
}

std::vector<qm::WaMessage> Chat(size_t n) {
  std::vector<qm::WaMessage> messages(n);
  for (size_t i = 0; i < n; ++i) {
    qm::WaMessage& m = messages[i];
    m.isFromMe = i % 2;
    // The comma in the sender name has to be quoted in CSV.
    m.senderName = u"Smith, John";
    m.senderId = u"4915123456789";
    m.date = u"2017-01-01 10:00:00";
    m.text = kText;
  }
  return messages;
}

// Handed to WriteSmsHtml together with a null pointer. It ignores all its arguments and returns 0.
int Quiet(void*, int, int, const std::u16string&) {
  return 0;
}

void BM_SmsHtmlPage(benchmark::State& state) {
  const auto messages = Conversation(static_cast<size_t>(state.range(0)));
  const std::string out = OutPath("page.html");
  for (auto _ : state)
    qm::WriteSmsHtml(out, "<html><body>", "</body></html>", messages, Quiet, nullptr);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // The file size after the last write, times the iteration count.
  state.SetBytesProcessed(state.iterations() * FileSize(out));
  std::remove(out.c_str());
}
BENCHMARK(BM_SmsHtmlPage)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WhatsAppCsv(benchmark::State& state) {
  const auto messages = Chat(static_cast<size_t>(state.range(0)));
  const std::string out = OutPath("chat.csv");
  for (auto _ : state)
    qm::WriteWhatsAppCsv(out, messages);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * FileSize(out));
  std::remove(out.c_str());
}
BENCHMARK(BM_WhatsAppCsv)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
