// The five extractions over one file of arbitrary bytes, taken as every database they read: the
// page reader, the SQLite library's probes and the joins must neither crash nor hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/qm_fuzz_extract_" + std::to_string(::getpid()) + ".db";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  qm::Conversations conversations;
  uint64_t highest = 0;
  qm::extractMessages(conversations, path, {}, path, highest);
  std::vector<qm::ContactEntry> contacts;
  qm::extractContacts(path, contacts, highest);
  std::vector<qm::CallEntry> calls;
  qm::extractCalls(calls, path, path);
  std::vector<qm::NoteEntry> notes;
  qm::extractNotes(path, notes);
  qm::WhatsAppConversations chats;
  qm::extractWhatsApp(path, chats);
  return 0;
}
