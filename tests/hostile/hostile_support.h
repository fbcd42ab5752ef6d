// Running quellmira-cli under a time limit, and fingerprints of folder trees, for the damaged
// and malicious backup cases.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tools/mkbackup/sha1.h"

namespace qm::test {

struct ChildRun {
  int exitCode = -1;  // -1 unless the program exited
  int signal = 0;     // the signal that ended it, if any
  bool timedOut = false;
  std::string out, err;
};

// Runs `program` with `args` (and `env` added to the environment) as a child process reading
// `input` on its standard input; kills it after `limit`. Output goes to files in `scratch` and
// is read back.
inline ChildRun RunWithLimit(const std::string& program, const std::vector<std::string>& args,
                             const std::string& scratch, std::chrono::seconds limit,
                             const std::vector<std::pair<std::string, std::string>>& env = {},
                             const std::string& input = {}) {
  const std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr";
  const std::string inPath = scratch + "/stdin";
  WriteWholeFile(inPath, input);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open(inPath.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setsid();  // no controlling terminal: a password is never asked of the test's terminal
    for (const auto& [name, value] : env)
      ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ChildRun r;
  if (pid < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  ReadWholeFile(outPath, r.out);
  ReadWholeFile(errPath, r.err);
  return r;
}

// Every entry under `root` (relative path -> type, mode, size and SHA-1 of the content, or the
// target of a link). Two equal fingerprints mean nothing was written, added or removed.
inline std::map<std::string, std::string> Fingerprint(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    const std::string rel = fs::relative(p, root).string();
    const fs::file_status st = it->symlink_status();
    std::string print = std::to_string(static_cast<int>(st.type())) + " " +
                        std::to_string(static_cast<int>(st.permissions()));
    if (fs::is_symlink(st)) {
      print += " -> " + fs::read_symlink(p).string();
    } else if (fs::is_regular_file(st)) {
      std::string bytes;
      ReadWholeFile(p.string(), bytes);
      print += " " + std::to_string(bytes.size()) + " " + mkbackup::Sha1Hex(bytes);
    }
    out[rel] = print;
  }
  return out;
}

// Runs the generator: a tiny backup in `folder` and its answer key in `key`, with `extra`
// options. The generator's own leaks are not this suite's concern.
inline bool RunGenerator(const std::string& folder, const std::string& key,
                         const std::vector<std::string>& extra, const std::string& scratch) {
  std::vector<std::string> args = {"--profile", "tiny", "--out", folder, "--answer-key", key};
  args.insert(args.end(), extra.begin(), extra.end());
  const ChildRun run =
      RunWithLimit(std::string(QM_RUNTIME_DIR) + "/mkbackup", args, scratch,
                   std::chrono::seconds(300), {{"ASAN_OPTIONS", "detect_leaks=0"}});
  return run.exitCode == 0;
}

}  // namespace qm::test
