// The two external players beside the program: "Player1" plays sound, "Player" plays video (both
// run Debian's mplayer). A thread per player reads what it prints, so that it never blocks on a
// full pipe; the video player's thread watches for the "%" of its status line and, when the
// player ends without one, shows MSG1207. The players this program started are ended by their
// own process (never by a name, which would end another instance's players too).
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace qm {

inline constexpr char kVideoPlayerName[] = "Player";
inline constexpr char kSoundPlayerName[] = "Player1";

// The video player's command line after the program: the window's aspect, place and size.
// The video output is the platform's: X video, else plain X11 (scaled to the window size),
// else whatever mplayer finds.
std::vector<std::string> VideoPlayerArguments(const std::string& file);

class MediaPlayers {
 public:
  static MediaPlayers& Instance();
  ~MediaPlayers();

  // Starts Player1 with `file`. False when it cannot be started (nothing is said then).
  bool StartSound(const std::u16string& file);
  // Starts Player with the video command line and watches it; a player that ends without
  // printing "%" makes MSG1207 show over `owner`. False when it cannot be started.
  bool StartVideo(const std::u16string& file, QWidget* owner);
  // Ends the players started here, if still running, and waits for their threads.
  void EndAll();

  // The sound or the video player last started: whether there is one, whether it still runs,
  // its exit code once ended, and what it printed.
  struct State {
    bool started = false;
    bool running = false;
    int exitCode = -1;
    std::string output;
  };
  State StateOf(bool video);

  // Where the players lie (ends with '/'); the program's folder unless a test sets another.
  std::string folder;
  // Called on the watching thread once the video watch ends: whether "%" was seen. For tests.
  std::function<void(bool started)> onVideoWatched;

  // A running player: its process and the thread that reads its output.
  struct Run {
    std::mutex lock;  // guards `child`
    ChildProcess child;
    std::string output;  // what the player printed (the first MiB)
    bool stop = false;   // ended by us: no message
    std::thread reader;
  };

 private:
  MediaPlayers();
  std::shared_ptr<Run> Start(const char* name, const std::vector<std::string>& args);
  void Watch(std::shared_ptr<Run> run, bool video, QPointer<QWidget> owner);
  void End(std::shared_ptr<Run>& run);

  std::mutex lock_;  // guards the two runs
  std::shared_ptr<Run> sound_;
  std::shared_ptr<Run> video_;
};

}  // namespace qm
