// tool <backup folder> <output folder>
//
// Decrypts an encrypted iPhone backup. The password is the first line of standard input: a
// password on the command line would be visible to every user of the machine. Lines on standard
// output: "Count: N" per finished file, "Error: ..." per problem, "Wrong password".
// Exit status: 0 when something usable was written, 3 on a wrong password, 2 on wrong usage,
// 1 otherwise.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/status.h"
#include "tools/decrypt/backup_decryptor.h"

namespace {

// Reads one line from standard input, without its line end ("\n" or "\r\n").
std::string ReadPasswordLine() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cout << "Usage: tool <backup folder> <output folder>  (password on standard input)"
              << std::endl;
    return 2;
  }
  std::string password = ReadPasswordLine();
  qm::DecryptSummary summary;
  const int rc = qm::DecryptBackupFolder(argv[1], argv[2], password, std::cout, &summary);
  password.assign(password.size(), '\0');
  if (rc == qm::kOk) return 0;
  return rc == qm::kWrongPassword ? 3 : 1;
}
