// Encrypted backups written by mkbackup beside their plain twins, and the checks every encrypted
// test needs: the backup folder's state, the processes that mention a text, quellmira-cli runs.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "tests/engine/cli_runner.h"
#include "tests/engine/test_support.h"

namespace qm::test {

inline constexpr char kPassword[] = "pw Secret-7731";
inline constexpr char16_t kPassword16[] = u"pw Secret-7731";

// The program folder of this build (tool, mkbackup, quellmira-cli), ending in '/'.
inline std::string RuntimeFolder() {
  return std::string(QM_RUNTIME_DIR) + "/";
}

struct Generated {
  std::string folder;
  nlohmann::json key;
};

// Runs mkbackup (tiny profile) into `folder`; `era` empty writes a plain backup, otherwise one
// encrypted with kPassword in that era with `rounds` key derivation rounds.
inline Generated Generate(const std::string& folder, const std::string& manifest,
                          const std::string& layout, const std::string& era = "",
                          unsigned rounds = 8, uint64_t seed = 11) {
  Generated g{folder, {}};
  const std::string key = folder + ".key.json";
  std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + ShellQuote(RuntimeFolder() + "mkbackup") +
                    " --profile tiny --seed " + std::to_string(seed) + " --out " +
                    ShellQuote(folder) + " --answer-key " + ShellQuote(key) + " --manifest " +
                    manifest + " --layout " + layout;
  if (!era.empty())
    cmd += " --encrypt " + ShellQuote(kPassword) + " --encrypt-era " + era + " --kdf-rounds " +
           std::to_string(rounds);
  cmd += " >/dev/null 2>" + ShellQuote(folder + ".err");
  const int status = std::system(cmd.c_str());
  std::string text;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ReadWholeFile(key, text) != 0) {
    std::string err;
    ReadWholeFile(folder + ".err", err);
    throw std::runtime_error("mkbackup failed: " + err);
  }
  g.key = nlohmann::json::parse(text);
  return g;
}

// Every entry under `folder` with its bytes, mode and modification time: equal states mean
// nothing was written, added, removed or touched.
using TreeState = std::map<std::string, std::tuple<std::string, unsigned, int64_t>>;
inline TreeState StateOf(const std::string& folder) {
  TreeState state;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::string bytes;
    if (S_ISREG(st.st_mode)) ReadWholeFile(e.path(), bytes);
    state[e.path().lexically_relative(folder).string()] = {
        bytes, st.st_mode, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }
  return state;
}

// Command lines (arguments joined by spaces) of the running processes that contain `text`.
inline std::vector<std::string> ProcessesMentioning(const std::string& text) {
  std::vector<std::string> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* d = ::readdir(proc)) {
    if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
    // Files of /proc report no size: read them as streams.
    std::ifstream in(std::string("/proc/") + d->d_name + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::string joined = cmdline;
    for (char& c : joined)
      if (c == '\0') c = ' ';
    if (joined.find(text) != std::string::npos) found.push_back(joined);
  }
  ::closedir(proc);
  return found;
}

inline unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs quellmira-cli with `stdinText` on its standard input and its own application-data folder.
inline CliRun RunCliWithInput(const std::vector<std::string>& args, const std::string& stdinText,
                              const std::string& appData, const std::string& prefix = "") {
  TempDir tmp;
  WriteFile(tmp / "in", stdinText);
  std::string cmd = prefix + "env XDG_DATA_HOME=" + ShellQuote(appData) + " " +
                    ShellQuote(RuntimeFolder() + "quellmira-cli");
  for (const std::string& a : args)
    cmd += " " + ShellQuote(a);
  cmd += " <" + ShellQuote(tmp / "in") + " >" + ShellQuote(tmp / "out") + " 2>" +
         ShellQuote(tmp / "err");
  CliRun r;
  const int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ReadWholeFile(tmp / "out", r.out);
  ReadWholeFile(tmp / "err", r.err);
  return r;
}

}  // namespace qm::test
