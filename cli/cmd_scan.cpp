// quellmira-cli scan <folder> [--only cat,...] [--json FILE] [--password-stdin]: runs a whole
// scan of one backup as the desktop program does, with a progress bar on stderr, and prints the
// records found per category. Ctrl-C asks the scan to stop; it ends at its next progress report.
#include <string.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "cli/backup_summary.h"
#include "cli/command_registry.h"
#include "cli/password_input.h"
#include "cli/record_json.h"
#include "cli/scan_session.h"
#include "engine/category_table.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm::cli {
namespace {

using nlohmann::json;

// The categories a scan fills, in the order they are listed and written.
std::vector<ScanCategory> Listed() {
  std::vector<ScanCategory> listed;
  for (const CategoryInfo& info : Categories())
    if (info.step != ScanStep::kNone) listed.push_back(info.category);
  return listed;
}

std::string Text(const std::u16string& s) {
  return Utf16ToUtf8(s);
}

RecordJson MediaJson(const MediaFile& f) {
  return {{"size", f.size}, {"name", f.name}, {"path", f.path}};
}

RecordJson AttachmentJson(const AttachmentFile& f) {
  return {{"tag", f.tag}, {"size", f.size}, {"name", f.name}, {"path", f.path}};
}

RecordJson AppMediaJson(const AppMediaFile& f) {
  return {{"size", f.size}, {"app", f.app}, {"name", f.name}, {"path", f.path}};
}

RecordJson SmsJson(const SmsMessage& m) {
  return {{"deleted", m.deleted},
          {"isFromMe", m.isFromMe},
          {"rowId", m.rowId},
          {"handleId", m.handleId},
          {"date", m.date},
          {"address", m.address},
          {"contactName", m.contactName},
          {"text", m.text},
          {"attachmentName", m.attachmentName}};
}

RecordJson ContactJson(const ContactEntry& c) {
  return {{"deleted", c.deleted},
          {"email", c.email},
          {"postalAddress", c.postalAddress},
          {"socialProfile", c.socialProfile},
          {"homePage", c.homePage},
          {"phones", c.phones},
          {"company", c.company},
          {"name", c.name}};
}

RecordJson CallJson(const CallEntry& c) {
  return {{"deleted", c.deleted}, {"isIncoming", c.isIncoming}, {"duration", c.duration},
          {"date", c.date},       {"address", c.address},       {"contactName", c.contactName}};
}

RecordJson NoteJson(const NoteEntry& n) {
  return {{"deleted", n.deleted}, {"noteId", n.noteId}, {"date", n.date},
          {"title", n.title},     {"body", n.body},     {"created", n.created},
          {"folder", n.folder},   {"locked", n.locked}, {"recentlyDeleted", n.recentlyDeleted}};
}

RecordJson EventJson(const CalendarEvent& e) {
  return {{"deleted", e.deleted},   {"allDay", e.allDay}, {"title", e.title},
          {"start", e.start},       {"end", e.end},       {"location", e.location},
          {"calendar", e.calendar}, {"notes", e.notes}};
}

RecordJson BookmarkJson(const SafariBookmark& b) {
  return {{"deleted", b.deleted}, {"title", b.title}, {"url", b.url}, {"folder", b.folder}};
}

RecordJson ReminderJson(const ReminderEntry& r) {
  return {{"deleted", r.deleted},
          {"title", r.title},
          {"due", r.due},
          {"completed", r.completed != 0},
          {"completedDate", r.completedDate},
          {"notes", r.notes},
          {"list", r.list}};
}

RecordJson WaJson(const WaMessage& m) {
  return {{"deleted", m.deleted},     {"isFromMe", m.isFromMe},
          {"rowId", m.rowId},         {"sessionId", m.sessionId},
          {"memberId", m.memberId},   {"mediaId", m.mediaId},
          {"date", m.date},           {"senderName", m.senderName},
          {"text", m.text},           {"senderId", m.senderId},
          {"chatNames", m.chatNames}, {"chatIds", m.chatIds},
          {"chatTitle", m.chatTitle}, {"extra", m.extra}};
}

// The scan's document, written as it is made: a record's JSON at a time, one record a line, so
// that its size never adds to the scan's memory.
class JsonWriter {
 public:
  explicit JsonWriter(const std::string& path) : file_(path, std::ios::binary | std::ios::trunc) {}
  ~JsonWriter() { Flush(); }
  void Raw(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  void Value(const json& j) { Raw(j.dump(-1, ' ', false, json::error_handler_t::replace)); }
  void Value(const RecordJson& record) {
    record.AppendTo(buffer_);
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  // `"name": ` with the separator the member before it needs.
  void Key(std::string_view name, bool& first) {
    Raw(first ? "\n" : ",\n");
    first = false;
    Value(json(std::string(name)));
    Raw(": ");
  }
  void Flush() {
    file_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  bool ok() const { return static_cast<bool>(file_); }

 private:
  static constexpr size_t kFlushBytes = 1 << 20;
  std::ofstream file_;
  std::string buffer_;
};

template <typename Record, typename ToJson>
void WriteList(JsonWriter& out, const std::vector<Record>& records, ToJson toJson) {
  out.Raw("[");
  bool first = true;
  for (const Record& r : records) {
    out.Raw(first ? "\n" : ",\n");
    first = false;
    out.Value(toJson(r));
  }
  out.Raw("]");
}

// Groups of app media flattened in group order; each record names its app.
void WriteGroups(JsonWriter& out, const AppMediaGroups& groups) {
  out.Raw("[");
  bool first = true;
  for (const auto& [app, files] : groups)
    for (const AppMediaFile& f : files) {
      out.Raw(first ? "\n" : ",\n");
      first = false;
      out.Value(AppMediaJson(f));
    }
  out.Raw("]");
}

// Conversations and chats: one object per key with its messages.
template <typename Record, typename ToJson>
void WriteChats(JsonWriter& out, const std::map<int32_t, std::vector<Record>>& chats,
                const char* keyName, ToJson toJson) {
  out.Raw("[");
  bool first = true;
  for (const auto& [key, messages] : chats) {
    out.Raw(first ? "\n{" : ",\n{");
    first = false;
    out.Value(json(keyName));
    out.Raw(": " + std::to_string(key) + ", \"messages\": ");
    WriteList(out, messages, toJson);
    out.Raw("}");
  }
  out.Raw("]");
}

void WriteCategory(JsonWriter& out, const ScanResults& r, ScanCategory c) {
  switch (c) {
    case ScanCategory::kCameraRoll:
      return WriteList(out, r.cameraRoll, MediaJson);
    case ScanCategory::kPhotoStream:
      return WriteList(out, r.photoStream, MediaJson);
    case ScanCategory::kAppPhotos:
      return WriteGroups(out, r.appPhotos);
    case ScanCategory::kAppVideos:
      return WriteGroups(out, r.appVideos);
    case ScanCategory::kMessages:
      return WriteChats(out, r.messages, "handleId", SmsJson);
    case ScanCategory::kMessageAttachments:
      return WriteList(out, r.messageAttachments, AttachmentJson);
    case ScanCategory::kContacts:
      return WriteList(out, r.contacts, ContactJson);
    case ScanCategory::kCallHistory:
      return WriteList(out, r.callHistory, CallJson);
    case ScanCategory::kNotes:
      return WriteList(out, r.notes, NoteJson);
    case ScanCategory::kWhatsApp:
      return WriteChats(out, r.whatsApp, "sessionId", WaJson);
    case ScanCategory::kWhatsAppAttachments:
      return WriteList(out, r.whatsAppAttachments, MediaJson);
    case ScanCategory::kCalendar:
      return WriteList(out, r.calendar, EventJson);
    case ScanCategory::kSafariBookmark:
      return WriteList(out, r.safariBookmarks, BookmarkJson);
    case ScanCategory::kReminder:
      return WriteList(out, r.reminders, ReminderJson);
    default:
      out.Raw("[]");
  }
}

json DeviceJson(const BackupInfo& info) {
  return {{"encrypted", info.encrypted},         {"lastBackupDate", info.lastBackupDate},
          {"phoneNumber", info.phoneNumber},     {"serialNumber", info.serialNumber},
          {"folderPath", Text(info.folderPath)}, {"displayName", Text(info.displayName)}};
}

// The scan's JSON document: every category's records, the device, the results and what could
// not be read. False when the file cannot be written.
bool WriteScanJson(const std::string& path, const ScanSession& session, const ScanOptions& options,
                   int result) {
  const ScanResults& results = session.results;
  JsonWriter out(path);
  out.Raw("{");
  bool first = true;
  for (const ScanCategory c : Listed()) {
    out.Key(CategoryName(c), first);
    WriteCategory(out, results, c);
  }
  out.Key("device", first);
  out.Value(DeviceJson(session.device));
  out.Key("result", first);
  out.Value(result);
  out.Key("open_result", first);
  out.Value(results.openResult);
  json categoryResults = json::object();
  for (const auto& [category, code] : results.categoryResults)
    if (options.Has(category)) categoryResults[std::string(CategoryName(category))] = code;
  out.Key("category_results", first);
  out.Value(categoryResults);
  json skipped = json::array();
  for (const SkippedFile& file : results.skippedFiles)
    skipped.push_back({{"file", file.file},
                       {"device_file", file.deviceFile},
                       {"reason", std::string(file.Reason())}});
  out.Key("skipped_files", first);
  out.Value(skipped);
  json damaged = json::object();
  for (const auto& [category, list] : results.damage) {
    if (!options.Has(category)) continue;
    json files = json::array();
    for (const DatabaseDamage& d : list)
      files.push_back({{"file", d.file},
                       {"text", d.Text()},
                       {"file_pages", d.damage.filePages},
                       {"declared_pages", d.damage.declaredPages},
                       {"missing_pages", d.damage.missingPages},
                       {"missing_free_pages", d.damage.missingFree},
                       {"cut_rows", d.damage.cutRows},
                       {"failure_code", d.failure.ResultCode()}});
    damaged[std::string(CategoryName(category))] = files;
  }
  out.Key("damaged", first);
  out.Value(damaged);
  out.Raw("\n}\n");
  out.Flush();
  return out.ok();
}

struct ScanCommandOptions {
  std::string folder;
  std::string only;
  std::string jsonFile;
  bool passwordFromStdin = false;
};

void RunScan(const ScanCommandOptions& opt) {
  ScanOptions options;
  if (!ParseCategories(opt.only, options)) return;
  ScanSession session;
  if (!LoadBackupFolder(opt.folder, session.device)) return;
  const BackupInfo& device = session.device;
  const ScanResults& results = session.results;
  // An encrypted backup's password is read from standard input or asked on the terminal.
  std::string password;
  if ((opt.passwordFromStdin || device.encrypted) &&
      !ReadPassword(opt.passwordFromStdin, password)) {
    Fail(opt.passwordFromStdin ? "no password on standard input"
                               : "the backup is encrypted and no password was given");
    return;
  }
  std::u16string password16 = Utf8ToUtf16(password);
  ::explicit_bzero(password.data(), password.size());
  const int result = RunScanSession(session, options, password16);
  std::fill(password16.begin(), password16.end(), u'\0');
  // Nothing of a locked backup was read: no table of zeros, no JSON.
  if (result == kWrongPassword || results.openResult == kWrongPassword) {
    FailWrongPassword("nothing was scanned");
    return;
  }

  std::printf("%-22s %8s %8s\n", "category", "live", "deleted");
  for (const ScanCategory c : Listed()) {
    if (!options.Has(c)) continue;
    const CategoryCount count = CountOf(results, c);
    std::printf("%-22s %8zu %8zu\n", std::string(CategoryName(c)).c_str(), count.live,
                count.deleted);
  }
  std::printf("result: %d\n", result);
  for (const std::string& warning : ScanWarnings(session, options))
    std::fprintf(stderr, "quellmira-cli: warning: %s\n", warning.c_str());

  if (!opt.jsonFile.empty() && !WriteScanJson(opt.jsonFile, session, options, result)) {
    Fail("cannot write " + opt.jsonFile);
    return;
  }
  if (const std::string failure = DecryptionFailure(session); !failure.empty()) {
    Fail(failure);
    return;
  }
  if (result != kOk)
    Fail("scan ended with code " + std::to_string(result) + ": " + ScanReasonOf(result));
}

const CommandRegistration kRegistration([](CLI::App& app) {
  auto* cmd = app.add_subcommand("scan", "Scan one backup folder and count what it holds");
  auto opt = std::make_shared<ScanCommandOptions>();
  cmd->add_option("folder", opt->folder, "The backup folder")->required();
  cmd->add_option("--only", opt->only, OnlyOptionHelp());
  cmd->add_option("--json", opt->jsonFile, "Write every record found to this JSON file");
  cmd->add_flag("--password-stdin", opt->passwordFromStdin,
                "Read the password of an encrypted backup from the first line of standard input "
                "(without it, the password is asked on the terminal)");
  cmd->callback([opt] { RunScan(*opt); });
});

}  // namespace
}  // namespace qm::cli
