// The recover run's documents written at its end: the table documents and dumps, the readable
// tables, the front page and the checksums of every file the run wrote.
#include <algorithm>
#include <cerrno>

#include "engine/category_table.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/document_file.h"
#include "results/export/export_manifest.h"
#include "results/export/recover_run.h"
#include "results/export/time_text.h"
#include "results/export/unique_path.h"

namespace qm {
namespace {

// "in 1 chat", "in 3 chats".
std::string Counted(size_t n, const char* one, const char* many) {
  return "in " + std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string RecoverRun::DocumentPath(Doc doc) {
  std::string& path = docPaths_[doc];
  if (!path.empty()) return path;
  // A document of an earlier run in the same second keeps its name; this run's gets "(n)".
  switch (doc) {
    case kCallsDoc:
      MakeDirectories(KindFolder(ItemKind::kCallHistory));
      path = UniquePath(KindFolder(ItemKind::kCallHistory), "CallHistory_" + stamp_, ".html");
      break;
    case kNotesDoc:
      MakeDirectories(KindFolder(ItemKind::kNotes));
      path = UniquePath(KindFolder(ItemKind::kNotes), "Notes_" + stamp_, ".html");
      break;
    case kCalendarDoc:
      MakeDirectories(KindFolder(ItemKind::kCalendar));
      path = UniquePath(KindFolder(ItemKind::kCalendar), "Calendar_" + stamp_, ".html");
      break;
    case kRemindersDoc:
      MakeDirectories(KindFolder(ItemKind::kReminders));
      path = UniquePath(KindFolder(ItemKind::kReminders), "Reminders_" + stamp_, ".html");
      break;
    case kSafariDoc:
      MakeDirectories(KindFolder(ItemKind::kSafariBookmarks));
      path =
          UniquePath(KindFolder(ItemKind::kSafariBookmarks), "SafariBookmarks_" + stamp_, ".html");
      break;
    case kContactsDoc:
      MakeDirectories(KindFolder(ItemKind::kContacts));
      contactsFolder_ = UniquePath(KindFolder(ItemKind::kContacts), stamp_, "");
      if (!contactsFolder_.empty()) {
        MakeDirectories(contactsFolder_);
        path = JoinPath(contactsFolder_, "Contacts.html");
      }
      break;
    default:
      break;
  }
  return path;
}

void RecoverRun::AddTableRow(Doc doc, std::string row) {
  const std::string path = DocumentPath(doc);
  if (path.empty()) {
    ReportPath(100, EEXIST, destination_);
    return;
  }
  bodies_[doc] += row;
  ReportPath(100, 0, path);
}

bool RecoverRun::WriteFinished(const std::string& path, std::string_view bytes) {
  BeginItem();
  if (path.empty()) return false;
  const int rc = WriteDocument(path, bytes);
  if (rc != kOk) {
    ReportPath(100, rc, path);
    return false;
  }
  Wrote(path);
  return true;
}

void RecoverRun::WriteDocuments() {
  // Files written here report only when they fail: their items have their lines already. The
  // table dumps get free names like every other file: an earlier export's dump stays whole.
  if (conversationsWritten_ && input_.source != nullptr) {
    const std::string csv = UniquePath(KindFolder(ItemKind::kMessages), "sms", ".csv");
    BeginItem();
    if (const int rc = input_.source->ExportMessagesCsv(csv)) ReportPath(100, rc, csv);
    if (PathTaken(csv)) {
      Wrote(csv);
      tallies_[static_cast<int>(ItemKind::kMessages)].entries.push_back(
          {"The message table as the database stores it, for putting the messages back",
           {{"raw table", Relative(csv)}}});
    }
  }
  // Each table document with its item kind and its line on the front page.
  struct TableDoc {
    Doc doc;
    ItemKind kind;
    const char* entry;
  };
  constexpr TableDoc kTableDocs[] = {{kCallsDoc, ItemKind::kCallHistory, "All calls"},
                                     {kNotesDoc, ItemKind::kNotes, "All notes"},
                                     {kContactsDoc, ItemKind::kContacts, "All contacts"},
                                     {kCalendarDoc, ItemKind::kCalendar, "All events"},
                                     {kSafariDoc, ItemKind::kSafariBookmarks, "All bookmarks"},
                                     {kRemindersDoc, ItemKind::kReminders, "All reminders"}};
  for (const auto& [doc, kind, entry] : kTableDocs) {
    if (bodies_[doc].empty()) continue;
    Tally& tally = tallies_[static_cast<int>(kind)];
    const std::string& path = docPaths_[doc];
    if (WriteFinished(path, templates_[doc].header + bodies_[doc] + templates_[doc].tail))
      tally.entries.push_back({entry, {{"page", Relative(path)}}});
    if (doc == kContactsDoc && !contactsFolder_.empty() && input_.source != nullptr) {
      const std::string csv = JoinPath(contactsFolder_, "Contacts.csv");
      BeginItem();
      if (const int rc = input_.source->ExportContactsCsv(csv)) ReportPath(100, rc, csv);
      if (PathTaken(csv)) {
        Wrote(csv);
        tally.entries.push_back(
            {"The contact table as the database stores it", {{"raw table", Relative(csv)}}});
      }
    }
  }
}

void RecoverRun::WriteReadableTables() {
  struct Table {
    ItemKind kind;
    const CsvTable& table;
    std::string folder;
    std::string stem;
    const char* entry;  // its line on the front page
  };
  const Table tables[] = {
      {ItemKind::kMessages, messagesTable_, KindFolder(ItemKind::kMessages), "Messages_" + stamp_,
       "All messages"},
      {ItemKind::kContacts, contactsTable_, contactsFolder_, "Contacts_" + stamp_, "All contacts"},
      {ItemKind::kCallHistory, callsTable_, KindFolder(ItemKind::kCallHistory),
       "CallHistory_" + stamp_, "All calls"},
      {ItemKind::kNotes, notesTable_, KindFolder(ItemKind::kNotes), "Notes_" + stamp_, "All notes"},
      {ItemKind::kWhatsApp, whatsAppTable_, KindFolder(ItemKind::kWhatsApp), "WhatsApp_" + stamp_,
       "All chats"},
      {ItemKind::kCalendar, calendarTable_, KindFolder(ItemKind::kCalendar), "Calendar_" + stamp_,
       "All events"},
      {ItemKind::kSafariBookmarks, safariTable_, KindFolder(ItemKind::kSafariBookmarks),
       "SafariBookmarks_" + stamp_, "All bookmarks"},
      {ItemKind::kReminders, remindersTable_, KindFolder(ItemKind::kReminders),
       "Reminders_" + stamp_, "All reminders"},
  };
  for (const Table& t : tables) {
    if (t.table.records() == 0 || t.folder.empty() || cancelled_) continue;
    const std::string path = UniquePath(t.folder, t.stem, ".csv");
    if (!WriteFinished(path, t.table.bytes())) continue;
    // Beside the page of all records when there is one; a line of its own for conversations.
    std::vector<IndexEntry>& entries = tallies_[static_cast<int>(t.kind)].entries;
    const IndexLink link{"table for spreadsheets", Relative(path)};
    const bool conversations = t.kind == ItemKind::kMessages || t.kind == ItemKind::kWhatsApp;
    if (!conversations && !entries.empty() && entries.front().name == t.entry)
      entries.front().links.push_back(link);
    else
      entries.insert(entries.begin(), {t.entry, {link}});
  }
}

void RecoverRun::WriteIndexAndChecksums() {
  if (written_.empty()) return;  // nothing exported: no front page either
  indexPath_ = UniquePath(destination_, "index", ".html");
  manifestPath_ = UniquePath(destination_, "export-manifest", ".csv");
  checksumsPath_ = UniquePath(destination_, "SHA256SUMS", "");

  IndexFacts facts;
  facts.device = input_.device;
  if (facts.device.displayName.empty()) facts.device.displayName = input_.deviceName;
  if (facts.device.folderPath.empty()) facts.device.folderPath = Utf8ToUtf16(input_.backupFolder);
  facts.started = LocalDateText(started_);
  facts.program = ProgramNameAndVersion();
  facts.manifest = Relative(manifestPath_);
  facts.checksums = Relative(checksumsPath_);
  // The categories in the order of the scan's listing, each with the folder it writes into.
  for (const CategoryInfo& info : Categories()) {
    if (info.itemKind == 0) continue;
    const auto kind = static_cast<ItemKind>(info.itemKind);
    Tally& tally = tallies_[info.itemKind];
    if (tally.live + tally.deleted == 0 && tally.entries.empty()) continue;
    IndexCategory category;
    category.name = info.exportName;
    category.unit = info.exportUnit;
    category.live = tally.live;
    category.deleted = tally.deleted;
    category.hasDeleted = info.hasDeleted;
    if (DirectoryExists(Folder(info.exportFolder))) category.folder = info.exportFolder;
    if (kind == ItemKind::kMessages)
      category.detail = Counted(tally.groups, "conversation", "conversations");
    if (kind == ItemKind::kWhatsApp) category.detail = Counted(tally.groups, "chat", "chats");
    category.entries = std::move(tally.entries);
    facts.categories.push_back(std::move(category));
  }
  const TemplateDoc& index = templates_[kIndexDoc];
  WriteFinished(indexPath_, index.header + IndexBody(facts) + index.tail);

  // Every file of this run, each once, by its path in the export.
  std::vector<std::string> paths = written_;
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<ExportedFile> files;
  for (const std::string& path : paths) {
    ExportedFile file;
    file.path = Relative(path);
    if (const int rc = HashFile(path, file)) {
      BeginItem();
      ReportPath(100, rc, path);
      continue;
    }
    files.push_back(std::move(file));
  }
  ExportFacts about;
  about.backupFolder =
      input_.backupFolder.empty() ? Utf16ToUtf8(facts.device.folderPath) : input_.backupFolder;
  about.device = Utf16ToUtf8(facts.device.displayName);
  about.program = facts.program;
  about.started = IsoLocalTime(started_);
  about.finished = IsoLocalTime(std::time(nullptr));
  if (!WriteFinished(manifestPath_, ExportManifestCsv(about, files))) return;
  ExportedFile manifest;
  manifest.path = Relative(manifestPath_);
  if (HashFile(manifestPath_, manifest) == kOk) files.push_back(std::move(manifest));
  WriteFinished(checksumsPath_, Sha256Sums(files));
}

}  // namespace qm
