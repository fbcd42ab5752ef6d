// quellmira-cli scan on encrypted backups: the password comes from standard input or from the
// terminal without echo, never from the command line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/encrypted/encrypted_support.h"

namespace qm {
namespace {

using test::Generate;
using test::Generated;

TEST(CliPassword, StandardInputAndCommandLine) {
  test::TempDir dir;
  const Generated enc = Generate(dir / "encrypted", "mbdb", "flat", "mbdb");
  const std::string appData = dir / "data";
  // Exit codes: 0 scanned, 3 wrong password (documented in the README), 1 any other failure;
  // CLI11 answers an unknown option with its own code.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    const char* errorText;
  };
  const Case cases[] = {
      {"password line", {"--password-stdin"}, std::string(test::kPassword) + "\n", 0, ""},
      {"password line with CR LF",
       {"--password-stdin"},
       std::string(test::kPassword) + "\r\n",
       0,
       ""},
      {"last line without a line end", {"--password-stdin"}, test::kPassword, 0, ""},
      {"wrong password", {"--password-stdin"}, "guess\n", 3, "wrong password"},
      {"no input at all", {"--password-stdin"}, "", 1, "password"},
      {"on the command line", {"--password", test::kPassword}, "", -1, "password"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"scan", enc.folder, "--only", "notes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // setsid: no controlling terminal, so nothing can be asked there.
    const test::CliRun r = test::RunCliWithInput(args, c.input, appData, "setsid -w ");
    if (c.exitCode >= 0) {
      EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    } else {
      EXPECT_NE(r.exitCode, 0) << c.name;
    }
    EXPECT_NE(r.err.find(c.errorText), std::string::npos) << c.name << "\n" << r.err;
    if (c.exitCode == 0) {
      EXPECT_NE(r.out.find("result: 0"), std::string::npos) << c.name;
    } else {
      // A scan that read nothing prints no table of zeros and no result line.
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
  // Without --password-stdin and without a terminal, the scan does not start.
  const test::CliRun r =
      test::RunCliWithInput({"scan", enc.folder}, test::kPassword, appData, "setsid -w ");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("password"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("result:"), std::string::npos);
}

// Runs quellmira-cli on a pseudo-terminal, answers its password question with `answer`, and
// returns everything the terminal showed and the exit code.
std::pair<std::string, int> RunOnTerminal(const std::vector<std::string>& args,
                                          const std::string& appData, const std::string& answer) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::setenv("XDG_DATA_HOME", appData.c_str(), 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char*> argv;
    const std::string program = test::RuntimeFolder() + "quellmira-cli";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  std::string shown;
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p = {master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has closed the terminal
    shown.append(buf, static_cast<size_t>(n));
    if (!answered && shown.find("Password: ") != std::string::npos) {
      // Give the program the moment it needs to switch the echo off before it reads.
      ::usleep(100000);
      const std::string line = answer + "\n";
      (void)!::write(master, line.data(), line.size());
      answered = true;
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(CliPassword, AsksOnTheTerminalWithoutEcho) {
  test::TempDir dir;
  const Generated enc = Generate(dir / "encrypted", "db", "two-level", "ios10_2");
  const std::vector<std::string> args = {"scan", enc.folder, "--only", "notes"};
  const auto [shown, code] = RunOnTerminal(args, dir / "data", test::kPassword);
  EXPECT_EQ(code, 0) << shown;
  EXPECT_NE(shown.find("Password: "), std::string::npos) << shown;
  EXPECT_EQ(shown.find(test::kPassword), std::string::npos) << "the password was echoed";
  EXPECT_NE(shown.find("result: 0"), std::string::npos) << shown;

  const auto [wrongShown, wrongCode] = RunOnTerminal(args, dir / "data", "guess");
  EXPECT_EQ(wrongCode, 3);
  EXPECT_EQ(wrongShown.find("result:"), std::string::npos) << wrongShown;
  EXPECT_EQ(wrongShown.find("guess"), std::string::npos);
  EXPECT_NE(wrongShown.find("wrong password"), std::string::npos) << wrongShown;
}

}  // namespace
}  // namespace qm
