// The recover run: writes every selected item of a result set under a destination folder.
//
// Layout under the destination (stamp = local start time, "%04d%02d%02d%02d%02d%02d"):
//   Camera Roll/, Photo Stream/, Message Attachments/, WhatsApp Attachments/   copied files
//   App Photos/<app>/, App Video/<app>/                                          copied files
//   Message/<person>-<stamp>/<person>(<address>).txt, .html; Message/sms.csv
//   WhatsApp Message/<person>-<stamp>/<person>.txt, .csv, .html
//   Contacts/<stamp>/Contacts.html, Contacts.csv
//   CallHistory/CallHistory_<stamp>.html, Notes/Notes_<stamp>.html
// Every name taken from the backup is a SafeName, and a file name already taken gets "(n)", so a
// run never writes outside the destination and never replaces a file that was there before
// (Message/sms.csv, the full table dump, is the one file a later run renews).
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
#include <mutex>
#include <string>
#include <vector>

#include "engine/category_containers.h"
#include "engine/recovery_parse.h"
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
  const SelectionState* selection = nullptr;
  const MessagesByChat* messages = nullptr;  // conversations by key, for the Messages items
  const WhatsAppChats* whatsApp = nullptr;   // chats by key, for the WhatsApp items
  std::u16string deviceName;                 // goes into the document titles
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
  // creatable as one) and loads the five templates. Returns 0, or 2 with error() saying why; a
  // run that is not prepared does not start.
  int Prepare();
  // Prepare without creating anything: for a caller that wants to refuse a run before long work
  // (a scan) that comes first. A checked run must still be prepared.
  int Check();
  const std::string& error() const { return error_; }

  // The worker: walks the selection, writes each selected item, then the collected documents.
  // Returns 0 when the walk ended, 2 when the run was cancelled or not prepared. Sets done().
  int Run();

  // Controlling thread. Hold takes the run's lock (the worker waits at its next report);
  // Release gives it back, first cancelling the run when `cancel` is set. Cancel does both.
  void Hold();
  void Release(bool cancel);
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

  // The progress callback handed to copies and writers; `user` is the run. A report of 100 ends
  // a file: it adds a details line (once per file and item) and counts the item. Answers 2 once
  // the run is cancelled, else 0.
  static int Report(void* user, int percent, int code, const std::u16string& path);

 private:
  enum Doc { kCallsDoc, kNotesDoc, kContactsDoc, kSmsDoc, kWhatsAppDoc, kDocCount };

  int OnReport(int percent, int code, const std::string& path);
  int ReportPath(int percent, int code, const std::string& path);
  void BeginItem();

  void RunItem(const ItemState& state);
  void CopyFile(const std::u16string& source, const std::string& folder, std::u16string_view name);
  void WriteConversation(const SmsMessage& row);
  void WriteChat(const WaMessage& row);
  void AddTableRow(Doc doc, std::string row);
  std::string DocumentPath(Doc doc);
  void WriteDocuments();
  std::string Folder(std::string_view name) const;

  RecoverInput input_;
  RecoverObserver* observer_;
  std::string destination_;  // without a trailing '/'
  std::string error_;
  bool prepared_ = false;
  std::string stamp_;
  TemplateDoc templates_[kDocCount];
  std::string bodies_[kDocCount];    // rows of the table documents
  std::string docPaths_[kDocCount];  // chosen at the first row
  std::string contactsFolder_;
  bool conversationsWritten_ = false;

  mutable std::mutex lock_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
  int reported_ = 0;  // guarded by lock_
  int failed_ = 0;
  int total_ = 0;
  std::vector<RecoverDetail> details_;
  std::vector<std::string> itemPaths_;  // files of the current item that have their line
};

}  // namespace qm
