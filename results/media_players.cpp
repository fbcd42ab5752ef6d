#include "results/media_players.h"

#include <QApplication>
#include <chrono>
#include <cstring>

#include "platform/utf.h"
#include "shell/language_store.h"
#include "shell/message_box.h"
#include "shell/program_directory.h"

namespace qm {
namespace {

constexpr int kWatchMs = 5;   // one round of the video watch
constexpr int kDrainMs = 50;  // reading on once the player plays
constexpr size_t kChunk = 65536;
constexpr size_t kKeptOutput = 1 << 20;  // what a player printed is kept up to this size
constexpr int kBoxWidth = 550;
constexpr int kBoxHeight = 200;

void ShowNoPlayback(QPointer<QWidget> owner) {
  QMetaObject::invokeMethod(
      qApp,
      [owner] {
        const QString text =
            LanguageStore::Text(LanguageStore::Instance().Section(QStringLiteral("Messages")),
                                QStringLiteral("MSG1207"));
        ShowMessageBox(std::nullopt, MessageBoxKind::kInformation, owner.data(), text, kBoxWidth,
                       kBoxHeight);
      },
      Qt::QueuedConnection);
}

}  // namespace

std::vector<std::string> VideoPlayerArguments(const std::string& file) {
  return {"-aspect", "16:9",    "-vo", "xv,x11,", "-zoom", "-lavdopts", "threads=4",
          "-geometry", "845:260", "-x", "326", "-y", "189", file};
}

MediaPlayers& MediaPlayers::Instance() {
  static MediaPlayers players;
  return players;
}

MediaPlayers::MediaPlayers() : folder(ProgramDirectory()) {}

MediaPlayers::~MediaPlayers() {
  EndAll();
}

std::shared_ptr<MediaPlayers::Run> MediaPlayers::Start(const char* name,
                                                       const std::vector<std::string>& args) {
  auto run = std::make_shared<Run>();
  if (run->child.Start(folder + name, args, {}) != 0) return nullptr;
  return run;
}

bool MediaPlayers::StartSound(const std::u16string& file) {
  std::shared_ptr<Run> run = Start(kSoundPlayerName, {Utf16ToUtf8(file)});
  if (!run) return false;
  run->reader = std::thread(&MediaPlayers::Watch, this, run, false, QPointer<QWidget>());
  const std::lock_guard<std::mutex> hold(lock_);
  End(sound_);
  sound_ = std::move(run);
  return true;
}

bool MediaPlayers::StartVideo(const std::u16string& file, QWidget* owner) {
  std::shared_ptr<Run> run = Start(kVideoPlayerName, VideoPlayerArguments(Utf16ToUtf8(file)));
  if (!run) return false;
  run->reader = std::thread(&MediaPlayers::Watch, this, run, true, QPointer<QWidget>(owner));
  const std::lock_guard<std::mutex> hold(lock_);
  End(video_);
  video_ = std::move(run);
  return true;
}

// Reads the player's output until it ends or is ended. The video watch looks for "%" in what
// the player prints; once the player has ended, what it left in the pipe is read to its end.
void MediaPlayers::Watch(std::shared_ptr<Run> run, bool video, QPointer<QWidget> owner) {
  bool started = !video;
  char buffer[kChunk];
  for (;;) {
    bool ended = false;
    bool startedNow = false;
    {
      // Held only for the checks, never while waiting, so that End is never kept waiting.
      const std::lock_guard<std::mutex> hold(run->lock);
      if (run->stop) return;
      ended = run->child.ended() || run->child.WaitForExit(0);
      ssize_t got = 0;
      while (run->child.PeekOutput() == ChildProcess::Output::kWaiting &&
             (got = run->child.ReadOutput(buffer, sizeof buffer)) > 0) {
        const size_t room = kKeptOutput - std::min(kKeptOutput, run->output.size());
        run->output.append(buffer, std::min(room, static_cast<size_t>(got)));
        if (!started && std::memchr(buffer, '%', static_cast<size_t>(got)) != nullptr)
          started = startedNow = true;
      }
    }
    if (startedNow && onVideoWatched) onVideoWatched(true);
    if (ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(started ? kDrainMs : kWatchMs));
  }
  if (video && !started) {
    if (onVideoWatched) onVideoWatched(false);
    ShowNoPlayback(owner);
  }
}

void MediaPlayers::End(std::shared_ptr<Run>& run) {
  if (!run) return;
  {
    const std::lock_guard<std::mutex> hold(run->lock);
    run->stop = true;
    run->child.Kill();
  }
  if (run->reader.joinable()) run->reader.join();
  run.reset();
}

MediaPlayers::State MediaPlayers::StateOf(bool video) {
  std::shared_ptr<Run> run;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    run = video ? video_ : sound_;
  }
  State state;
  if (!run) return state;
  const std::lock_guard<std::mutex> hold(run->lock);
  state.started = true;
  state.running = !run->child.ended();
  state.exitCode = run->child.exitCode();
  state.output = run->output;
  return state;
}

void MediaPlayers::EndAll() {
  const std::lock_guard<std::mutex> hold(lock_);
  End(sound_);
  End(video_);
}

}  // namespace qm
