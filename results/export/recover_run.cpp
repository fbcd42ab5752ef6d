#include "results/export/recover_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/category_table.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/conversation_writers.h"
#include "results/export/document_file.h"
#include "results/export/safe_name.h"
#include "results/export/table_rows.h"
#include "results/export/time_text.h"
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
    {"CallHistory.html", u"iPhone's Call History of "},
    {"Notes.html", u"iPhone's Notes of "},
    {"contacts.html", u"iPhone's Contacts of "},
    {"Sms.html", u"iPhone's Messages of "},
    {"WhatsApp.html", u"iPhone's WhatsApp Messages of "},
    {"Calendar.html", u"iPhone's Calendar of "},
    {"SafariBookmarks.html", u"iPhone's Safari Bookmarks of "},
    {"Reminders.html", u"iPhone's Reminders of "},
    {"Index.html", u"Export of "},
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
                                       "WhatsApp Attachments",
                                       "Calendar",
                                       "Safari Bookmarks",
                                       "Reminders"};

std::string StampOf(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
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
  started_ = input_.startTime != 0 ? input_.startTime : std::time(nullptr);
  zone_ = LocalZoneText(started_);
  for (int i = 0; i < kDocCount; ++i) {
    const std::string path = JoinPath(folder, kTemplates[i].file);
    const int rc = LoadTemplate(path, std::u16string(kTemplates[i].title) + input_.deviceName,
                                templates_[i], zone_);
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
  MutexLock guard(lock_);
  return reported_;
}

int RecoverRun::failed() const {
  MutexLock guard(lock_);
  return failed_;
}

int RecoverRun::total() const {
  MutexLock guard(lock_);
  return total_;
}

std::vector<RecoverDetail> RecoverRun::details() const {
  MutexLock guard(lock_);
  return details_;
}

int RecoverRun::Report(void* user, int percent, int code, const std::u16string& path) {
  return static_cast<RecoverRun*>(user)->OnReport(percent, code, Utf16ToUtf8(path));
}

int RecoverRun::ReportPath(int percent, int code, const std::string& path) {
  return OnReport(percent, code, path);
}

int RecoverRun::ReportAttachment(void* user, int percent, int code, const std::u16string& path) {
  auto* run = static_cast<RecoverRun*>(user);
  if (percent == 100 && code != 0) return run->OnReport(percent, code, Utf16ToUtf8(path));
  MutexLock guard(run->lock_);  // a run held by its controller waits here
  return run->cancelled_ ? kStopped : 0;
}

int RecoverRun::OnReport(int percent, int code, const std::string& path) {
  MutexLock guard(lock_);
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
  MutexLock guard(lock_);
  itemPaths_.clear();
}

std::string RecoverRun::Folder(std::string_view name) const {
  return JoinPath(destination_, name);
}

std::string RecoverRun::KindFolder(ItemKind kind) const {
  return Folder(InfoOfItemKind(static_cast<int32_t>(kind))->exportFolder);
}

std::string RecoverRun::Relative(const std::string& path) const {
  const std::string prefix = destination_ + "/";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

void RecoverRun::Wrote(const std::string& path) {
  written_.push_back(path);
}

void RecoverRun::WroteIfThere(const std::string& path) {
  if (PathTaken(path)) Wrote(path);
}

int RecoverRun::Run() {
  if (!prepared_) {
    done_ = true;
    if (observer_ != nullptr) observer_->OnFinished(kStopped);
    return kStopped;
  }
  if (input_.startTime == 0) started_ = std::time(nullptr);
  stamp_ = StampOf(started_);
  {
    MutexLock guard(lock_);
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
  if (!cancelled_) WriteReadableTables();
  if (!cancelled_) WriteIndexAndChecksums();
  const int result = cancelled_ ? kStopped : kOk;
  if (observer_ != nullptr) {
    MutexLock guard(lock_);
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
        const auto kind = static_cast<ItemKind>(state.kind);
        CopyFile((*file)->path, KindFolder(kind), (*file)->name, kind);
      }
      break;
    case ItemKind::kAppPhotos:
    case ItemKind::kAppVideos:
      if (const auto* file = std::get_if<const AppMediaFile*>(&record); file && *file) {
        const auto kind = static_cast<ItemKind>(state.kind);
        const std::string folder = JoinPath(KindFolder(kind), SafeName((*file)->app));
        MakeDirectories(folder);
        CopyFile((*file)->path, folder, (*file)->name, kind);
      }
      break;
    case ItemKind::kMessageAttachments:
      if (const auto* file = std::get_if<const AttachmentFile*>(&record); file && *file)
        CopyFile((*file)->path, KindFolder(ItemKind::kMessageAttachments), (*file)->name,
                 ItemKind::kMessageAttachments);
      break;
    case ItemKind::kMessages:
      if (const auto* row = std::get_if<const SmsMessage*>(&record); row && *row)
        WriteConversation(**row);
      break;
    case ItemKind::kWhatsApp:
      if (const auto* row = std::get_if<const WaMessage*>(&record); row && *row) WriteChat(**row);
      break;
    case ItemKind::kContacts:
      if (const auto* c = std::get_if<const ContactEntry*>(&record); c && *c) {
        AddTableRow(kContactsDoc, ContactRow(**c));
        AddContact(contactsTable_, **c);
        ++((*c)->deleted ? tallies_[state.kind].deleted : tallies_[state.kind].live);
      }
      break;
    case ItemKind::kCallHistory:
      if (const auto* c = std::get_if<const CallEntry*>(&record); c && *c) {
        AddTableRow(kCallsDoc, CallRow(**c));
        AddCall(callsTable_, **c);
        ++((*c)->deleted ? tallies_[state.kind].deleted : tallies_[state.kind].live);
      }
      break;
    case ItemKind::kCalendar:
      if (const auto* e = std::get_if<const CalendarEvent*>(&record); e && *e) {
        AddTableRow(kCalendarDoc, CalendarRow(**e));
        AddEvent(calendarTable_, **e);
        ++((*e)->deleted ? tallies_[state.kind].deleted : tallies_[state.kind].live);
      }
      break;
    case ItemKind::kReminders:
      if (const auto* m = std::get_if<const ReminderEntry*>(&record); m && *m) {
        AddTableRow(kRemindersDoc, ReminderRow(**m));
        AddReminder(remindersTable_, **m);
        ++((*m)->deleted ? tallies_[state.kind].deleted : tallies_[state.kind].live);
      }
      break;
    case ItemKind::kSafariBookmarks:
      if (const auto* b = std::get_if<const SafariBookmark*>(&record); b && *b) {
        AddTableRow(kSafariDoc, BookmarkRow(**b));
        AddBookmark(safariTable_, **b);
        ++((*b)->deleted ? tallies_[state.kind].deleted : tallies_[state.kind].live);
      }
      break;
    case ItemKind::kNotes:
      if (const auto* n = std::get_if<const NoteEntry*>(&record); n && *n) {
        AddTableRow(kNotesDoc, NoteRow(**n));
        AddNote(notesTable_, **n);
        ++((*n)->deleted ? tallies_[state.kind].deleted : tallies_[state.kind].live);
      }
      break;
  }
}

void RecoverRun::CopyFile(const std::u16string& source, const std::string& folder,
                          std::u16string_view name, ItemKind kind) {
  const std::string destination = UniqueFilePath(folder, name);
  if (destination.empty()) {
    ReportPath(100, EEXIST, JoinPath(folder, SafeName(name)));
    return;
  }
  if (input_.source == nullptr) {
    ReportPath(100, kInvalidInput, destination);
    return;
  }
  if (CopyOut(source, destination, &RecoverRun::Report) == kOk)
    ++tallies_[static_cast<int>(kind)].live;
}

int RecoverRun::CopyOut(const std::u16string& source, const std::string& destination,
                        CopyProgressCallback callback) {
  const int rc = input_.source->CopyOut(source, Utf8ToUtf16(destination), callback, this);
  if (!PathTaken(destination)) return rc;
  Wrote(destination);
  if (rc != kOk || input_.engine == nullptr) return rc;
  if (times_ == nullptr) times_ = std::make_unique<ManifestTimes>(*input_.engine);
  // The copy keeps the time of the device's last change to the file, as the manifest records it;
  // the backup file's own time is only the time of the backup.
  const std::string sourcePath = Utf16ToUtf8(source);
  const size_t slash = sourcePath.rfind('/');
  const std::string fileId = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
  if (const std::optional<int64_t> modified = times_->Of(fileId)) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified), 0}};
    ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
  }
  return rc;
}

}  // namespace qm
