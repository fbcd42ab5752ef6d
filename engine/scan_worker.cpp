#include "engine/scan_worker.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/app_media_split.h"
#include "engine/category_table.h"
#include "platform/memory_hint.h"
#include "platform/status.h"

namespace qm {
namespace {

// How each step reads the source into the results, in the order the steps run.
struct StepRun {
  ScanStep step;
  int (*scan)(IPhoneRecoveryParse& source, ScanResults& results);
};

constexpr StepRun kStepRuns[] = {
    {ScanStep::kCameraRoll,
     [](IPhoneRecoveryParse& s, ScanResults& r) {
       return s.ScanCameraRoll(r.cameraRoll, r.photoStream);
     }},
    {ScanStep::kMessages,
     [](IPhoneRecoveryParse& s, ScanResults& r) { return s.ScanMessages(r.messages); }},
    {ScanStep::kMessageAttachments,
     [](IPhoneRecoveryParse& s, ScanResults& r) {
       return s.ScanMessageAttachments(r.messageAttachments);
     }},
    {ScanStep::kContacts,
     [](IPhoneRecoveryParse& s, ScanResults& r) { return s.ScanContacts(r.contacts); }},
    {ScanStep::kCallHistory,
     [](IPhoneRecoveryParse& s, ScanResults& r) { return s.ScanCallHistory(r.callHistory); }},
    {ScanStep::kNotes, [](IPhoneRecoveryParse& s, ScanResults& r) { return s.ScanNotes(r.notes); }},
    {ScanStep::kAppMedia,
     [](IPhoneRecoveryParse& s, ScanResults& r) {
       const int result = s.ScanAppMedia(r.appMedia);
       if (result != kStopped) SplitAppMedia(r.appMedia, r.appPhotos, r.appVideos);
       return result;
     }},
    {ScanStep::kWhatsApp,
     [](IPhoneRecoveryParse& s, ScanResults& r) { return s.ScanWhatsApp(r.whatsApp); }},
    {ScanStep::kWhatsAppAttachments,
     [](IPhoneRecoveryParse& s, ScanResults& r) {
       return s.ScanWhatsAppAttachments(r.whatsAppAttachments);
     }},
    {ScanStep::kCalendar,
     [](IPhoneRecoveryParse& s, ScanResults& r) { return s.ScanCalendar(r.calendar); }},
    {ScanStep::kSafariBookmarks,
     [](IPhoneRecoveryParse& s, ScanResults& r) {
       return s.ScanSafariBookmarks(r.safariBookmarks);
     }},
    {ScanStep::kReminders,
     [](IPhoneRecoveryParse& s, ScanResults& r) { return s.ScanReminders(r.reminders); }},
};

class Worker {
 public:
  Worker(IPhoneRecoveryParse& source, const ScanOptions& options, ScanResults& results,
         ScanControl& control)
      : source_(source), options_(options), results_(results), control_(control) {}

  // Runs the ticked categories after an open that ended with `r`, one step after the other;
  // returns the last result.
  int RunCategories(int r) {
    for (const StepRun& run : kStepRuns) {
      std::vector<ScanCategory> filled, ticked;
      for (const CategoryInfo& info : Categories()) {
        if (info.step != run.step) continue;
        filled.push_back(info.category);
        if (options_.Has(info.category)) ticked.push_back(info.category);
      }
      if (ticked.empty()) continue;
      // A shared step is announced under its first ticked category in scan order.
      Started(*std::min_element(ticked.begin(), ticked.end()));
      r = run.scan(source_, results_);
      // What a step read and joined on its way to its records is free now.
      ReturnFreeMemory();
      if (r == kStopped) return r;
      Ended(filled, r);
      std::sort(ticked.begin(), ticked.end());
      for (const ScanCategory category : ticked)
        Publish(category, CountOf(results_, category).Total() != 0);
    }
    return r;
  }

  void Post(int message, int wParam) {
    if (ScanMessageSink* sink = control_.sink()) sink->Post(message, wParam);
  }

 private:
  // Records a step's result for each category it fills: camera roll and photo stream share one
  // step, as do app photos and app videos.
  void Ended(const std::vector<ScanCategory>& categories, int result) {
    for (const ScanCategory category : categories)
      results_.categoryResults[category] = result;
  }

  void Started(ScanCategory category) {
    if (ScanMessageSink* sink = control_.sink()) sink->CategoryStarted(category);
  }

  // A category that found records asks the controller to refresh its tree and, once one is
  // known, to select the first category with records.
  void Publish(ScanCategory category, bool found) {
    if (!found) return;
    if (!firstFound_) firstFound_ = category;
    if (ScanMessageSink* sink = control_.sink()) sink->CategoryPublished(category);
    Post(kMsgRefreshTree, 0);
    Post(kMsgSelectFirstNode, 0);
  }

  IPhoneRecoveryParse& source_;
  const ScanOptions& options_;
  ScanResults& results_;
  ScanControl& control_;
  std::optional<ScanCategory> firstFound_;
};

}  // namespace

std::unique_ptr<IPhoneRecoveryParse> PrepareScan(BackupEngine& engine, const BackupInfo& backup,
                                                 ScanResults& results, ScanControl& control) {
  results.Clear();
  control.PrepareScan();
  engine.SelectBackup(backup);
  std::unique_ptr<IPhoneRecoveryParse> source =
      CreateRecoveryParse(kLocalBackupSourceKind, &engine);
  source->SetProgressCallback(&ScanControl::ProgressCallback, &control);
  return source;
}

int RunScanWorker(IPhoneRecoveryParse& source, const ScanOptions& options,
                  const std::u16string& password, ScanResults& results, ScanControl& control) {
  Worker worker(source, options, results, control);
  int r = source.Open(password);
  results.openResult = r;
  if (r == kSourceUnavailable) {
    control.MarkStopped();
    if (ScanMessageSink* sink = control.sink()) sink->SourceUnavailable();
    r = kStopped;
  } else if (r == kWrongPassword) {
    worker.Post(kMsgBackupOpened, kWrongPasswordParam);
  } else if (r != kStopped) {
    worker.Post(kMsgRefreshTree, 0);
    r = worker.RunCategories(r);
  }
  results.skippedFiles = source.Skipped();
  results.damage = source.Damage();
  if (r != kWrongPassword) worker.Post(kMsgScanFinished, 0);
  control.FinishScan(r);
  return r;
}

}  // namespace qm
