// A child program with its standard input fed from us and its standard output and standard error
// read by us through one pipe. Nothing here waits longer than the caller asks.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child that is still running is ended and reaped; every descriptor is closed.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` (a path, not searched in PATH) with `args` after its name, in a process group
  // of its own, with the default disposition of SIGPIPE and no blocked signals. `input` is what
  // the child reads on its standard input, which then ends; it goes out with PumpInput, so a
  // child that does not read cannot block us. Returns 0 or an errno value (ENOENT or EACCES when
  // the program cannot be executed).
  int Start(const std::string& program, const std::vector<std::string>& args,
            std::string_view input);

  // Sends as much of the pending input as the child accepts now, and closes its standard input
  // once everything is sent or the child has closed it. Never blocks.
  void PumpInput();

  // Waits up to `ms` milliseconds for the child to end, returning early when output is waiting.
  // True once the child has ended (it is then reaped and its status kept).
  bool WaitForExit(int ms);

  enum class Output { kWaiting, kNothing, kClosed };
  // Whether output can be read now without blocking: kClosed when every writer has gone and
  // nothing is left, or the pipe failed.
  Output PeekOutput();

  // Reads up to `size` bytes of output without blocking. Returns the count, 0 when the output has
  // ended or nothing is waiting, -1 on an error.
  ssize_t ReadOutput(char* buffer, size_t size);

  // Ends the child at once (SIGKILL) and reaps it. Nothing happens when it has already ended.
  void Kill();

  bool running() const { return pid_ > 0 && !ended_; }
  bool ended() const { return ended_; }
  // The exit code of a child that ended normally; -1 while running or after a signal.
  int exitCode() const { return exitCode_; }
  // The signal that ended the child, or 0.
  int termSignal() const { return termSignal_; }
  pid_t pid() const { return pid_; }

 private:
  void CloseInput();
  void Reap(int status);

  pid_t pid_ = -1;
  int inputFd_ = -1;   // our end of the child's standard input
  int outputFd_ = -1;  // our end of the child's standard output and error
  std::string input_;
  size_t inputSent_ = 0;
  bool ended_ = false;
  int exitCode_ = -1;
  int termSignal_ = 0;
};

// The folder of the running executable (from /proc/self/exe), ending in '/'; empty when it cannot
// be read.
const std::string& ExecutableFolder();

}  // namespace qm
