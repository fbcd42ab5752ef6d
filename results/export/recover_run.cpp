#include "results/export/recover_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/conversation_writers.h"
#include "results/export/document_file.h"
#include "results/export/safe_name.h"
#include "results/export/table_rows.h"
#include "results/export/unique_path.h"

namespace qm {
namespace {

constexpr char kSuccess[] = "Success";

// Template file and title of each document, in the order they are loaded.
struct TemplateSpec {
  const char* file;
  const char16_t* title;
};
constexpr TemplateSpec kTemplates[] = {
    {"CallHistory.html", u"iPhone's Call History of "},   {"Notes.html", u"iPhone's Notes of "},
    {"contacts.html", u"iPhone's Contacts of "},          {"Sms.html", u"iPhone's Messages of "},
    {"WhatsApp.html", u"iPhone's WhatsApp Messages of "},
};

// The folders directly under the destination that a run writes into.
constexpr const char* kTopFolders[] = {"Camera Roll",
                                       "Photo Stream",
                                       "App Photos",
                                       "App Video",
                                       "Message",
                                       "Contacts",
                                       "CallHistory",
                                       "Notes",
                                       "Message Attachments",
                                       "WhatsApp Message",
                                       "WhatsApp Attachments"};

// Longest extension a conversation file gets (".html"), kept free when its name is cut.
constexpr size_t kLongestExtension = 5;

std::string StampOf(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// A folder of the form <name>-<stamp> whose whole name fits one component.
std::string StampedName(std::u16string_view name, const std::string& stamp) {
  return SafeName(name, kMaxComponentBytes - 1 - stamp.size()) + "-" + stamp;
}

// True when `inner` is `outer` or lies below it, both as the kernel resolves them (links
// followed; parts that do not exist yet taken as written).
bool LiesWithin(const std::string& inner, const std::string& outer) {
  std::error_code error;
  const std::filesystem::path a =
      std::filesystem::weakly_canonical(std::filesystem::absolute(inner, error), error);
  if (error) return false;
  const std::filesystem::path b =
      std::filesystem::weakly_canonical(std::filesystem::absolute(outer, error), error);
  if (error) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

template <typename Message>
const std::vector<Message>& MessagesOf(const std::map<int32_t, std::vector<Message>>* chats,
                                       int32_t key) {
  static const std::vector<Message> kNone;
  if (chats == nullptr) return kNone;
  const auto it = chats->find(key);
  return it == chats->end() ? kNone : it->second;
}

}  // namespace

std::string RecoverStatusText(int code) {
  if (code == 0) return kSuccess;
  if (code == kInvalidInput) return "A file is missing or not what was expected";
  char buffer[256];
  // The GNU strerror_r answers with a pointer that need not be `buffer`.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return text != nullptr ? text : "Error " + std::to_string(code);
}

std::string DefaultTemplateFolder() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  const size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return {};
  return buffer.substr(0, slash + 1) + "template";
}

RecoverRun::RecoverRun(RecoverInput input, RecoverObserver* observer)
    : input_(std::move(input)), observer_(observer) {}

int RecoverRun::Prepare() {
  if (const int rc = Check()) return rc;
  if (!DirectoryExists(destination_)) {
    if (const int rc = MakeDirectories(destination_)) {
      error_ =
          "cannot create the destination folder " + destination_ + ": " + RecoverStatusText(rc);
      return kStopped;
    }
  }
  prepared_ = true;
  return kOk;
}

int RecoverRun::Check() {
  prepared_ = false;
  destination_ = input_.destination;
  while (destination_.size() > 1 && destination_.back() == '/')
    destination_.pop_back();
  if (destination_.empty()) {
    error_ = "no destination folder given";
    return kStopped;
  }
  if (!IsValidUtf8(destination_)) {
    error_ = "the destination folder's name is not UTF-8: " + destination_;
    return kStopped;
  }
  if (!input_.backupFolder.empty() && LiesWithin(destination_, input_.backupFolder)) {
    error_ = "the destination " + destination_ + " lies inside the backup folder " +
             input_.backupFolder + "; choose a folder outside it";
    return kStopped;
  }
  // Every file goes below one of these folders; none of them may hold the backup (by a link,
  // or a backup folder that happens to bear such a name).
  for (const char* top : kTopFolders) {
    const std::string folder = Folder(top);
    if (!input_.backupFolder.empty() && LiesWithin(input_.backupFolder, folder)) {
      error_ = "the backup folder " + input_.backupFolder + " lies inside " + folder +
               ", where the export writes; choose another destination";
      return kStopped;
    }
  }
  const std::string folder =
      input_.templateFolder.empty() ? DefaultTemplateFolder() : input_.templateFolder;
  for (int i = 0; i < kDocCount; ++i) {
    const std::string path = JoinPath(folder, kTemplates[i].file);
    const int rc =
        LoadTemplate(path, std::u16string(kTemplates[i].title) + input_.deviceName, templates_[i]);
    if (rc != kOk) {
      error_ = "cannot load the document template " + path + ": " + RecoverStatusText(rc);
      return kStopped;
    }
  }
  if (PathTaken(destination_) && !DirectoryExists(destination_)) {
    error_ = "the destination " + destination_ + " is not a folder";
    return kStopped;
  }
  return kOk;
}

void RecoverRun::Hold() {
  lock_.lock();
}

void RecoverRun::Release(bool cancel) {
  if (cancel) cancelled_ = true;
  lock_.unlock();
}

void RecoverRun::Cancel() {
  Hold();
  Release(true);
}

void RecoverRun::WaitDone() const {
  while (!done())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

int RecoverRun::reported() const {
  std::lock_guard<std::mutex> guard(lock_);
  return reported_;
}

int RecoverRun::failed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return failed_;
}

int RecoverRun::total() const {
  std::lock_guard<std::mutex> guard(lock_);
  return total_;
}

std::vector<RecoverDetail> RecoverRun::details() const {
  std::lock_guard<std::mutex> guard(lock_);
  return details_;
}

int RecoverRun::Report(void* user, int percent, int code, const std::u16string& path) {
  return static_cast<RecoverRun*>(user)->OnReport(percent, code, Utf16ToUtf8(path));
}

int RecoverRun::ReportPath(int percent, int code, const std::string& path) {
  return OnReport(percent, code, path);
}

int RecoverRun::OnReport(int percent, int code, const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (cancelled_) return kStopped;
  percent = std::clamp(percent, 0, 100);
  // A copy reports 100 both for its last chunk and at its end: one line per file and item.
  if (percent == 100 && std::find(itemPaths_.begin(), itemPaths_.end(), path) == itemPaths_.end()) {
    itemPaths_.push_back(path);
    RecoverDetail detail{path, RecoverStatusText(code), code};
    ++reported_;
    if (code != 0) ++failed_;
    if (observer_ != nullptr) observer_->OnDetail(detail);
    details_.push_back(std::move(detail));
  }
  if (observer_ != nullptr) observer_->OnProgress({percent, path, reported_, total_, failed_});
  return 0;
}

void RecoverRun::BeginItem() {
  std::lock_guard<std::mutex> guard(lock_);
  itemPaths_.clear();
}

std::string RecoverRun::Folder(std::string_view name) const {
  return JoinPath(destination_, name);
}

int RecoverRun::Run() {
  if (!prepared_) {
    done_ = true;
    if (observer_ != nullptr) observer_->OnFinished(kStopped);
    return kStopped;
  }
  stamp_ = StampOf(input_.startTime != 0 ? input_.startTime : std::time(nullptr));
  {
    std::lock_guard<std::mutex> guard(lock_);
    reported_ = failed_ = 0;
    total_ = input_.selection != nullptr ? static_cast<int>(input_.selection->CountSelected()) : 0;
    details_.clear();
  }
  if (input_.selection != nullptr) {
    for (const auto& [key, state] : input_.selection->entries()) {
      if (cancelled_) break;
      if (!IsSelected(state)) continue;
      BeginItem();
      RunItem(state);
    }
  }
  if (!cancelled_) WriteDocuments();
  const int result = cancelled_ ? kStopped : kOk;
  if (observer_ != nullptr) {
    std::lock_guard<std::mutex> guard(lock_);
    observer_->OnFinished(result);
  }
  done_ = true;
  return result;
}

void RecoverRun::RunItem(const ItemState& state) {
  // An entry whose record is not of its kind is not a recoverable item and is passed over.
  const ItemRecord& record = state.record;
  switch (static_cast<ItemKind>(state.kind)) {
    case ItemKind::kCameraRoll:
    case ItemKind::kPhotoStream:
    case ItemKind::kWhatsAppAttachments:
      if (const auto* file = std::get_if<const MediaFile*>(&record); file && *file) {
        const char* folder =
            state.kind == static_cast<int32_t>(ItemKind::kCameraRoll)    ? "Camera Roll"
            : state.kind == static_cast<int32_t>(ItemKind::kPhotoStream) ? "Photo Stream"
                                                                         : "WhatsApp Attachments";
        CopyFile((*file)->path, Folder(folder), (*file)->name);
      }
      break;
    case ItemKind::kAppPhotos:
    case ItemKind::kAppVideos:
      if (const auto* file = std::get_if<const AppMediaFile*>(&record); file && *file) {
        const char* top =
            state.kind == static_cast<int32_t>(ItemKind::kAppPhotos) ? "App Photos" : "App Video";
        const std::string folder = JoinPath(Folder(top), SafeName((*file)->app));
        MakeDirectories(folder);
        CopyFile((*file)->path, folder, (*file)->name);
      }
      break;
    case ItemKind::kMessageAttachments:
      if (const auto* file = std::get_if<const AttachmentFile*>(&record); file && *file)
        CopyFile((*file)->path, Folder("Message Attachments"), (*file)->name);
      break;
    case ItemKind::kMessages:
      if (const auto* row = std::get_if<const SmsMessage*>(&record); row && *row)
        WriteConversation(**row);
      break;
    case ItemKind::kWhatsApp:
      if (const auto* row = std::get_if<const WaMessage*>(&record); row && *row) WriteChat(**row);
      break;
    case ItemKind::kContacts:
      if (const auto* c = std::get_if<const ContactEntry*>(&record); c && *c)
        AddTableRow(kContactsDoc, ContactRow(**c));
      break;
    case ItemKind::kCallHistory:
      if (const auto* c = std::get_if<const CallEntry*>(&record); c && *c)
        AddTableRow(kCallsDoc, CallRow(**c));
      break;
    case ItemKind::kNotes:
      if (const auto* n = std::get_if<const NoteEntry*>(&record); n && *n)
        AddTableRow(kNotesDoc, NoteRow(**n));
      break;
  }
}

void RecoverRun::CopyFile(const std::u16string& source, const std::string& folder,
                          std::u16string_view name) {
  const std::string destination = UniqueFilePath(folder, name);
  if (destination.empty()) {
    ReportPath(100, EEXIST, JoinPath(folder, SafeName(name)));
    return;
  }
  if (input_.source == nullptr) {
    ReportPath(100, kInvalidInput, destination);
    return;
  }
  input_.source->CopyOut(source, Utf8ToUtf16(destination), &RecoverRun::Report, this);
}

void RecoverRun::WriteConversation(const SmsMessage& row) {
  const std::u16string person = row.contactName.empty() ? u"Unknown" : row.contactName;
  const std::string folder = JoinPath(Folder("Message"), StampedName(person, stamp_));
  MakeDirectories(folder);
  conversationsWritten_ = true;
  const std::u16string base = row.address.empty() ? person : person + u"(" + row.address + u")";
  const std::string stem = SafeName(base, kMaxComponentBytes - kLongestExtension);
  const std::vector<SmsMessage>& messages = MessagesOf(input_.messages, row.handleId);

  const std::string txt = UniquePath(folder, stem, ".txt");
  if (const int rc = WriteSmsTxt(txt, messages)) ReportPath(100, rc, txt);
  const std::string header = FillPerson(templates_[kSmsDoc].header, person, row.address);
  const std::string html = UniquePath(folder, stem, ".html");
  WriteSmsHtml(html, header, templates_[kSmsDoc].tail, messages, &RecoverRun::Report, this);
}

void RecoverRun::WriteChat(const WaMessage& row) {
  std::u16string person =
      row.senderName.empty() ? row.chatIds : row.senderName + u"(" + row.chatIds + u")";
  if (row.senderName.find(u',') != std::u16string::npos) person = row.chatTitle;
  if (person.empty()) person = u"Unknown";
  const std::string folder = JoinPath(Folder("WhatsApp Message"), StampedName(person, stamp_));
  MakeDirectories(folder);
  const std::string stem = SafeName(person, kMaxComponentBytes - kLongestExtension);
  const std::vector<WaMessage>& messages = MessagesOf(input_.whatsApp, row.sessionId);
  const std::string header =
      FillPerson(templates_[kWhatsAppDoc].header, row.senderName, row.chatIds);

  const std::string txt = UniquePath(folder, stem, ".txt");
  if (const int rc = WriteWhatsAppTxt(txt, messages)) ReportPath(100, rc, txt);
  const std::string csv = UniquePath(folder, stem, ".csv");
  if (const int rc = WriteWhatsAppCsv(csv, messages)) ReportPath(100, rc, csv);
  const std::string html = UniquePath(folder, stem, ".html");
  WriteWhatsAppHtml(html, header, templates_[kWhatsAppDoc].tail, messages, &RecoverRun::Report,
                    this);
}

std::string RecoverRun::DocumentPath(Doc doc) {
  std::string& path = docPaths_[doc];
  if (!path.empty()) return path;
  // A document of an earlier run in the same second keeps its name; this run's gets "(n)".
  switch (doc) {
    case kCallsDoc:
      MakeDirectories(Folder("CallHistory"));
      path = UniquePath(Folder("CallHistory"), "CallHistory_" + stamp_, ".html");
      break;
    case kNotesDoc:
      MakeDirectories(Folder("Notes"));
      path = UniquePath(Folder("Notes"), "Notes_" + stamp_, ".html");
      break;
    case kContactsDoc:
      MakeDirectories(Folder("Contacts"));
      contactsFolder_ = UniquePath(Folder("Contacts"), stamp_, "");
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

void RecoverRun::WriteDocuments() {
  // Files written here report only when they fail: their items have their lines already.
  if (conversationsWritten_) {
    const std::string csv = JoinPath(Folder("Message"), "sms.csv");
    ::unlink(csv.c_str());
    if (input_.source != nullptr) {
      BeginItem();
      if (const int rc = input_.source->ExportMessagesCsv(csv)) ReportPath(100, rc, csv);
    }
  }
  for (const Doc doc : {kCallsDoc, kNotesDoc, kContactsDoc}) {
    if (bodies_[doc].empty()) continue;
    BeginItem();
    if (doc == kContactsDoc && !contactsFolder_.empty() && input_.source != nullptr) {
      const std::string csv = JoinPath(contactsFolder_, "Contacts.csv");
      ::unlink(csv.c_str());
      if (const int rc = input_.source->ExportContactsCsv(csv)) ReportPath(100, rc, csv);
    }
    const std::string& path = docPaths_[doc];
    const int rc =
        WriteDocument(path, templates_[doc].header + bodies_[doc] + templates_[doc].tail);
    if (rc != kOk) ReportPath(100, rc, path);
  }
}

}  // namespace qm
