/*
 * Runs a program whose standard input is fed from a socket pair and whose output and error are
 * read back through one non-blocking pipe, so no call waits longer than the caller asks. Start
 * spawns the child and sends what input fits at once. The caller then repeats PumpInput,
 * WaitForExit, PeekOutput and ReadOutput until the child has ended and the output is drained. The
 * descriptors, the pending input and the status that Reap records all live in the object.
 * ExecutableFolder is worked out once per process and cached.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace qm {
namespace {

// Setting -1 afterwards makes a second call close nothing, as when the destructor runs after
// CloseInput.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  Kill();
  CloseInput();
  CloseFd(outputFd_);
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                        std::string_view input) {
  // pid_ stays set after the child ends, so each object starts at most one child.
  if (pid_ > 0) return EBUSY;
  // The child's standard input is a stream socket so that sending to a child that has gone
  // raises no SIGPIPE in this process (MSG_NOSIGNAL); its output is an ordinary pipe.
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return errno;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(in[0]);
    ::close(in[1]);
    return err;
  }
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // dup2 clears close-on-exec on the new descriptors, so the child keeps 0, 1 and 2 while the
  // original pair ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Standard error shares the output pipe, so both streams arrive interleaved in one stream.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A group id of 0 puts the child in a new group whose id is its own pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[1]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[0]);
    ::close(out[0]);
    return rc;
  }
  pid_ = pid;
  inputFd_ = in[0];
  outputFd_ = out[0];
  input_.assign(input);
  inputSent_ = 0;
  ended_ = false;
  exitCode_ = -1;
  termSignal_ = 0;
  // Sends what fits now; with empty input this closes the child's standard input at once, so the
  // child reads end of file.
  PumpInput();
  return 0;
}

void ChildProcess::PumpInput() {
  while (inputFd_ >= 0 && inputSent_ < input_.size()) {
    const ssize_t n = ::send(inputFd_, input_.data() + inputSent_, input_.size() - inputSent_,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      inputSent_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The socket buffer is full, so the rest stays in input_ for a later PumpInput call.
      return;
    } else {
      // A zero count or any other error, such as EPIPE, ends delivery; CloseInput below then drops
      // whatever input is left unsent.
      break;  // the child closed its input
    }
  }
  CloseInput();
}

void ChildProcess::CloseInput() {
  if (inputFd_ >= 0) ::shutdown(inputFd_, SHUT_WR);
  CloseFd(inputFd_);
  // What the child reads may be a secret: it does not outlive its delivery.
  if (!input_.empty()) ::explicit_bzero(input_.data(), input_.size());
  input_.clear();
  inputSent_ = 0;
}

void ChildProcess::Reap(int status) {
  ended_ = true;
  // Only one of the two tests holds for a status, so the other field keeps its default of -1 or 0.
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) termSignal_ = WTERMSIG(status);
}

bool ChildProcess::WaitForExit(int ms) {
  if (pid_ <= 0) return false;
  if (ended_) return true;
  // With ms of 0 or less, only the non-blocking waitpid below runs.
  if (ms > 0) {
    if (outputFd_ >= 0) {
      pollfd p = {outputFd_, POLLIN, 0};
      // Output wakes us early; the caller's loop comes back soon enough. A pipe whose writers
      // have all gone wakes poll at once, so then the wait is a plain sleep.
      if (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN) == 0)
        ::usleep(static_cast<useconds_t>(ms) * 1000);
    } else {
      ::usleep(static_cast<useconds_t>(ms) * 1000);
    }
  }
  int status = 0;
  pid_t r;
  do {
    // WNOHANG returns 0 while the child still runs, which leaves ended_ false.
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    Reap(status);
  } else if (r < 0 && errno == ECHILD) {
    ended_ = true;  // reaped elsewhere: its status is lost
  }
  return ended_;
}

ChildProcess::Output ChildProcess::PeekOutput() {
  if (outputFd_ < 0) return Output::kClosed;
  pollfd p = {outputFd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return Output::kClosed;
  if (r == 0) return Output::kNothing;
  if ((p.revents & POLLIN) != 0) return Output::kWaiting;
  return Output::kClosed;  // POLLHUP or POLLERR with nothing left to read
}

ssize_t ChildProcess::ReadOutput(char* buffer, size_t size) {
  if (outputFd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(outputFd_, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // A return of 0 covers both the end of output and an empty pipe; PeekOutput tells these apart.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

void ChildProcess::Kill() {
  // The waitpid below blocks, but only briefly, since SIGKILL cannot be caught.
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  // Any other waitpid result still marks the child as ended, so running() turns false.
  if (r == pid_)
    Reap(status);
  else
    ended_ = true;
}

const std::string& ExecutableFolder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // A link target that fills the whole 4096-byte buffer may be cut short, so it is treated as
    // unreadable.
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return;
    buf.resize(static_cast<size_t>(n));
    const size_t slash = buf.rfind('/');
    if (slash == std::string::npos) return;
    // Keeps the trailing slash: "/opt/app/bin/tool" gives "/opt/app/bin/".
    folder = buf.substr(0, slash + 1);
  });
  return folder;
}

}  // namespace qm
