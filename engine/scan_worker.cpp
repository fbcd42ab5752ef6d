#include "engine/scan_worker.h"

#include <initializer_list>
#include <optional>

#include "engine/app_media_split.h"
#include "platform/status.h"

namespace qm {
namespace {

class Worker {
 public:
  Worker(IPhoneRecoveryParse& source, const ScanOptions& options, ScanResults& results,
         ScanControl& control)
      : source_(source), options_(options), results_(results), control_(control) {}

  // Runs the ticked categories after an open that ended with `r`; returns the last result.
  int RunCategories(int r) {
    using C = ScanCategory;
    auto ticked = [&](C c) { return options_.Has(c); };
    if (ticked(C::kCameraRoll) || ticked(C::kPhotoStream)) {
      Started(ticked(C::kCameraRoll) ? C::kCameraRoll : C::kPhotoStream);
      r = source_.ScanCameraRoll(results_.cameraRoll, results_.photoStream);
      if (r == kStopped) return r;
      Ended({C::kCameraRoll, C::kPhotoStream}, r);
      if (ticked(C::kCameraRoll)) Publish(C::kCameraRoll, !results_.cameraRoll.empty());
      if (ticked(C::kPhotoStream)) Publish(C::kPhotoStream, !results_.photoStream.empty());
    }
    if (ticked(C::kMessages)) {
      Started(C::kMessages);
      r = source_.ScanMessages(results_.messages);
      if (r == kStopped) return r;
      Ended({C::kMessages}, r);
      Publish(C::kMessages, !results_.messages.empty());
    }
    if (ticked(C::kMessageAttachments)) {
      Started(C::kMessageAttachments);
      r = source_.ScanMessageAttachments(results_.messageAttachments);
      if (r == kStopped) return r;
      Ended({C::kMessageAttachments}, r);
      Publish(C::kMessageAttachments, !results_.messageAttachments.empty());
    }
    if (ticked(C::kContacts)) {
      Started(C::kContacts);
      r = source_.ScanContacts(results_.contacts);
      if (r == kStopped) return r;
      Ended({C::kContacts}, r);
      Publish(C::kContacts, !results_.contacts.empty());
    }
    if (ticked(C::kCallHistory)) {
      Started(C::kCallHistory);
      r = source_.ScanCallHistory(results_.callHistory);
      if (r == kStopped) return r;
      Ended({C::kCallHistory}, r);
      Publish(C::kCallHistory, !results_.callHistory.empty());
    }
    if (ticked(C::kNotes)) {
      Started(C::kNotes);
      r = source_.ScanNotes(results_.notes);
      if (r == kStopped) return r;
      Ended({C::kNotes}, r);
      Publish(C::kNotes, !results_.notes.empty());
    }
    if (ticked(C::kAppPhotos) || ticked(C::kAppVideos)) {
      Started(ticked(C::kAppPhotos) ? C::kAppPhotos : C::kAppVideos);
      r = source_.ScanAppMedia(results_.appMedia);
      if (r == kStopped) return r;
      Ended({C::kAppPhotos, C::kAppVideos}, r);
      SplitAppMedia(results_.appMedia, results_.appPhotos, results_.appVideos);
      if (ticked(C::kAppPhotos)) Publish(C::kAppPhotos, !results_.appPhotos.empty());
      if (ticked(C::kAppVideos)) Publish(C::kAppVideos, !results_.appVideos.empty());
    }
    if (ticked(C::kWhatsApp)) {
      Started(C::kWhatsApp);
      r = source_.ScanWhatsApp(results_.whatsApp);
      if (r == kStopped) return r;
      Ended({C::kWhatsApp}, r);
      Publish(C::kWhatsApp, !results_.whatsApp.empty());
    }
    if (ticked(C::kWhatsAppAttachments)) {
      Started(C::kWhatsAppAttachments);
      r = source_.ScanWhatsAppAttachments(results_.whatsAppAttachments);
      if (r == kStopped) return r;
      Ended({C::kWhatsAppAttachments}, r);
      Publish(C::kWhatsAppAttachments, !results_.whatsAppAttachments.empty());
    }
    return r;
  }

  void Post(int message, int wParam) {
    if (ScanMessageSink* sink = control_.sink()) sink->Post(message, wParam);
  }

 private:
  // Records a step's result for each category it fills: camera roll and photo stream share one
  // step, as do app photos and app videos.
  void Ended(std::initializer_list<ScanCategory> categories, int result) {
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
