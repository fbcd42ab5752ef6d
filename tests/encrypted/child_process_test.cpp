// The child process helper against real programs: what the child reads, what it prints, how it
// ends, and that we never block on a child that does not cooperate.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace qm {
namespace {

// Runs `script` with /bin/sh, feeds `input`, collects everything the child prints until it ends.
struct ChildRun {
  int startCode = -1;
  std::string output;
  ChildProcess child;
};

void RunToEnd(ChildRun& run, const std::string& script, const std::vector<std::string>& extra,
              std::string_view input) {
  std::vector<std::string> args = {"-c", script, "sh"};
  args.insert(args.end(), extra.begin(), extra.end());
  run.startCode = run.child.Start("/bin/sh", args, input);
  if (run.startCode != 0) return;
  char buf[256];
  for (;;) {
    run.child.PumpInput();
    const bool ended = run.child.WaitForExit(5);
    const ChildProcess::Output state = run.child.PeekOutput();
    if (state == ChildProcess::Output::kWaiting) {
      const ssize_t n = run.child.ReadOutput(buf, sizeof buf);
      if (n > 0) {
        run.output.append(buf, static_cast<size_t>(n));
        continue;
      }
    }
    if (ended && state != ChildProcess::Output::kWaiting) break;
  }
}

TEST(ChildProcess, InputOutputArgumentsAndExitCode) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    std::string input, output;
    int exitCode;
  };
  const Case cases[] = {
      {"reads its first input line",
       "read line; echo \"got:$line\"; exit 4",
       {},
       "abc\nrest\n",
       "got:abc\n",
       4},
      {"stderr joins stdout", "echo out; echo err >&2", {}, "", "out\nerr\n", 0},
      {"each argument arrives whole",
       "printf '%s|' \"$@\"",
       {"a b", "\"q\" 'x'", ""},
       "",
       "a b|\"q\" 'x'||",
       0},
      {"input ends after what was sent", "cat; echo end", {}, "one\ntwo", "one\ntwoend\n", 0},
  };
  for (const Case& c : cases) {
    ChildRun run;
    RunToEnd(run, c.script, c.args, c.input);
    ASSERT_EQ(run.startCode, 0) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_TRUE(run.child.ended()) << c.name;
    EXPECT_EQ(run.child.exitCode(), c.exitCode) << c.name;
  }
}

TEST(ChildProcess, MissingProgramIsReported) {
  ChildProcess child;
  EXPECT_EQ(child.Start("/nonexistent/tool", {}, ""), ENOENT);
  EXPECT_FALSE(child.running());
  ChildProcess notExecutable;
  EXPECT_EQ(notExecutable.Start("/etc/passwd", {}, ""), EACCES);
}

TEST(ChildProcess, ChildThatNeitherReadsNorEndsCannotBlockUs) {
  // Far more input than a socket buffer holds, to a child that never reads it.
  const std::string input(16 << 20, 'p');
  ChildProcess child;
  ASSERT_EQ(child.Start("/bin/sh", {"-c", "exec sleep 30"}, input), 0);
  for (int i = 0; i < 3; ++i) {
    child.PumpInput();
    EXPECT_FALSE(child.WaitForExit(5));
    EXPECT_EQ(child.PeekOutput(), ChildProcess::Output::kNothing);
  }
  const pid_t pid = child.pid();
  child.Kill();
  EXPECT_TRUE(child.ended());
  EXPECT_EQ(child.termSignal(), SIGKILL);
  EXPECT_EQ(child.exitCode(), -1);
  // Reaped: no such process, not even a zombie.
  EXPECT_EQ(::kill(pid, 0), -1);
}

TEST(ChildProcess, DestructorEndsARunningChild) {
  pid_t pid = -1;
  {
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sh", {"-c", "exec sleep 30"}, ""), 0);
    pid = child.pid();
  }
  EXPECT_EQ(::kill(pid, 0), -1);
}

TEST(ChildProcess, ExecutableFolderIsWhereThisTestIsBuilt) {
  // Test programs land in tests-bin beside the runtime folder.
  const std::filesystem::path expected =
      std::filesystem::weakly_canonical(std::string(QM_RUNTIME_DIR) + "/../tests-bin");
  EXPECT_EQ(ExecutableFolder(), expected.string() + "/");
}

}  // namespace
}  // namespace qm
