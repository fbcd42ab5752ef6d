// Player and Player1: the preview's media players beside the program. Each becomes Debian's
// mplayer with the command line it was given (same process, so the program that started it can
// end exactly this player).
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char*> args;
  args.push_back(const_cast<char*>("mplayer"));
  for (int i = 1; i < argc; ++i)
    args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execvp("mplayer", args.data());
  std::perror("mplayer");
  return 127;
}
