// The preview's external players: the real mplayer behind Player1 plays the generator's WAV to
// its end (null audio output), the one behind Player shows a video frame on an Xvfb screen, and
// a video player that never prints "%" makes MSG1207 show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "generated_backups.h"
#include "gui_test_env.h"
#include "results/media_players.h"

namespace qm {
namespace {

using test::LabelText;
using test::ModalScript;

constexpr int kPlayMs = 15000;

// Points the players at `folder` for the life of the object and ends them afterwards.
class PlayerFolder {
 public:
  explicit PlayerFolder(const QString& folder) : saved_(MediaPlayers::Instance().folder) {
    MediaPlayers::Instance().folder = folder.toStdString() + "/";
  }
  ~PlayerFolder() {
    MediaPlayers::Instance().EndAll();
    MediaPlayers::Instance().folder = saved_;
    MediaPlayers::Instance().onVideoWatched = nullptr;
  }

 private:
  std::string saved_;
};

// mplayer's configuration for the test: no sound card here.
class QuietMplayer {
 public:
  QuietMplayer() : saved_(qgetenv("MPLAYER_HOME")) {
    QFile config(home_.path() + QStringLiteral("/config"));
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("ao=null\nnolirc=yes\n");
    qputenv("MPLAYER_HOME", home_.path().toLocal8Bit());
  }
  ~QuietMplayer() { qputenv("MPLAYER_HOME", saved_); }

 private:
  QTemporaryDir home_;
  QByteArray saved_;
};

// The first WAV file of the generated plain backup.
QString GeneratedWav() {
  QDirIterator it(test::Backups().plainDb.folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray head = file.read(12);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") return file.fileName();
  }
  return {};
}

TEST(MediaPlayers, SoundPlaysToItsEnd) {
  const QString wav = GeneratedWav();
  ASSERT_FALSE(wav.isEmpty());
  QuietMplayer quiet;
  PlayerFolder players(QStringLiteral(QM_RUNTIME_DIR));
  ASSERT_TRUE(MediaPlayers::Instance().StartSound(wav.toStdU16String()));
  MediaPlayers::State state;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        state = MediaPlayers::Instance().StateOf(false);
        return !state.running;
      },
      kPlayMs));
  EXPECT_EQ(state.exitCode, 0) << state.output;
  EXPECT_NE(state.output.find("(End of file)"), std::string::npos) << state.output;
}

// A player that ends without printing "%" gives MSG1207; a player that is missing says nothing.
TEST(MediaPlayers, NoProgressGivesMsg1207) {
  test::ProgramFolder program;
  QTemporaryDir folder;
  PlayerFolder players(folder.path());
  EXPECT_FALSE(MediaPlayers::Instance().StartVideo(u"/nowhere/tmp.avi", nullptr));

  QFile script(folder.path() + QStringLiteral("/Player"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\necho \"Playing $*\"\nexit 1\n");
  script.close();
  ::chmod(script.fileName().toLocal8Bit().constData(), 0755);
  QString message;
  ModalScript answer({[&](QWidget* box) {
    message = LabelText(box, "message");
    test::Click(box, "okbtn");
  }});
  ASSERT_TRUE(MediaPlayers::Instance().StartVideo(u"/nowhere/tmp.avi", nullptr));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Done(); }, kPlayMs));
  EXPECT_EQ(message, QStringLiteral("The media player ended before it could play this file."));
  const MediaPlayers::State state = MediaPlayers::Instance().StateOf(true);
  EXPECT_NE(state.output.find("-vo xv,x11, -zoom "), std::string::npos) << state.output;
}

// An X server of its own for the video window; skipped where Xvfb is missing.
class XServer {
 public:
  XServer() : display_(QStringLiteral(":%1").arg(100 + ::getpid() % 800)) {
    server_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x800x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display_.mid(1);
    up_ = server_.waitForStarted(5000) &&
          QTest::qWaitFor([&] { return QFile::exists(socket); }, 5000);
    saved_ = qgetenv("DISPLAY");
    qputenv("DISPLAY", display_.toLocal8Bit());
  }
  ~XServer() {
    qputenv("DISPLAY", saved_);
    server_.kill();
    server_.waitForFinished(5000);
  }
  bool up() const { return up_; }
  QImage Grab() const {
    QProcess import;
    import.start(QStringLiteral("/usr/bin/import"),
                 {QStringLiteral("-display"), display_, QStringLiteral("-window"),
                  QStringLiteral("root"), QStringLiteral("png:-")});
    import.waitForFinished(10000);
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
  }

 private:
  QString display_;
  QProcess server_;
  QByteArray saved_;
  bool up_ = false;
};

bool IsRed(const QColor& c) {
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

TEST(MediaPlayers, VideoShowsAFrame) {
  XServer x;
  if (!x.up()) GTEST_SKIP() << "no Xvfb";
  QuietMplayer quiet;
  QTemporaryDir dir;
  // Three seconds of a red picture (raw YUV 4:2:0 frames) under the video preview's name.
  const QString video = dir.path() + QStringLiteral("/tmp.avi");
  QFile clip(video);
  ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
  constexpr int kWidth = 160, kHeight = 90;
  clip.write("YUV4MPEG2 W160 H90 F10:1 Ip A1:1 C420jpeg\n");
  for (int frame = 0; frame < 30; ++frame) {
    clip.write("FRAME\n");
    clip.write(QByteArray(kWidth * kHeight, char(81)));       // Y
    clip.write(QByteArray(kWidth * kHeight / 4, char(90)));   // Cb
    clip.write(QByteArray(kWidth * kHeight / 4, char(240)));  // Cr
  }
  clip.close();

  PlayerFolder players(QStringLiteral(QM_RUNTIME_DIR));
  std::atomic<int> watched{-1};
  MediaPlayers::Instance().onVideoWatched = [&](bool started) { watched = started ? 1 : 0; };
  ASSERT_TRUE(MediaPlayers::Instance().StartVideo(video.toStdU16String(), nullptr));
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched >= 0; }, kPlayMs));
  ASSERT_EQ(watched, 1) << MediaPlayers::Instance().StateOf(true).output;
  // The window stands where the command line puts it: 326 x 189 at 845, 260.
  QImage screen;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        screen = x.Grab();
        return !screen.isNull() && IsRed(screen.pixelColor(845 + 163, 260 + 94));
      },
      kPlayMs));
  EXPECT_FALSE(IsRed(screen.pixelColor(845 - 20, 260 + 94)));
  MediaPlayers::Instance().EndAll();
  EXPECT_FALSE(MediaPlayers::Instance().StateOf(true).started);
}

}  // namespace
}  // namespace qm
