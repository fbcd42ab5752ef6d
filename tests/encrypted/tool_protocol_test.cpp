// How the engine reads the decryption tool's output and exit status. The real tool cannot be made
// to print a chosen sequence, so small shell programs in its place print the pieces; each still
// gets the password on its standard input and the two folders as its arguments, as the real one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/backup_engine.h"
#include "engine/working_root.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "tests/encrypted/encrypted_support.h"

namespace qm {
namespace {

struct ProtocolCase {
  const char* name;
  std::string script;  // body of the stand-in tool; $1 backup folder, $2 output folder
  size_t files;        // entries of the progress denominator
  int result;
  std::vector<int> values;  // what the callback receives
};

TEST(ToolProtocol, OutputAndExitStatusBecomeProgressAndResult) {
  // Every stand-in first checks the password line and that it was the only thing on stdin.
  const std::string check =
      "IFS= read -r pw; [ \"$pw\" = 'open sesame' ] || exit 9; "
      "[ -z \"$(cat)\" ] || exit 8; ";
  const ProtocolCase cases[] = {
      {"count 250 of 1000 files", check + "echo 'Count: 250'", 1000, kOk, {1, 3, 11}},
      {"pieces, then the password is wrong",
       check + "echo 'Count: 500'; sleep 0.3; echo 'Wrong password'; exit 3",
       1000,
       kWrongPassword,
       {1, 6, 11}},
      {"wrong password only in the exit status", check + "exit 3", 10, kWrongPassword, {10}},
      {"the tool fails", check + "echo 'Error: keybag'; exit 1", 10, kInvalidInput, {0, 10}},
      {"the tool dies", check + "kill -KILL $$", 10, kInvalidInput, {10}},
      {"no count at all: the backup is still open", check + "exit 0", 10, kOk, {1, 11}},
      {"a count beyond the listing stays within the step",
       check + "echo 'Count: 50'",
       10,
       kOk,
       {1, 11, 11}},
      {"nothing listed", check + "echo 'Count: 3'", 0, kOk, {1, 11}},
      {"an error line between counts keeps the progress",
       check + "echo 'Count: 5'; sleep 0.2; echo 'Error: damaged file; skipped'; sleep 0.2; "
               "echo 'Count: 8'",
       10,
       kOk,
       {1, 6, 9, 11}},
      {"a wrong password ends the run while the tool lingers",
       check + "echo 'Error: x'; echo 'Wrong password'; exec sleep 30",
       10,
       kWrongPassword,
       {10}},
  };
  for (const ProtocolCase& c : cases) {
    test::TempDir dir;
    test::WriteFile(dir / "bin/tool", "#!/bin/sh\n" + c.script + "\n");
    ::chmod((dir / "bin/tool").c_str(), 0755);
    std::filesystem::create_directories(dir / "backup");
    BackupEngine engine;
    engine.toolFolder = dir / "bin/";
    engine.backupFiles.assign(c.files, u"x");
    engine.progress = 0;
    engine.step = kDecryptStep;
    std::vector<int> values;
    engine.callback = [](void* user, int value) {
      auto* v = static_cast<std::vector<int>*>(user);
      // Passes with nothing new repeat the last value; only changes are of interest here.
      if (v->empty() || v->back() != value || value == 11) v->push_back(value);
      return 0;
    };
    engine.callbackUser = &values;
    std::u16string output;
    EXPECT_EQ(engine.RunDecryptionTool(u"open sesame", output, Utf8ToUtf16(dir / "backup")),
              c.result)
        << c.name;
    // Silent passes report 0 until the tool counts; a leading 0 is dropped when not expected.
    if (!values.empty() && values.front() == 0 && c.values.front() != 0)
      values.erase(values.begin());
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_EQ(output.empty(), c.result != kOk) << c.name;
    if (c.result == kOk) {
      EXPECT_EQ(Utf16ToUtf8(output), DecryptOutputFolder()) << c.name;
    }
  }
}

// The tool's "Skipped:" lines, whole or cut between two reads, name the files of the backup it
// did not read; every other line names none.
TEST(ToolProtocol, SkippedLinesNameTheFilesTheToolDidNotRead) {
  test::TempDir dir;
  test::WriteFile(
      dir / "bin/tool",
      "#!/bin/sh\ncat >/dev/null\n"
      "echo 'Skipped: 3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28: not a regular file'\n"
      "printf 'Count: 1\\nSkipped: Manifest.pl'; sleep 0.3\n"
      "echo 'ist: a link out of the backup'\n"
      "echo 'Skipped: x: something else'\necho 'Error: y: a link out of the backup'\n");
  ::chmod((dir / "bin/tool").c_str(), 0755);
  std::filesystem::create_directories(dir / "backup");
  BackupEngine engine;
  engine.toolFolder = dir / "bin/";
  std::u16string output;
  ASSERT_EQ(engine.RunDecryptionTool(u"pw", output, Utf8ToUtf16(dir / "backup")), kOk);
  ASSERT_EQ(engine.skippedFiles.size(), 2u);
  EXPECT_EQ(engine.skippedFiles[0].file, "3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28");
  EXPECT_EQ(engine.skippedFiles[0].deviceFile, "HomeDomain-Library/SMS/sms.db");
  EXPECT_EQ(engine.skippedFiles[0].refusal, InsideRefusal::kNotRegular);
  EXPECT_EQ(engine.skippedFiles[1].file, "Manifest.plist");
  EXPECT_EQ(engine.skippedFiles[1].refusal, InsideRefusal::kLinkOut);
}

}  // namespace
}  // namespace qm
