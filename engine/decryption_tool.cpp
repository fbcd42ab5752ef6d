// The decryption of encrypted backups by the `tool` program that ships beside this one.
//
// The tool reads the password as the first line of its standard input (never from its command
// line, which every user of the machine can read), decrypts the backup folder into the output
// folder (flat, by file ID, "Manifest.db-decypted" for a Manifest.db backup) and prints a line
// "Count: N" after each file, "Wrong password" when the password does not open the keybag, and
// "Skipped: <file>: <reason>" for a file of the backup folder that is no regular file of it (a
// link, FIFO, ...), which it does not read. Its exit status is 0 when something usable was
// written, 3 on a wrong password, 1 on failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/backup_engine.h"
#include "engine/working_root.h"
#include "platform/child_process.h"
#include "platform/dir_list.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm {
namespace {

constexpr char kToolName[] = "tool";
constexpr int kWaitMs = 5;             // one pass of the read loop waits this long for the end
constexpr int kDrainRounds = 100;      // passes that may still read output once the tool ended
constexpr size_t kReadChunk = 4096;    // bytes read per pass
constexpr int kToolWrongPassword = 3;  // the tool's exit status for a wrong password

// Copies the shipped tool to `target`, replacing an earlier copy in one step (a copy that another
// process is running is never written into), runnable by the user alone. Returns 0 or an errno.
int InstallToolCopy(const std::string& source, const std::string& target) {
  std::string bytes;
  if (const int rc = ReadWholeFile(source, bytes); rc != 0) return rc;
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = ::fchmod(fd, 0700) == 0 ? 0 : errno;
  for (size_t done = 0; rc == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      rc = errno;
  }
  if (::close(fd) != 0 && rc == 0) rc = errno;
  if (rc == 0 && ::rename(temp.c_str(), target.c_str()) != 0) rc = errno;
  if (rc != 0) ::unlink(temp.c_str());
  return rc;
}

// True when `path` names `folder` or something below it, links resolved.
bool IsSameOrBelow(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path f = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

// The decimal number after the first "Count:" of `text` (spaces skipped); 0 when none.
int64_t CountIn(std::string_view text) {
  const size_t at = text.find("Count:");
  if (at == std::string_view::npos) return 0;
  size_t pos = at + 6;
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  int64_t count = 0;
  const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), count);
  return ec == std::errc() && count > 0 ? count : 0;
}

// Reads a line "Skipped: <file>: <reason>" of the tool. False for any other line.
bool ParseSkipLine(std::string_view line, std::string& file, InsideRefusal& refusal) {
  constexpr std::string_view kTag = "Skipped: ";
  if (!line.starts_with(kTag)) return false;
  line.remove_prefix(kTag.size());
  const size_t colon = line.rfind(": ");
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view reason = line.substr(colon + 2);
  for (const InsideRefusal r : {InsideRefusal::kNotRegular, InsideRefusal::kLinkOut,
                                InsideRefusal::kLinkInside, InsideRefusal::kOutside}) {
    if (InsideRefusalText(r) == reason) {
      file = line.substr(0, colon);
      refusal = r;
      return true;
    }
  }
  return false;
}

}  // namespace

void BackupEngine::NoteToolLines(std::string& pending, std::string_view text) {
  pending.append(text);
  size_t start = 0;
  for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string file;
    InsideRefusal refusal;
    if (ParseSkipLine(std::string_view(pending).substr(start, end - start), file, refusal))
      NoteSkipped(std::move(file), {}, refusal);
  }
  pending.erase(0, start);
  // A line longer than any the tool writes is no line of its own.
  if (pending.size() > kReadChunk) pending.clear();
}

int BackupEngine::RunDecryptionTool(const std::u16string& password, std::u16string& outputFolder,
                                    const std::u16string& backupFolder) {
  const std::string source = toolFolder + kToolName;
  if (toolFolder.empty() || !FileExists(source) || workFolder.empty()) return kInvalidInput;
  const std::string copy = Utf16ToUtf8(workFolder) + kToolName;
  if (InstallToolCopy(source, copy) != 0) return kInvalidInput;
  if (CreateDecryptOutputFolder() != 0) return kInvalidInput;
  // The folder of an earlier decryption (the engine points there after an encrypted Open), or
  // any other folder of the working root, is no backup to decrypt, and emptying the output
  // folder would destroy it.
  if (IsSameOrBelow(Utf16ToUtf8(backupFolder), WorkingRoot())) return kInvalidInput;
  if (!ClaimOutputFolder()) return kInvalidInput;
  const std::string output = outputClaim.folder();
  // Nothing of another backup may be taken for a file of this one.
  RemoveFilesIn(output);

  std::string input = Utf16ToUtf8(password);
  input += '\n';
  ChildProcess tool;
  const int started = tool.Start(copy, {Utf16ToUtf8(backupFolder), output}, input);
  ::explicit_bzero(input.data(), input.size());
  if (started != 0) return kInvalidInput;

  // The loop reads the tool's output as it comes and turns "Count:" lines into progress. It also
  // reports while the tool is silent (deriving its keys takes seconds), so that a stop or a pause
  // takes effect within one pass whatever the tool does.
  const uint64_t files = backupFiles.size();
  int result = kOk;
  int retries = kDrainRounds;
  bool outputOpen = true;
  int shown = progress;  // the last value reported; a silent pass repeats it
  char buffer[kReadChunk + 1];
  std::string pending;  // the start of a line not yet complete
  for (;;) {
    tool.PumpInput();
    const bool ended = tool.WaitForExit(kWaitMs);
    if (ended && --retries < 0) break;
    ssize_t n = 0;
    if (outputOpen) {
      switch (tool.PeekOutput()) {
        case ChildProcess::Output::kWaiting:
          n = tool.ReadOutput(buffer, kReadChunk);
          if (n <= 0) outputOpen = false;
          break;
        case ChildProcess::Output::kNothing:
          break;
        case ChildProcess::Output::kClosed:
          outputOpen = false;
          break;
      }
    }
    if (n <= 0) {
      if (!outputOpen && ended) break;
      if (const int answer = Report(shown); answer != kOk) {
        result = answer;
        break;
      }
      continue;
    }
    buffer[n] = '\0';
    const std::string_view text(buffer, static_cast<size_t>(n));
    NoteToolLines(pending, text);
    if (text.find("Wrong password") != std::string_view::npos) {
      result = kWrongPassword;
      break;
    }
    int64_t count = 0;
    if (text.find("Count:") != std::string_view::npos) {
      if (progress == 0) {
        progress = 1;
        if (const int answer = Report(1); answer != kOk) {
          result = answer;
          break;
        }
      }
      count = CountIn(text);
    }
    // A count beyond the listing (the listing is only an estimate) never passes the step, and
    // output without a count (an error line) does not take the progress back.
    const uint64_t done = files == 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(count), files);
    const int value =
        progress + static_cast<int>(files == 0 ? 0 : static_cast<uint64_t>(step) * done / files);
    shown = std::max(shown, value);
    if (const int answer = Report(shown); answer != kOk) {
      result = answer;
      break;
    }
  }

  if (result == kOk) {
    // The tool's own verdict counts: a run that ended in failure is no decrypted backup.
    if (tool.exitCode() == kToolWrongPassword)
      result = kWrongPassword;
    else if (tool.exitCode() != 0)
      result = kInvalidInput;
  }
  // A stopped run or a rejected password leaves nothing running that could go on writing
  // decrypted files.
  tool.Kill();
  if (result == kOk) {
    outputFolder = Utf8ToUtf16(output);
    // The backup is open even when the tool printed no count (a backup without files).
    if (progress == 0) {
      progress = 1;
      result = Report(1);
    }
  }
  Report(progress + step);
  return result;
}

}  // namespace qm
