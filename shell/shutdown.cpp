#include "shell/shutdown.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/file_extract.h"
#include "engine/working_root.h"
#include "platform/files.h"

namespace qm {

int EndProcessesByName(const std::string& name) {
  namespace fs = std::filesystem;
  int ended = 0;
  std::error_code ec;
  const pid_t self = ::getpid();
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pidText = entry.path().filename().string();
    char* end = nullptr;
    long pid = std::strtol(pidText.c_str(), &end, 10);
    if (pidText.empty() || *end != '\0' || pid <= 0 || pid == self) continue;
    std::string comm;
    if (ReadWholeFile(entry.path().string() + "/comm", comm, 256) != 0) continue;
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    // The kernel keeps at most 15 bytes of the name; our names are shorter.
    if (comm != name) continue;
    struct stat st;
    if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
    if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0) ++ended;
  }
  return ended;
}

void DeletePreviewFiles(const std::string& appData) {
  const std::string folder = JoinPath(appData, kWorkFolderName);
  for (const char* name : {kPreviewPictureName, kPreviewAudioName, kPreviewVideoName}) {
    std::remove(JoinPath(folder, name).c_str());
  }
}

}  // namespace qm
