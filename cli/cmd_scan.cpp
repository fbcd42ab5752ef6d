// quellmira-cli scan <folder> [--only cat,...] [--json FILE] [--password TEXT]: runs a whole
// scan of one backup as the desktop program does, with a progress bar on stderr, and prints the
// records found per category. Ctrl-C asks the scan to stop; it ends at its next progress report.
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/backup_summary.h"
#include "cli/command_registry.h"
#include "engine/backup_engine.h"
#include "engine/scan_worker.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm::cli {
namespace {

using nlohmann::json;

// The categories in the order of the scan, as listed and written.
constexpr ScanCategory kListed[] = {
    ScanCategory::kCameraRoll, ScanCategory::kPhotoStream,        ScanCategory::kAppPhotos,
    ScanCategory::kAppVideos,  ScanCategory::kMessages,           ScanCategory::kMessageAttachments,
    ScanCategory::kContacts,   ScanCategory::kCallHistory,        ScanCategory::kNotes,
    ScanCategory::kWhatsApp,   ScanCategory::kWhatsAppAttachments};

volatile std::sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) {
  gInterrupted = 1;
}

std::string Text(const std::u16string& s) {
  return Utf16ToUtf8(s);
}

// The bar on stderr when it is a terminal; one line per category otherwise.
class TerminalSink : public ScanMessageSink {
 public:
  TerminalSink() : live_(::isatty(STDERR_FILENO) != 0) {}

  void Post(int message, int wParam) override {
    if (message == kMsgBackupOpened && wParam == kWrongPasswordParam) {
      EndLine();
      std::fprintf(stderr, "wrong password\n");
    }
  }
  void ShowProgress(int percent) override {
    percent_ = percent;
    Draw();
  }
  void CategoryStarted(ScanCategory category) override {
    category_.store(static_cast<int>(category));
    if (live_)
      Draw();
    else
      std::fprintf(stderr, "scanning %s\n", std::string(CategoryName(category)).c_str());
  }
  void SourceUnavailable() override { std::fprintf(stderr, "the backup cannot be opened\n"); }

  // Ends the bar's line before other output.
  void EndLine() {
    if (live_ && drawn_.exchange(false)) std::fputc('\n', stderr);
  }

 private:
  void Draw() {
    if (!live_) return;
    constexpr int kWidth = 30;
    const int percent = percent_.load();
    const int filled = percent * kWidth / 100;
    const int category = category_.load();
    const std::string name =
        category < 0 ? "opening" : std::string(CategoryName(static_cast<ScanCategory>(category)));
    std::fprintf(stderr, "\r[%s%s] %3d%%  %-22s", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), percent, name.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  const bool live_;
  std::atomic<int> percent_{0};
  std::atomic<int> category_{-1};
  std::atomic<bool> drawn_{false};
};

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
    default:
      return json::array();
  }
}

json DeviceJson(const BackupInfo& info) {
  return {{"encrypted", info.encrypted},         {"lastBackupDate", info.lastBackupDate},
          {"phoneNumber", info.phoneNumber},     {"serialNumber", info.serialNumber},
          {"folderPath", Text(info.folderPath)}, {"displayName", Text(info.displayName)}};
}

std::string ReasonOf(int code) {
  switch (code) {
    case kStopped:
      return "stopped";
    case kInvalidInput:
      return "a file is missing or not what was expected";
    case kWrongPassword:
      return "wrong password";
    case kManifestOpen:
      return "the manifest cannot be opened";
    case kQueryFailed:
      return "the manifest query failed";
    default:
      return "error";
  }
}

struct ScanCommandOptions {
  std::string folder;
  std::string only;
  std::string jsonFile;
  std::string password;
};

bool ParseOnly(const std::string& list, ScanOptions& options) {
  if (list.empty()) {
    options = ScanOptions::All();
    return true;
  }
  std::stringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (name.empty()) continue;
    const std::optional<ScanCategory> category = CategoryFromName(name);
    if (!category) {
      Fail("unknown category '" + name + "'");
      return false;
    }
    options.Set(*category);
  }
  return true;
}

void RunScan(const ScanCommandOptions& opt) {
  ScanOptions options;
  if (!ParseOnly(opt.only, options)) return;
  BackupInfo info;
  std::error_code error;
  const std::string folder = std::filesystem::absolute(opt.folder, error).lexically_normal();
  if (error || LoadBackupInfoFromFolder(info, Utf8ToUtf16(folder)) != 0) {
    Fail("no backup in " + opt.folder + ": cannot open its Info.plist");
    return;
  }
  const BackupInfo device = info;

  BackupEngine engine;
  TerminalSink sink;
  ScanControl control(&sink);
  ScanResults results;
  std::unique_ptr<IPhoneRecoveryParse> source = PrepareScan(engine, info, results, control);

  gInterrupted = 0;
  struct sigaction action = {}, previous = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous);
  std::thread worker(
      [&] { RunScanWorker(*source, options, Utf8ToUtf16(opt.password), results, control); });
  bool stopAsked = false;
  while (!control.finished()) {
    if (gInterrupted != 0 && !stopAsked) {
      control.RequestStop();
      stopAsked = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  worker.join();
  ::sigaction(SIGINT, &previous, nullptr);
  sink.EndLine();

  const int result = control.lastResult();
  std::printf("%-22s %8s %8s\n", "category", "live", "deleted");
  for (const ScanCategory c : kListed) {
    if (!options.Has(c)) continue;
    const CategoryCount count = CountOf(results, c);
    std::printf("%-22s %8zu %8zu\n", std::string(CategoryName(c)).c_str(), count.live,
                count.deleted);
  }
  std::printf("result: %d\n", result);

  if (!opt.jsonFile.empty()) {
    json out = json::object();
    for (const ScanCategory c : kListed)
      out[std::string(CategoryName(c))] = CategoryJson(results, c);
    out["device"] = DeviceJson(device);
    out["result"] = result;
    std::ofstream file(opt.jsonFile, std::ios::binary | std::ios::trunc);
    file << out.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    if (!file) {
      Fail("cannot write " + opt.jsonFile);
      return;
    }
  }
  if (result != kOk)
    Fail("scan ended with code " + std::to_string(result) + ": " + ReasonOf(result));
}

const CommandRegistration kRegistration([](CLI::App& app) {
  auto* cmd = app.add_subcommand("scan", "Scan one backup folder and count what it holds");
  auto opt = std::make_shared<ScanCommandOptions>();
  cmd->add_option("folder", opt->folder, "The backup folder")->required();
  cmd->add_option("--only", opt->only,
                  "Comma-separated categories: camera_roll, photo_stream, app_photos, "
                  "app_videos, messages, message_attachments, contacts, call_history, notes, "
                  "whatsapp, whatsapp_attachments (default: all)");
  cmd->add_option("--json", opt->jsonFile, "Write every record found to this JSON file");
  cmd->add_option("--password", opt->password, "Password of an encrypted backup");
  cmd->callback([opt] { RunScan(*opt); });
});

}  // namespace
}  // namespace qm::cli
