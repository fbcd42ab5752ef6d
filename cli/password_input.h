// The password of an encrypted backup, as the command line takes it: never as an argument, which
// every user of the machine could read in the process list.
#pragma once

#include <string>

namespace qm::cli {

// With `fromStdin`, reads the first line of standard input. Otherwise asks on the terminal
// (/dev/tty) with echo off and reads one line there; Ctrl-C while asking gives up and restores the
// terminal. A line end ("\n" or "\r\n") is not part of the password. Returns false, leaving `out`
// empty, when there is no line to read (end of input, no terminal, interrupted).
bool ReadPassword(bool fromStdin, std::string& out);

}  // namespace qm::cli
