// The database categories. Each extractor fills its container from the category's database,
// found by its fixed file ID (WhatsApp's through the manifest). Messages, contacts, call history
// and notes add half a step to the progress when they end, WhatsApp a whole step. Every database
// is opened and checked here (BackupEngine::ReaderPath); the extractors read the checked file
// through its own path, and find a refused one missing.
#include <algorithm>
#include <iterator>

#include "engine/backup_engine.h"
#include "engine/category_table.h"
#include "engine/file_ids.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/dumps/table_dumps.h"
#include "sqlite_reader/extract/calendar_extract.h"
#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/notestore_extract.h"
#include "sqlite_reader/extract/reminders_extract.h"
#include "sqlite_reader/extract/safari_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"

namespace qm {
namespace {

// Row keys are positive; a limit that does not fit stays as it was.
void KeepLimit(int64_t& limit, uint64_t highest) {
  if (highest <= static_cast<uint64_t>(INT64_MAX)) limit = static_cast<int64_t>(highest);
}

// Appends every conversation of `from` to the one of the same key in `into`, moving the records:
// a scan holds each record once, in the container the caller shows and exports.
template <typename Map>
void MoveConversations(Map& from, Map& into) {
  for (auto& [key, list] : from) {
    auto& target = into[key];
    if (target.empty()) {
      target = std::move(list);
    } else {
      target.insert(target.end(), std::make_move_iterator(list.begin()),
                    std::make_move_iterator(list.end()));
    }
  }
  from.clear();
}

}  // namespace

int BackupEngine::ScanMessages(MessagesByChat& messages) {
  // The messages extractor gathers into `messagesByChat`; the caller's container takes them over.
  messagesByChat.clear();
  const ProgressReport report{callback, callbackUser, progress, step / 2};
  uint64_t highest = static_cast<uint64_t>(messagesLimit);
  InsideFile sms, book;
  const std::string smsPath = DatabasePath(ScanCategory::kMessages);
  const std::string bookPath = DatabasePath(ScanCategory::kContacts);
  const std::string smsRead = ReaderPath(smsPath, sms), bookRead = ReaderPath(bookPath, book);
  DamageList found;
  const int rc = extractMessages(messagesByChat, smsRead, report, bookRead, highest, &found);
  NoteRefused(ScanCategory::kMessages, smsPath, sms);
  NoteDamage(ScanCategory::kMessages, found, {{smsRead, smsPath}, {bookRead, bookPath}});
  KeepLimit(messagesLimit, highest);
  MoveConversations(messagesByChat, messages);
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanContacts(ContactList& contacts) {
  uint64_t highest = static_cast<uint64_t>(contactsLimit);
  InsideFile book;
  const std::string bookPath = DatabasePath(ScanCategory::kContacts);
  const std::string bookRead = ReaderPath(bookPath, book);
  DamageList found;
  const int rc = extractContacts(bookRead, contacts, highest, &found);
  NoteRefused(ScanCategory::kContacts, bookPath, book);
  NoteDamage(ScanCategory::kContacts, found, {{bookRead, bookPath}});
  KeepLimit(contactsLimit, highest);
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanCallHistory(CallList& calls) {
  InsideFile store, book;
  const std::string storePath = DatabasePath(ScanCategory::kCallHistory);
  const std::string bookPath = DatabasePath(ScanCategory::kContacts);
  const std::string storeRead = ReaderPath(storePath, store), bookRead = ReaderPath(bookPath, book);
  DamageList found;
  const int rc = extractCalls(calls, storeRead, bookRead, &found);
  NoteRefused(ScanCategory::kCallHistory, storePath, store);
  NoteDamage(ScanCategory::kCallHistory, found, {{storeRead, storePath}, {bookRead, bookPath}});
  return FinishDatabaseCategory(rc);
}

// Notes come from the legacy notes database and from the Notes app's store (iOS 9 on), legacy
// ones first. A backup with only one of them reads that one; with neither, the legacy database
// is reported missing as before.
int BackupEngine::ScanNotes(NoteList& notes) {
  notes.clear();
  const std::string legacyPath = DatabasePath(ScanCategory::kNotes);
  std::string storePath;
  for (const std::string_view id : {kNoteStoreFileId, kNoteStoreHomeFileId}) {
    const std::u16string path = PathOf(id);
    if (path.empty() || ProbeBackupFile(path) == InsideRefusal::kMissing) continue;
    storePath = Utf16ToUtf8(path);
    break;
  }
  const bool hasLegacy = !legacyPath.empty() && EntryExists(legacyPath);
  int rc = kOk;
  if (hasLegacy || storePath.empty()) {
    InsideFile file;
    const std::string read = ReaderPath(legacyPath, file);
    DamageList found;
    rc = extractNotes(read, notes, &found);
    NoteRefused(ScanCategory::kNotes, legacyPath, file);
    NoteDamage(ScanCategory::kNotes, found, {{read, legacyPath}});
  }
  if (!storePath.empty()) {
    InsideFile file;
    const std::string read = ReaderPath(storePath, file);
    DamageList found;
    const int storeRc = extractNoteStore(read, notes, &found);
    NoteRefused(ScanCategory::kNotes, storePath, file);
    NoteDamage(ScanCategory::kNotes, found, {{read, storePath}});
    if (!hasLegacy) rc = storeRc;
  }
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanWhatsApp(WhatsAppChats& chats) {
  // The engine's map gathers the chats; the caller's container gets a copy.
  whatsAppChats.clear();
  InsideFile file;
  const std::string path = DatabasePath(ScanCategory::kWhatsApp);
  const std::string read = ReaderPath(path, file);
  DamageList found;
  const int rc = extractWhatsApp(read, whatsAppChats, &found);
  NoteRefused(ScanCategory::kWhatsApp, path, file);
  NoteDamage(ScanCategory::kWhatsApp, found, {{read, path}});
  MoveConversations(whatsAppChats, chats);
  progress += step;
  const int answer = Report(progress);
  return rc != kOk ? rc : answer;
}

int BackupEngine::ScanCalendar(CalendarList& events) {
  events.clear();
  // A backup without a calendar database (a phone that never had one, an older backup) holds no
  // events, which is no failure; anything in its place is read and refused as usual.
  const std::string path = DatabasePath(ScanCategory::kCalendar);
  if (path.empty() || !EntryExists(path)) return FinishDatabaseCategory(kOk);
  InsideFile file;
  const std::string read = ReaderPath(path, file);
  DamageList found;
  const int rc = extractCalendar(read, events, &found);
  NoteRefused(ScanCategory::kCalendar, path, file);
  NoteDamage(ScanCategory::kCalendar, found, {{read, path}});
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanSafariBookmarks(BookmarkList& bookmarks) {
  bookmarks.clear();
  // A backup without Safari's bookmarks holds none, which is no failure.
  const std::string path = DatabasePath(ScanCategory::kSafariBookmark);
  if (path.empty() || !EntryExists(path)) return FinishDatabaseCategory(kOk);
  InsideFile file;
  const std::string read = ReaderPath(path, file);
  DamageList found;
  const int rc = extractSafariBookmarks(read, bookmarks, &found);
  NoteRefused(ScanCategory::kSafariBookmark, path, file);
  NoteDamage(ScanCategory::kSafariBookmark, found, {{read, path}});
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanReminders(ReminderList& reminders) {
  reminders.clear();
  // Every store of the Reminders app (one per account), then the calendar's reminder rows of an
  // older phone; a backup with neither holds no reminders, which is no failure. A store that
  // fails to open does not keep the others' reminders back.
  std::vector<std::string> paths;
  for (const std::string& fileId : findReminderStores(manifest))
    paths.push_back(Utf16ToUtf8(PathOf(fileId)));
  const std::string calendar = DatabasePath(ScanCategory::kReminder);
  int rc = kOk;
  for (size_t i = 0; i <= paths.size(); ++i) {
    const bool inCalendar = i == paths.size();
    const std::string& path = inCalendar ? calendar : paths[i];
    if (path.empty() || !EntryExists(path)) continue;
    InsideFile file;
    const std::string read = ReaderPath(path, file);
    DamageList found;
    const int one = inCalendar ? extractCalendarReminders(read, reminders, &found)
                               : extractReminderStore(read, reminders, &found);
    NoteRefused(ScanCategory::kReminder, path, file);
    NoteDamage(ScanCategory::kReminder, found, {{read, path}});
    if (one != kOk) rc = one;
  }
  return FinishDatabaseCategory(rc);
}

std::string BackupEngine::DatabasePath(ScanCategory category) const {
  if (category == ScanCategory::kWhatsApp) {
    const std::string fileId = findWhatsAppDatabase(manifest);
    return fileId.empty() ? std::string() : Utf16ToUtf8(PathOf(fileId));
  }
  // The first of the category's databases that the backup holds; the last one when none is.
  const auto& databases = InfoOf(category).databases;
  std::u16string path;
  for (size_t i = 0; i < databases.size() && !databases[i].empty(); ++i) {
    path = PathOf(databases[i]);
    const bool last = i + 1 == databases.size() || databases[i + 1].empty();
    if (last || ProbeBackupFile(path) != InsideRefusal::kMissing) break;
  }
  return Utf16ToUtf8(path);
}

// The table dumps number recovered rows after the highest key the scan met (or the default
// limit before a scan); they never reuse a key of a live row either way.
// They run beside a finished scan, which has already named what it skipped.
int BackupEngine::ExportMessagesCsv(const std::string& destination) {
  InsideFile file;
  return dumpMessages(ReaderPath(DatabasePath(ScanCategory::kMessages), file, false), destination,
                      static_cast<uint64_t>(std::max<int64_t>(messagesLimit, 0)));
}

int BackupEngine::ExportContactsCsv(const std::string& destination) {
  InsideFile file;
  return dumpContacts(ReaderPath(DatabasePath(ScanCategory::kContacts), file, false), destination,
                      static_cast<uint64_t>(std::max<int64_t>(contactsLimit, 0)));
}

}  // namespace qm
