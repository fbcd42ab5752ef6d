// The five extractions over one file of arbitrary bytes, taken as every database they read: the
// page reader, the SQLite library's probes and the joins must neither crash nor hang.
// The first byte picks the extraction (byte % 5: messages, contacts, calls, notes, WhatsApp); the
// rest is the file. One extraction per input keeps each run short, and the corpus keeps the
// inputs that reach deep into one extraction. At exit the program prints how many inputs each
// extraction ran.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"

namespace {

constexpr std::array<const char*, 5> kNames = {"messages", "contacts", "calls", "notes",
                                               "whatsapp"};

// The file each input is written to, and how many inputs each extraction ran. The file goes when
// the program ends.
struct Work {
  std::string path;
  std::array<uint64_t, kNames.size()> runs{};
  Work() {
    // In memory when the machine has /dev/shm: the run should not wait on a disk.
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path = std::string(dir) + "/qm_fuzz_extract_" + std::to_string(::getpid()) + ".db";
  }
  ~Work() {
    ::unlink(path.c_str());
    std::fprintf(stderr, "fuzz_extract: inputs per extraction:");
    for (size_t i = 0; i < kNames.size(); ++i)
      std::fprintf(stderr, " %s %llu", kNames[i], static_cast<unsigned long long>(runs[i]));
    std::fprintf(stderr, "\n");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Work work;
  const std::string& path = work.path;
  if (size == 0) return 0;
  const size_t pick = data[0] % kNames.size();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  ++work.runs[pick];

  uint64_t highest = 0;
  switch (pick) {
    case 0: {
      qm::Conversations conversations;
      qm::extractMessages(conversations, path, {}, path, highest);
      break;
    }
    case 1: {
      std::vector<qm::ContactEntry> contacts;
      qm::extractContacts(path, contacts, highest);
      break;
    }
    case 2: {
      std::vector<qm::CallEntry> calls;
      qm::extractCalls(calls, path, path);
      break;
    }
    case 3: {
      std::vector<qm::NoteEntry> notes;
      qm::extractNotes(path, notes);
      break;
    }
    default: {
      qm::WhatsAppConversations chats;
      qm::extractWhatsApp(path, chats);
      break;
    }
  }
  return 0;
}
