// The scan from open to finish over backups written in the test: categories, progress, pause,
// stop, the scan protocol's messages, and an untouched backup folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "engine/backup_engine.h"
#include "engine/file_ids.h"
#include "engine/scan_worker.h"
#include "engine/working_root.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "tests/engine/test_support.h"
#include "tests/engine_scan/test_backup.h"

namespace qm {
namespace {

using test::ManifestKind;
using Message = std::pair<int, int>;

std::u16string U(const std::string& s) {
  return Utf8ToUtf16(s);
}

class RecordingSink : public ScanMessageSink {
 public:
  void Post(int message, int wParam) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posts.emplace_back(message, wParam);
  }
  void ShowProgress(int percent) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown.push_back(percent);
  }
  void CategoryStarted(ScanCategory category) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      started.push_back(category);
    }
    if (onStart) onStart(category);
  }

  std::vector<Message> posts;
  std::vector<int> shown;
  std::vector<ScanCategory> started;
  std::function<void(ScanCategory)> onStart;

 private:
  std::mutex mutex_;
};

// Records every value the engine reports before the scan's own callback sees it.
struct Recorder {
  ScanControl* control;
  std::vector<int> values;
  static int Callback(void* user, int value) {
    auto* self = static_cast<Recorder*>(user);
    self->values.push_back(value);
    return ScanControl::ProgressCallback(self->control, value);
  }
};

struct Scan {
  BackupEngine engine;
  RecordingSink sink;
  ScanControl control{&sink};
  Recorder recorder{&control, {}};
  ScanResults results;
  std::unique_ptr<IPhoneRecoveryParse> source;

  // Readies a scan of the backup in `folder`, as the controlling thread does.
  void Prepare(const std::string& folder) {
    BackupInfo info;
    ASSERT_EQ(LoadBackupInfoFromFolder(info, U(folder)), kOk);
    source = PrepareScan(engine, info, results, control);
    source->SetProgressCallback(&Recorder::Callback, &recorder);
  }
  int Run(const std::string& folder, const ScanOptions& options) {
    Prepare(folder);
    return RunScanWorker(*source, options, u"", results, control);
  }
};

ScanOptions Only(std::initializer_list<ScanCategory> categories) {
  ScanOptions options;
  for (const ScanCategory c : categories)
    options.Set(c);
  return options;
}

std::vector<std::u16string> Names(const MediaList& list) {
  std::vector<std::u16string> out;
  for (const MediaFile& f : list)
    out.push_back(f.name);
  return out;
}

// Device files covering the walks' rules; `Check` says what each category must hold.
void AddMedia(test::TestBackup& b) {
  b.Add("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", test::JpegExif(3000));
  b.Add("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.JPG",
        test::Padded("\xFF\xD8\xFF\xDB\x00\x43JFIF", 3000));
  b.Add("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0003.PNG",
        test::Padded("\x89PNG\r\n\x1A\n", 300));
  b.Add("MediaDomain", "Media/PhotoStreamsData/1/100APPLE/b.jpg", test::JpegJfif(1000));
  b.Add("MediaDomain", "Media/PhotoStreamsData/1/100APPLE/A.jpg", test::JpegJfif(1001));
  b.Add("MediaDomain", "Library/SMS/Attachments/ab/12/IMG_5.heic", test::JpegJfif(2000));
  b.Add("AppDomain-net.whatsapp.WhatsApp", "Library/Media/x.jpg", test::JpegExif(2100));
  // Newer WhatsApp versions keep their media in their app group; other app groups are no app.
  b.Add("AppDomainGroup-group.net.whatsapp.WhatsApp.shared",
        "Message/Media/15551234567@s.whatsapp.net/a/b/y.jpg", test::JpegExif(2150));
  b.Add("AppDomainGroup-group.com.example.shared", "Library/z.jpg", test::JpegExif(2160));
  b.Add("AppDomain-com.example.app", "Documents/clip.mp4", test::Mp4(2200));
  b.Add("AppDomain-com.burbn.instagram", "Documents/a.jpg", test::JpegExif(2300));
  b.Add("HomeDomain", "Library/Notes/notes.sqlite",  // one page of 4096 bytes, no tables
        test::Padded(std::string_view("SQLite format 3\0\x10\x00", 18), 4096));
}

void CheckMedia(const ScanResults& r) {
  EXPECT_EQ(Names(r.cameraRoll), (std::vector<std::u16string>{u"IMG_0001.JPG"}));
  ASSERT_EQ(r.cameraRoll.size(), 1u);
  EXPECT_EQ(r.cameraRoll[0].size, 3000u);
  EXPECT_EQ(FileSize(Utf16ToUtf8(r.cameraRoll[0].path)), 3000u);
  EXPECT_EQ(Names(r.photoStream), (std::vector<std::u16string>{u"A.jpg", u"b.jpg"}));
  ASSERT_EQ(r.messageAttachments.size(), 1u);
  EXPECT_EQ(r.messageAttachments[0].name, u"IMG_5.JPG");
  EXPECT_EQ(r.messageAttachments[0].tag, 0);
  EXPECT_EQ(Names(r.whatsAppAttachments), (std::vector<std::u16string>{u"x.JPG", u"y.JPG"}));
  ASSERT_EQ(r.appVideos.count(u"example.app"), 1u);
  EXPECT_EQ(r.appVideos.at(u"example.app").at(0).name, u"clip.MP4");
  ASSERT_EQ(r.appPhotos.count(u"burbn.instagram"), 1u);
  EXPECT_EQ(r.appPhotos.at(u"burbn.instagram").at(0).name, u"a.JPG");
  EXPECT_EQ(r.appPhotos.size(), 1u);  // WhatsApp's picture is not an app photo
  EXPECT_EQ(r.appVideos.size(), 1u);
}

class ScanLayouts : public ::testing::TestWithParam<ManifestKind> {};

TEST_P(ScanLayouts, FullScanFindsTheMediaAndLeavesTheBackupUntouched) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(GetParam());
  const auto before = test::HashTree(backup.folder());

  Scan scan;
  EXPECT_EQ(scan.Run(backup.folder(), ScanOptions::All()), kOk);
  CheckMedia(scan.results);
  EXPECT_EQ(scan.control.lastResult(), kOk);
  EXPECT_TRUE(scan.control.finished());
  ASSERT_FALSE(scan.sink.posts.empty());
  EXPECT_EQ(scan.sink.posts.front(), Message(kMsgBackupOpened, 0));
  EXPECT_EQ(scan.sink.posts.back(), Message(kMsgScanFinished, 0));
  for (size_t i = 1; i < scan.sink.shown.size(); ++i)
    EXPECT_GT(scan.sink.shown[i], scan.sink.shown[i - 1]) << "shown values go backwards";
  EXPECT_EQ(test::HashTree(backup.folder()), before);
}

INSTANTIATE_TEST_SUITE_P(Manifests, ScanLayouts,
                         ::testing::Values(ManifestKind::kMbdb, ManifestKind::kDb));

TEST(Scan, BothManifestsReadOnlyManifestDb) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kBoth);
  // An mbdb that cannot be read: had it been read, the open would fail and find nothing.
  test::WriteFile(backup.folder() + "/Manifest.mbdb", "not a manifest");
  Scan scan;
  scan.Prepare(backup.folder());
  EXPECT_EQ(scan.engine.Open(u""), kOk);
  EXPECT_TRUE(scan.engine.hasManifestDb);
  EXPECT_EQ(RunScanWorker(*scan.source, ScanOptions::All(), u"", scan.results, scan.control), kOk);
  CheckMedia(scan.results);
}

// Links, FIFOs and the like in place of backup files are not read: the scan names each one with
// its device file and reason, and the data source copies nothing through them.
TEST(Scan, OtherFileTypesAreSkippedNamedAndNeverCopied) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kDb);
  const auto inFolder = [&](std::string_view domain, std::string_view path) {
    const std::string id = test::TestBackup::FileIdOf(domain, path);
    return backup.folder() + "/" + id.substr(0, 2) + "/" + id;
  };
  const std::string photo = inFolder("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG");
  const std::string outside = dir / "outside.jpg";
  test::WriteFile(outside, test::JpegExif(4000));
  std::filesystem::remove(photo);
  std::filesystem::create_symlink(outside, photo);
  const std::string notes = inFolder("HomeDomain", "Library/Notes/notes.sqlite");
  std::filesystem::remove(notes);
  ASSERT_EQ(::mkfifo(notes.c_str(), 0600), 0);

  Scan scan;
  EXPECT_EQ(scan.Run(backup.folder(), ScanOptions::All()), kOk);
  EXPECT_TRUE(scan.results.cameraRoll.empty());
  EXPECT_EQ(scan.results.categoryResults.at(ScanCategory::kNotes), kInvalidInput);
  ASSERT_EQ(scan.results.skippedFiles.size(), 2u);
  const SkippedFile& link = scan.results.skippedFiles[0];
  EXPECT_EQ(link.file, photo.substr(backup.folder().size() + 1));
  EXPECT_EQ(link.deviceFile, "CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(link.Reason(), "a link out of the backup");
  const SkippedFile& fifo = scan.results.skippedFiles[1];
  EXPECT_EQ(fifo.deviceFile, "HomeDomain-Library/Notes/notes.sqlite");
  EXPECT_EQ(fifo.Reason(), "not a regular file");

  // A record's file that lies inside the folder is copied out; a link or a path outside is not.
  ASSERT_EQ(scan.results.photoStream.size(), 2u);
  const std::string dest = dir / "out";
  EXPECT_EQ(
      scan.source->CopyOut(scan.results.photoStream[0].path, U(dest + "/a.jpg"), nullptr, nullptr),
      kOk);
  EXPECT_EQ(FileSize(dest + "/a.jpg"), 1001u);
  for (const std::string& source : {photo, outside, backup.folder() + "/../outside.jpg"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(scan.source->CopyOut(U(source), U(dest + "/b.jpg"), nullptr, nullptr), kInvalidInput);
    EXPECT_FALSE(FileExists(dest + "/b.jpg"));
    std::u16string temp;
    EXPECT_EQ(scan.source->ExtractForPreview(U(source), temp, nullptr, nullptr), kInvalidInput);
  }
}

TEST(Scan, NotesOnlyProgressAndMessages) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kDb);
  Scan scan;
  EXPECT_EQ(scan.Run(backup.folder(), Only({ScanCategory::kNotes})), kOk);
  EXPECT_EQ(scan.recorder.values, (std::vector<int>{0, 1, 12, 17}));
  EXPECT_EQ(scan.sink.shown, (std::vector<int>{2, 12, 17}));
  EXPECT_EQ(
      scan.sink.posts,
      (std::vector<Message>{{kMsgBackupOpened, 0}, {kMsgRefreshTree, 0}, {kMsgScanFinished, 0}}));
}

TEST(Scan, NoManifestStillRunsTheCategories) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kNone);
  Scan scan;
  scan.Prepare(backup.folder());
  EXPECT_EQ(scan.engine.Open(u""), kInvalidInput);
  // The databases are found by their fixed file IDs, flat in a backup without Manifest.db.
  EXPECT_EQ(scan.engine.PathOf(kSmsDbFileId), U(backup.folder() + "/" + std::string(kSmsDbFileId)));

  Scan again;
  again.Prepare(backup.folder());
  EXPECT_EQ(RunScanWorker(*again.source, Only({ScanCategory::kNotes, ScanCategory::kCameraRoll}),
                          u"", again.results, again.control),
            kOk);
  EXPECT_EQ(again.sink.started,
            (std::vector<ScanCategory>{ScanCategory::kCameraRoll, ScanCategory::kNotes}));
  // The walk over an empty manifest reports nothing but still adds its two steps.
  EXPECT_EQ(again.recorder.values, (std::vector<int>{0, 1, 12, 39}));
  EXPECT_TRUE(again.results.cameraRoll.empty());  // no manifest: no files to walk
  EXPECT_EQ(again.sink.posts.back(), Message(kMsgScanFinished, 0));
}

TEST(Scan, StopWhilePausedEndsWithStoppedAndFinishMessage) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kDb);
  Scan scan;
  scan.Prepare(backup.folder());

  std::promise<void> reached, paused;
  std::shared_future<void> pausedFuture = paused.get_future().share();
  scan.sink.onStart = [&](ScanCategory c) {
    if (c != ScanCategory::kCameraRoll) return;
    reached.set_value();
    pausedFuture.wait();
  };
  int result = -1;
  std::thread worker([&] {
    result = RunScanWorker(*scan.source, ScanOptions::All(), u"", scan.results, scan.control);
  });
  reached.get_future().wait();
  scan.control.Pause();
  paused.set_value();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(scan.control.finished());  // blocked at its next progress report
  scan.control.RequestStop();
  scan.control.WaitFinished();
  worker.join();

  EXPECT_EQ(result, kStopped);
  EXPECT_EQ(scan.control.lastResult(), kStopped);
  EXPECT_EQ(scan.sink.started, (std::vector<ScanCategory>{ScanCategory::kCameraRoll}));
  EXPECT_EQ(scan.sink.posts.back(), Message(kMsgScanFinished, 0));
}

TEST(Scan, ResumeLetsTheScanFinish) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kMbdb);
  Scan scan;
  scan.Prepare(backup.folder());
  scan.control.Pause();
  std::thread worker(
      [&] { RunScanWorker(*scan.source, ScanOptions::All(), u"", scan.results, scan.control); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(scan.control.finished());
  EXPECT_TRUE(scan.sink.posts.empty());  // waiting at the very first report
  scan.control.Resume();
  scan.control.WaitFinished();
  worker.join();
  EXPECT_EQ(scan.control.lastResult(), kOk);
  CheckMedia(scan.results);
}

TEST(Scan, UntickedCategoriesAreNotRun) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kDb);
  Scan scan;
  // Only the reminders' step runs; a backup without reminders fills no node.
  EXPECT_EQ(scan.Run(backup.folder(), Only({ScanCategory::kReminder})), kOk);
  EXPECT_EQ(scan.sink.started, (std::vector<ScanCategory>{ScanCategory::kReminder}));
  EXPECT_EQ(
      scan.sink.posts,
      (std::vector<Message>{{kMsgBackupOpened, 0}, {kMsgRefreshTree, 0}, {kMsgScanFinished, 0}}));
}

TEST(Scan, EncryptedBackupWithoutTheToolGoesOnWithoutManifest) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kDb);
  // An enciphered contacts database marks the backup as encrypted.
  test::WriteFile(backup.folder() + "/31/" + std::string(kAddressBookFileId),
                  std::string(600, 'E'));
  Scan scan;
  scan.Prepare(backup.folder());
  ASSERT_TRUE(scan.engine.selected.encrypted);
  EXPECT_EQ(scan.engine.Open(u"secret"), kInvalidInput);
  EXPECT_TRUE(scan.engine.backupFiles.empty());
  EXPECT_TRUE(scan.engine.manifest.empty());
  EXPECT_EQ(scan.engine.currentFolder, U(backup.folder()));
}

TEST(Scan, CleanUpDeletesOnlyWorkingFiles) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kDb);
  const auto before = test::HashTree(backup.folder());
  BackupEngine engine;
  const std::string work = Utf16ToUtf8(engine.workFolder);
  ASSERT_FALSE(work.empty());
  test::WriteFile(work + "tmp.jpg", "x");
  test::WriteFile(work + "tmp.avi", "x");
  test::WriteFile(work + "keep.txt", "x");
  const std::string output = DecryptOutputFolder();
  ASSERT_EQ(CreateWorkingRoot(), 0);
  test::WriteFile(output + "/decrypted", "x");
  // Only files inside the output folder may go, whatever the list holds.
  engine.backupFiles = {U(backup.folder() + "/Info.plist"),
                        U(output + "/../../" + std::string(kWorkFolderName) + "/keep.txt"),
                        U(output + "/decrypted")};
  engine.CleanUp();
  EXPECT_FALSE(FileExists(work + "tmp.jpg"));
  EXPECT_FALSE(FileExists(work + "tmp.avi"));
  EXPECT_TRUE(FileExists(work + "keep.txt"));
  EXPECT_FALSE(FileExists(output + "/decrypted"));
  EXPECT_TRUE(engine.backupFiles.empty());
  EXPECT_EQ(test::HashTree(backup.folder()), before);
}

// Two running instances preview into folders of their own: a preview in one never replaces the
// other's file, and a folder whose instance has ended is removed by the next one.
TEST(Scan, InstancesPreviewInFoldersOfTheirOwn) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  AddMedia(backup);
  backup.Write(ManifestKind::kDb);
  Scan first, second;
  first.Prepare(backup.folder());
  second.Prepare(backup.folder());
  ASSERT_EQ(first.source->Open(u""), kOk);
  ASSERT_EQ(second.source->Open(u""), kOk);
  const std::u16string small = first.engine.PathOf(
      test::TestBackup::FileIdOf("MediaDomain", "Media/PhotoStreamsData/1/100APPLE/b.jpg"));
  const std::u16string large = first.engine.PathOf(
      test::TestBackup::FileIdOf("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG"));
  std::u16string firstTemp, secondTemp;
  ASSERT_EQ(first.source->ExtractForPreview(large, firstTemp, nullptr, nullptr), kOk);
  ASSERT_EQ(second.source->ExtractForPreview(small, secondTemp, nullptr, nullptr), kOk);
  EXPECT_NE(firstTemp, secondTemp);
  EXPECT_TRUE(firstTemp.starts_with(first.engine.workFolder + u"Preview."));
  EXPECT_EQ(std::filesystem::file_size(Utf16ToUtf8(firstTemp)), 3000u);
  EXPECT_EQ(std::filesystem::file_size(Utf16ToUtf8(secondTemp)), 1000u);
  // The first instance's folder stays while it runs; a left-over of an ended one goes.
  const std::string ended = Utf16ToUtf8(first.engine.workFolder) + "Preview.abcdef";
  ASSERT_EQ(MakeDirectories(ended, 0700), 0);
  test::WriteFile(ended + "/tmp.jpg", "x");
  second.engine.CleanUp();
  EXPECT_TRUE(FileExists(Utf16ToUtf8(firstTemp)));
  EXPECT_FALSE(DirectoryExists(ended));
  std::string own;
  {
    BackupEngine third;
    own = Utf16ToUtf8(third.PreviewFolder());
    EXPECT_TRUE(DirectoryExists(own));
  }
  EXPECT_FALSE(DirectoryExists(own));
}

TEST(WorkingRoot, ChoosesByFreeSpace) {
  const std::vector<MountSpace> mounts = {{"/a", 100}, {"/b", 300}, {"/c", 300}, {"/d", 200}};
  EXPECT_EQ(ChooseWorkingRoot("/data", kWorkingRootMinFreeBytes + 1, mounts),
            "/data/VozarededAvariDorururur/KorvandaTempFile/");
  // Exactly 15 GiB is not enough; the first mount with the most space wins a tie.
  EXPECT_EQ(ChooseWorkingRoot("/data", kWorkingRootMinFreeBytes, mounts), "/b/KorvandaTempFile/");
  EXPECT_EQ(ChooseWorkingRoot("/data", 0, {}), "/data/VozarededAvariDorururur/KorvandaTempFile/");
  EXPECT_EQ(ChooseWorkingRoot("/data", 0, {{"/", 5}}), "/KorvandaTempFile/");
}

TEST(RecoveryParse, FactoryKinds) {
  BackupEngine engine;
  EXPECT_EQ(CreateRecoveryParse(kDeviceSourceKind, &engine), nullptr);
  EXPECT_EQ(CreateRecoveryParse(7, &engine), nullptr);
  auto source = CreateRecoveryParse(kLocalBackupSourceKind, &engine);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->IsLocalSource());
  EXPECT_EQ(source->GetStatus(), 0);
}

}  // namespace
}  // namespace qm
