#include "cli/password_input.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace qm::cli {
namespace {

volatile std::sig_atomic_t gAskInterrupted = 0;
void OnAskInterrupt(int) {
  gAskInterrupted = 1;
}

void DropLineEnd(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Reads one line from `fd` a byte at a time, so that nothing after the line is consumed. False at
// the end of input before any byte, on an error, or when interrupted.
bool ReadLine(int fd, std::string& out) {
  bool any = false;
  for (;;) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR && gAskInterrupted == 0) continue;
    if (n < 0) return false;
    if (n == 0) return any;
    any = true;
    if (c == '\n') return true;
    out += c;
  }
}

bool AskOnTerminal(std::string& out) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) return false;
  termios saved;
  const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  // Ctrl-C ends the question rather than the program, so the terminal gets its echo back.
  gAskInterrupted = 0;
  struct sigaction action = {}, previous = {};
  action.sa_handler = OnAskInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous);
  static constexpr char kPrompt[] = "Password: ";
  (void)!::write(tty, kPrompt, sizeof kPrompt - 1);
  bool ok = ReadLine(tty, out) && gAskInterrupted == 0;
  ::sigaction(SIGINT, &previous, nullptr);
  if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
  if (gAskInterrupted != 0) (void)!::write(tty, "\n", 1);
  ::close(tty);
  return ok;
}

}  // namespace

bool ReadPassword(bool fromStdin, std::string& out) {
  out.clear();
  const bool ok = fromStdin ? ReadLine(STDIN_FILENO, out) : AskOnTerminal(out);
  if (!ok) {
    ::explicit_bzero(out.data(), out.size());
    out.clear();
    return false;
  }
  DropLineEnd(out);
  return true;
}

}  // namespace qm::cli
