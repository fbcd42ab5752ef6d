// Runs the built quellmira-cli from a test and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tests/engine/test_support.h"

namespace qm::test {

struct CliRun {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out, err;
};

// `s` quoted for the POSIX shell.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (const char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs quellmira-cli with `args`, each given as one argument, with `env` set for it alone.
inline CliRun RunCli(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
  TempDir tmp;
  std::string cmd;
  for (const auto& [name, value] : env)
    cmd += name + "=" + ShellQuote(value) + " ";
  cmd += ShellQuote(std::string(QM_RUNTIME_DIR) + "/quellmira-cli");
  for (const std::string& a : args)
    cmd += " " + ShellQuote(a);
  cmd += " >" + ShellQuote(tmp / "out") + " 2>" + ShellQuote(tmp / "err");
  CliRun r;
  const int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ReadWholeFile(tmp / "out", r.out);
  ReadWholeFile(tmp / "err", r.err);
  return r;
}

}  // namespace qm::test
