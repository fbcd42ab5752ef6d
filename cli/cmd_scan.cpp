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

json MediaJson(const MediaFile& f) {
  return {{"size", f.size}, {"name", Text(f.name)}, {"path", Text(f.path)}};
}

json AttachmentJson(const AttachmentFile& f) {
  return {{"tag", f.tag}, {"size", f.size}, {"name", Text(f.name)}, {"path", Text(f.path)}};
}

json AppMediaJson(const AppMediaFile& f) {
  return {{"size", f.size}, {"app", Text(f.app)}, {"name", Text(f.name)}, {"path", Text(f.path)}};
}

json SmsJson(const SmsMessage& m) {
  return {{"deleted", m.deleted},
          {"isFromMe", m.isFromMe},
          {"rowId", m.rowId},
          {"handleId", m.handleId},
          {"date", Text(m.date)},
          {"address", Text(m.address)},
          {"contactName", Text(m.contactName)},
          {"text", Text(m.text)},
          {"attachmentName", Text(m.attachmentName)}};
}

json ContactJson(const ContactEntry& c) {
  return {{"deleted", c.deleted},
          {"email", Text(c.email)},
          {"postalAddress", Text(c.postalAddress)},
          {"socialProfile", Text(c.socialProfile)},
          {"homePage", Text(c.homePage)},
          {"phones", Text(c.phones)},
          {"company", Text(c.company)},
          {"name", Text(c.name)}};
}

json CallJson(const CallEntry& c) {
  return {{"deleted", c.deleted},       {"isIncoming", c.isIncoming},
          {"duration", c.duration},     {"date", Text(c.date)},
          {"address", Text(c.address)}, {"contactName", Text(c.contactName)}};
}

json NoteJson(const NoteEntry& n) {
  return {{"deleted", n.deleted},
          {"noteId", n.noteId},
          {"date", Text(n.date)},
          {"title", Text(n.title)},
          {"body", Text(n.body)}};
}

json EventJson(const CalendarEvent& e) {
  return {{"deleted", e.deleted},         {"allDay", e.allDay},    {"title", Text(e.title)},
          {"start", Text(e.start)},       {"end", Text(e.end)},    {"location", Text(e.location)},
          {"calendar", Text(e.calendar)}, {"notes", Text(e.notes)}};
}

json WaJson(const WaMessage& m) {
  return {{"deleted", m.deleted},
          {"isFromMe", m.isFromMe},
          {"rowId", m.rowId},
          {"sessionId", m.sessionId},
          {"memberId", m.memberId},
          {"mediaId", m.mediaId},
          {"date", Text(m.date)},
          {"senderName", Text(m.senderName)},
          {"text", Text(m.text)},
          {"senderId", Text(m.senderId)},
          {"chatNames", Text(m.chatNames)},
          {"chatIds", Text(m.chatIds)},
          {"chatTitle", Text(m.chatTitle)},
          {"extra", Text(m.extra)}};
}

template <typename Record, typename ToJson>
json ListJson(const std::vector<Record>& records, ToJson toJson) {
  json out = json::array();
  for (const Record& r : records)
    out.push_back(toJson(r));
  return out;
}

// Groups of app media flattened in group order; each record names its app.
json GroupsJson(const AppMediaGroups& groups) {
  json out = json::array();
  for (const auto& [app, files] : groups)
    for (const AppMediaFile& f : files)
      out.push_back(AppMediaJson(f));
  return out;
}

// Conversations and chats: one object per key with its messages.
template <typename Record, typename ToJson>
json ChatsJson(const std::map<int32_t, std::vector<Record>>& chats, const char* keyName,
               ToJson toJson) {
  json out = json::array();
  for (const auto& [key, messages] : chats)
    out.push_back({{keyName, key}, {"messages", ListJson(messages, toJson)}});
  return out;
}

json CategoryJson(const ScanResults& r, ScanCategory c) {
  switch (c) {
    case ScanCategory::kCameraRoll:
      return ListJson(r.cameraRoll, MediaJson);
    case ScanCategory::kPhotoStream:
      return ListJson(r.photoStream, MediaJson);
    case ScanCategory::kAppPhotos:
      return GroupsJson(r.appPhotos);
    case ScanCategory::kAppVideos:
      return GroupsJson(r.appVideos);
    case ScanCategory::kMessages:
      return ChatsJson(r.messages, "handleId", SmsJson);
    case ScanCategory::kMessageAttachments:
      return ListJson(r.messageAttachments, AttachmentJson);
    case ScanCategory::kContacts:
      return ListJson(r.contacts, ContactJson);
    case ScanCategory::kCallHistory:
      return ListJson(r.callHistory, CallJson);
    case ScanCategory::kNotes:
      return ListJson(r.notes, NoteJson);
    case ScanCategory::kWhatsApp:
      return ChatsJson(r.whatsApp, "sessionId", WaJson);
    case ScanCategory::kWhatsAppAttachments:
      return ListJson(r.whatsAppAttachments, MediaJson);
    case ScanCategory::kCalendar:
      return ListJson(r.calendar, EventJson);
    default:
      return json::array();
  }
}

json DeviceJson(const BackupInfo& info) {
  return {{"encrypted", info.encrypted},         {"lastBackupDate", info.lastBackupDate},
          {"phoneNumber", info.phoneNumber},     {"serialNumber", info.serialNumber},
          {"folderPath", Text(info.folderPath)}, {"displayName", Text(info.displayName)}};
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

  if (!opt.jsonFile.empty()) {
    json out = json::object();
    for (const ScanCategory c : Listed())
      out[std::string(CategoryName(c))] = CategoryJson(results, c);
    out["device"] = DeviceJson(device);
    out["result"] = result;
    out["open_result"] = results.openResult;
    json categoryResults = json::object();
    for (const auto& [category, code] : results.categoryResults)
      if (options.Has(category)) categoryResults[std::string(CategoryName(category))] = code;
    out["category_results"] = categoryResults;
    json skipped = json::array();
    for (const SkippedFile& file : results.skippedFiles)
      skipped.push_back({{"file", file.file},
                         {"device_file", file.deviceFile},
                         {"reason", std::string(file.Reason())}});
    out["skipped_files"] = skipped;
    std::ofstream file(opt.jsonFile, std::ios::binary | std::ios::trunc);
    file << out.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    if (!file) {
      Fail("cannot write " + opt.jsonFile);
      return;
    }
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
