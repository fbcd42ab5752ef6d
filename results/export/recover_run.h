// The recover run: writes every selected item of a result set under a destination folder.
//
// Layout under the destination (stamp = local start time, "%04d%02d%02d%02d%02d%02d"):
//   index.html, export-manifest.csv, SHA256SUMS       the front page and the checksums
//   Camera Roll/, Photo Stream/, Message Attachments/, WhatsApp Attachments/   copied files
//   App Photos/<app>/, App Video/<app>/                                          copied files
//   Message/<person>-<stamp>/<person>(<address>).txt, .html, Attachments/
//   Message/Messages_<stamp>.csv (readable table), Message/sms.csv (the table as stored)
//   WhatsApp Message/<person>-<stamp>/<person>.txt, .csv, .html, Attachments/
//   WhatsApp Message/WhatsApp_<stamp>.csv
//   Contacts/<stamp>/Contacts.html, Contacts.csv (as stored), Contacts_<stamp>.csv
//   CallHistory/CallHistory_<stamp>.html, .csv; Notes/Notes_<stamp>.html, .csv
// Every name taken from the backup is a SafeName, and a name already taken gets "(n)" (so a
// second export into the same folder writes index(1).html, sms(1).csv, ...): a run never writes
// outside the destination and never replaces or removes a file that was there before. Copied
// files keep the modification time the backup's manifest records for them.
//
// Threads: Prepare and Run go on one worker thread (Prepare may run on the controlling thread
// first); Hold/Release/Cancel, the counters and the details come from any thread. Every report
// (of a copy, a writer or the run itself) passes through Report under the run's lock, so a
// controller that holds the lock (while it asks the user whether to cancel) halts the run at its
// next report. Once cancelled, every report answers 2: the copy or page under way stops, its
// partly written file stays, and nothing further is written.
#pragma once

#include <atomic>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/backup_info.h"
#include "engine/category_containers.h"
#include "engine/device_files.h"
#include "engine/manifest_times.h"
#include "engine/recovery_parse.h"
#include "platform/thread_annotations.h"
#include "results/export/conversation_writers.h"
#include "results/export/csv_table.h"
#include "results/export/export_index.h"
#include "results/export/readable_tables.h"
#include "results/export/selection_state.h"
#include "results/export/template_doc.h"

namespace qm {

// The text of a details line for `code`: "Success" for 0, else the system's message for the
// error; our own code for a missing file or unexpected input (87, which the system would call
// "Too many users") has its own text.
std::string RecoverStatusText(int code);

// The "template" folder beside the running program; empty when the program's path is unknown.
std::string DefaultTemplateFolder();

// One line of the details list: a finished file or document.
struct RecoverDetail {
  std::string path;    // UTF-8
  std::string status;  // RecoverStatusText(code)
  int code = 0;
};

struct RecoverProgress {
  int percent = 0;
  std::string path;  // the file being written
  int reported = 0;  // details lines so far
  int total = 0;     // selected items
  int failed = 0;    // details lines with an error
};

// Notices of a run, on the worker thread with the run's lock held: they must not wait for a
// thread that may hold the lock (a GUI queues them).
class RecoverObserver {
 public:
  virtual ~RecoverObserver() = default;
  virtual void OnProgress(const RecoverProgress& /*progress*/) {}
  virtual void OnDetail(const RecoverDetail& /*detail*/) {}
  virtual void OnFinished(int /*result*/) {}
};

struct RecoverInput {
  IPhoneRecoveryParse* source = nullptr;  // copies files out; dumps the message and contact tables
  // The scanned backup's engine: finds the files of attachments and the manifest's times of
  // copied files. Without it attachments show by name and copies get the time of the copy.
  const BackupEngine* engine = nullptr;
  const SelectionState* selection = nullptr;
  const MessagesByChat* messages = nullptr;  // conversations by key, for the Messages items
  const WhatsAppChats* whatsApp = nullptr;   // chats by key, for the WhatsApp items
  std::u16string deviceName;                 // goes into the document titles
  BackupInfo device;                         // the device summary of index.html
  std::string backupFolder;    // the user's backup (UTF-8): the destination may not lie in it
  std::string destination;     // UTF-8; created when missing
  std::string templateFolder;  // empty: DefaultTemplateFolder()
  std::time_t startTime = 0;   // the run stamp's time; 0: the clock when Run starts
};

class RecoverRun {
 public:
  explicit RecoverRun(RecoverInput input, RecoverObserver* observer = nullptr);
  RecoverRun(const RecoverRun&) = delete;
  RecoverRun& operator=(const RecoverRun&) = delete;

  // Before Run: checks the destination (UTF-8, not the backup folder or inside it, a folder or
  // creatable as one) and loads the nine templates. Returns 0, or 2 with error() saying why; a
  // run that is not prepared does not start.
  int Prepare();
  // Prepare without creating anything: for a caller that wants to refuse a run before long work
  // (a scan) that comes first. A checked run must still be prepared.
  int Check();
  const std::string& error() const { return error_; }

  // The worker: walks the selection, writes each selected item, then the collected documents,
  // the readable tables, index.html and the checksums of every file written. Returns 0 when the
  // walk ended, 2 when the run was cancelled or not prepared. Sets done().
  int Run();

  // Controlling thread. Hold takes the run's lock (the worker waits at its next report);
  // Release gives it back, first cancelling the run when `cancel` is set. Cancel does both.
  void Hold() NO_THREAD_SAFETY_ANALYSIS;
  void Release(bool cancel) NO_THREAD_SAFETY_ANALYSIS;
  void Cancel();
  bool cancelled() const { return cancelled_.load(); }
  bool done() const { return done_.load(); }
  // Waits, 50 milliseconds at a time, until Run has ended.
  void WaitDone() const;

  int reported() const;
  int failed() const;
  int total() const;
  std::vector<RecoverDetail> details() const;  // in the order the items finished
  const std::string& stamp() const { return stamp_; }
  const std::string& destination() const { return destination_; }
  // After Run: the front page, the manifest and the check file (empty when nothing was written).
  const std::string& indexPath() const { return indexPath_; }
  const std::string& manifestPath() const { return manifestPath_; }
  const std::string& checksumsPath() const { return checksumsPath_; }

  // The progress callback handed to copies and writers; `user` is the run. A report of 100 ends
  // a file: it adds a details line (once per file and item) and counts the item. Answers 2 once
  // the run is cancelled, else 0.
  static int Report(void* user, int percent, int code, const std::u16string& path);

 private:
  enum Doc {
    kCallsDoc,
    kNotesDoc,
    kContactsDoc,
    kSmsDoc,
    kWhatsAppDoc,
    kCalendarDoc,
    kSafariDoc,
    kRemindersDoc,
    kIndexDoc,
    kDocCount
  };

  // What a run exported of one item kind, for index.html.
  struct Tally {
    size_t live = 0;
    size_t deleted = 0;
    size_t groups = 0;  // conversations or chats
    std::vector<IndexEntry> entries;
  };

  int OnReport(int percent, int code, const std::string& path);
  int ReportPath(int percent, int code, const std::string& path);
  // Progress callback of the copies of attachments: stops them on a cancel and reports only a
  // failure (the conversation has its own line).
  static int ReportAttachment(void* user, int percent, int code, const std::u16string& path);
  void BeginItem();

  void RunItem(const ItemState& state);
  void CopyFile(const std::u16string& source, const std::string& folder, std::u16string_view name,
                ItemKind kind);
  // Copies `source` to `destination` through the data source; the copy gets the manifest's time
  // and is listed as written. Returns the copy's result.
  int CopyOut(const std::u16string& source, const std::string& destination,
              CopyProgressCallback callback);
  void WriteConversation(const SmsMessage& row);
  void WriteChat(const WaMessage& row);
  // The attachment of each message, its file copied into folder/Attachments once per folder.
  ShownAttachments SmsAttachments(const std::vector<SmsMessage>& messages,
                                  const std::string& folder);
  // As SmsAttachments for the media of a chat; the media paths that stood in for a text are
  // taken out of `messages`.
  ShownAttachments ChatAttachments(std::vector<WaMessage>& messages, const std::string& folder);
  ShownAttachment CopyAttachment(const std::u16string& source, std::u16string name,
                                 const std::string& folder);
  // The engine's device files, indexed at the first attachment; null without an engine.
  DeviceFiles* Files();
  void AddTableRow(Doc doc, std::string row);
  std::string DocumentPath(Doc doc);
  void WriteDocuments();
  void WriteReadableTables();
  void WriteIndexAndChecksums();
  // Writes `bytes` to `path` as a finished document; reports only a failure.
  bool WriteFinished(const std::string& path, std::string_view bytes);
  void Wrote(const std::string& path);
  // Lists a file the run made, also one a failure left half written: the manifest names every
  // file there is.
  void WroteIfThere(const std::string& path);
  std::string Folder(std::string_view name) const;
  std::string KindFolder(ItemKind kind) const;  // the export folder of the kind's category
  std::string Relative(const std::string& path) const;

  RecoverInput input_;
  RecoverObserver* observer_;
  std::string destination_;  // without a trailing '/'
  std::string error_;
  bool prepared_ = false;
  std::string stamp_;
  std::time_t started_ = 0;
  std::string zone_;  // LocalZoneText of the start
  TemplateDoc templates_[kDocCount];
  std::string bodies_[kDocCount];    // rows of the table documents
  std::string docPaths_[kDocCount];  // chosen at the first row
  std::string contactsFolder_;
  bool conversationsWritten_ = false;

  std::unique_ptr<DeviceFiles> deviceFiles_;  // made when first needed, with an engine
  std::unique_ptr<ManifestTimes> times_;
  std::map<std::pair<std::string, std::u16string>, ShownAttachment> copiedAttachments_;
  Tally tallies_[kItemKindCount + 1];  // by ItemKind number
  CsvTable messagesTable_ = MessagesTable();
  CsvTable whatsAppTable_ = WhatsAppTable();
  CsvTable callsTable_ = CallsTable();
  CsvTable notesTable_ = NotesTable();
  CsvTable contactsTable_ = ContactsTable();
  CsvTable calendarTable_ = CalendarTable();
  CsvTable safariTable_ = SafariBookmarksTable();
  CsvTable remindersTable_ = RemindersTable();
  std::vector<std::string> written_;  // every file the run wrote, in order
  std::string indexPath_, manifestPath_, checksumsPath_;

  mutable Mutex lock_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
  int reported_ GUARDED_BY(lock_) = 0;
  int failed_ GUARDED_BY(lock_) = 0;
  int total_ GUARDED_BY(lock_) = 0;
  std::vector<RecoverDetail> details_ GUARDED_BY(lock_);
  // Files of the current item that have their line.
  std::vector<std::string> itemPaths_ GUARDED_BY(lock_);
};

}  // namespace qm
