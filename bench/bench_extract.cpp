// Extractor speed: the messages x contacts name join on 200k messages and 20k contacts, and each
// extractor on a backup of the generator's "large" profile (made once by the generator program
// into the temporary folder and reused).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"

namespace {

// Builds "+1555" plus seven random digits, a 12-character number such as +15551234567.
std::u16string Number(std::mt19937& rng) {
  std::u16string n = u"+1555";
  for (int i = 0; i < 7; ++i)
    n.push_back(static_cast<char16_t>(u'0' + rng() % 10));
  return n;
}

void BM_MessageContactJoin(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<qm::ContactEntry> contacts(20000);
  std::vector<std::u16string> numbers;
  for (qm::ContactEntry& c : contacts) {
    const std::u16string n = Number(rng);
    numbers.push_back(n);
    c.name = u"Someone";
    // Writes the same number three ways, space separated with a trailing space. For n =
    // +15551234567 this gives "+1 (555) 1234567 +15551234567 15551234567 ".
    c.phones = n.substr(0, 2) + u" (" + n.substr(2, 3) + u") " + n.substr(5) + u" " + n + u" " +
               n.substr(2) + u" ";
  }
  std::vector<qm::SmsHandle> handles(5000);
  for (size_t i = 0; i < handles.size(); ++i) {
    handles[i].rowId = static_cast<uint32_t>(i + 1);
    // Most partners are contacts; some are not.
    handles[i].id = i % 5 == 0 ? Number(rng) : numbers[rng() % numbers.size()];
  }
  std::vector<qm::SmsMessage> messages(200000);
  for (qm::SmsMessage& m : messages) {
    // Row IDs are drawn at random and may repeat. The handle IDs fall in 1..5000, matching the
    // handles' rowIds.
    m.rowId = static_cast<uint32_t>(rng() % 200000 + 1);
    m.handleId = static_cast<int32_t>(rng() % handles.size() + 1);
  }
  const std::vector<qm::SmsAttachment> attachments;
  for (auto _ : state) {
    // The index is built inside the loop, so its construction is timed together with the join.
    qm::ContactNameIndex index(contacts);
    qm::JoinMessages(messages, handles, attachments, &index);
    benchmark::DoNotOptimize(messages.data());
  }
}
BENCHMARK(BM_MessageContactJoin)->Unit(benchmark::kMillisecond);

// The large backup and its database paths, made once.
struct LargeBackup {
  // Backup folder under the temporary directory; database paths from the answer key are appended
  // to it.
  std::string folder;
  std::string sms, addressBook, calls, notes, whatsApp;
  bool ok = false;

  LargeBackup() {
    folder = (std::filesystem::temp_directory_path() / "qm_bench_extract_large").string();
    const std::string key = folder + ".json";
    if (!std::filesystem::exists(key)) {
      std::filesystem::remove_all(folder);
      const std::string command = "'" QM_RUNTIME_DIR "/mkbackup' --out '" + folder +
                                  "' --answer-key '" + key + "' --profile large > /dev/null";
      if (std::system(command.c_str()) != 0) return;
    }
    std::ifstream in(key);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sms = Path(text, "sms");
    addressBook = Path(text, "addressbook");
    calls = Path(text, "callhistory");
    notes = Path(text, "notes");
    whatsApp = Path(text, "whatsapp");
    // Only the messages and address book paths are required. The other paths may be empty, and
    // their benchmarks then work with empty paths.
    ok = !sms.empty() && !addressBook.empty();
  }

  // The backup path of database `name` from the answer key, found without a JSON parser:
  // "<name>": {"backup_path": "..."} is the first backup_path after the database's name.
  std::string Path(const std::string& key, const std::string& name) const {
    // Searches begin at "databases", then the quoted name, then the next "backup_path". The value
    // is the text between the first two quotes after the following colon. For "sms":
    // {"backup_path": "ab/cd"} the result is folder + "/ab/cd".
    const size_t databases = key.find("\"databases\"");
    const size_t at = key.find("\"" + name + "\"", databases);
    const size_t field = key.find("\"backup_path\"", at);
    if (databases == std::string::npos || at == std::string::npos || field == std::string::npos)
      return {};
    const size_t open = key.find('"', key.find(':', field) + 1);
    const size_t close = key.find('"', open + 1);
    return folder + "/" + key.substr(open + 1, close - open - 1);
  }
};

// A function-local static, so the backup is found or generated only on the first call.
const LargeBackup& Large() {
  static const LargeBackup backup;
  return backup;
}

void BM_ExtractMessages(benchmark::State& state) {
  const LargeBackup& b = Large();
  if (!b.ok) return state.SkipWithError("no large backup");
  size_t count = 0;
  for (auto _ : state) {
    qm::Conversations conversations;
    uint64_t highest = 0;
    // `highest` is a fresh output for each run. The empty argument passes no value for that
    // parameter.
    qm::extractMessages(conversations, b.sms, {}, b.addressBook, highest);
    count = 0;
    // Sums the messages of all conversations; the counter keeps the last run's total.
    for (const auto& [handle, list] : conversations)
      count += list.size();
  }
  state.counters["records"] = static_cast<double>(count);
}
BENCHMARK(BM_ExtractMessages)->Unit(benchmark::kMillisecond);

void BM_ExtractContacts(benchmark::State& state) {
  const LargeBackup& b = Large();
  if (!b.ok) return state.SkipWithError("no large backup");
  // The vector lives outside the loop, and the counter reads its size after the last call.
  std::vector<qm::ContactEntry> contacts;
  for (auto _ : state) {
    uint64_t highest = 0;
    qm::extractContacts(b.addressBook, contacts, highest);
  }
  state.counters["records"] = static_cast<double>(contacts.size());
}
BENCHMARK(BM_ExtractContacts)->Unit(benchmark::kMillisecond);

void BM_ExtractCalls(benchmark::State& state) {
  const LargeBackup& b = Large();
  if (!b.ok) return state.SkipWithError("no large backup");
  size_t count = 0;
  for (auto _ : state) {
    std::vector<qm::CallEntry> calls;
    qm::extractCalls(calls, b.calls, b.addressBook);
    count = calls.size();
  }
  state.counters["records"] = static_cast<double>(count);
}
BENCHMARK(BM_ExtractCalls)->Unit(benchmark::kMillisecond);

void BM_ExtractNotes(benchmark::State& state) {
  const LargeBackup& b = Large();
  if (!b.ok) return state.SkipWithError("no large backup");
  // The vector lives outside the loop, and the counter reads its size after the last call.
  std::vector<qm::NoteEntry> notes;
  for (auto _ : state)
    qm::extractNotes(b.notes, notes);
  state.counters["records"] = static_cast<double>(notes.size());
}
BENCHMARK(BM_ExtractNotes)->Unit(benchmark::kMillisecond);

void BM_ExtractWhatsApp(benchmark::State& state) {
  const LargeBackup& b = Large();
  if (!b.ok) return state.SkipWithError("no large backup");
  size_t count = 0;
  for (auto _ : state) {
    qm::WhatsAppConversations chats;
    qm::extractWhatsApp(b.whatsApp, chats);
    count = 0;
    // Sums the messages of all chat sessions from the last run.
    for (const auto& [session, list] : chats)
      count += list.size();
  }
  state.counters["records"] = static_cast<double>(count);
}
BENCHMARK(BM_ExtractWhatsApp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
