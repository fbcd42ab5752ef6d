// Files of a folder that may hold hostile entries: links, FIFOs, sockets and devices are refused
// without being opened or waited for, and what is opened is the file that was checked.
#include "platform/inside_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/status.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using R = InsideRefusal;

class InsideFileTest : public ::testing::Test {
 protected:
  // Builds a folder holding a plain file and a two-level file, plus a file outside the folder. It
  // adds links pointing inside, outside, to a device and to nothing, a FIFO, a socket, and a link
  // to the whole folder.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qm-inside-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
    folder_ = root_ + "/backup";
    fs::create_directories(folder_ + "/3d");
    fs::create_directories(folder_ + "/folder");
    fs::create_directories(root_ + "/outside");
    ASSERT_EQ(WriteWholeFile(folder_ + "/plain", "inside"), kOk);
    ASSERT_EQ(WriteWholeFile(folder_ + "/3d/3d0d", "two-level"), kOk);
    ASSERT_EQ(WriteWholeFile(root_ + "/outside/secret", "outside"), kOk);
    fs::create_symlink(root_ + "/outside/secret", folder_ + "/link-out");
    fs::create_symlink("../outside/secret", folder_ + "/link-out-relative");
    fs::create_symlink("plain", folder_ + "/link-in");
    fs::create_symlink(root_ + "/outside", folder_ + "/folder-out");
    fs::create_symlink("3d", folder_ + "/folder-in");
    fs::create_symlink("/dev/zero", folder_ + "/dev-zero");
    fs::create_symlink(folder_ + "/nothing", folder_ + "/dangling");
    ASSERT_EQ(::mkfifo((folder_ + "/fifo").c_str(), 0600), 0);
    MakeSocket(folder_ + "/socket");
    fs::create_symlink(folder_, root_ + "/linked-backup");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Binding a Unix socket creates its entry in the file system, and the entry remains after the
  // descriptor is closed. The path must fit sun_path together with its terminating zero.
  static void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }

  std::string root_, folder_;
};

TEST_F(InsideFileTest, OpensOnlyRegularFilesThatLieInside) {
  // Links are refused whether they lead out or to another file inside. Links out may be absolute,
  // relative, through a linked folder, to a device or dangling, and all give kLinkOut; links
  // inside give kLinkInside. Paths with "..", ".", a double slash, a leading slash, or an empty
  // path are kOutside even when they would name a file inside.
  struct Case {
    const char* relative;
    R refusal;
    const char* content;  // for an opened file
  } const cases[] = {
      {"plain", R::kNone, "inside"},
      {"3d/3d0d", R::kNone, "two-level"},
      {"link-out", R::kLinkOut, nullptr},
      {"link-out-relative", R::kLinkOut, nullptr},
      {"link-in", R::kLinkInside, nullptr},
      {"folder-out/secret", R::kLinkOut, nullptr},
      {"folder-in/3d0d", R::kLinkInside, nullptr},
      {"dev-zero", R::kLinkOut, nullptr},
      {"dangling", R::kLinkOut, nullptr},
      {"fifo", R::kNotRegular, nullptr},
      {"socket", R::kNotRegular, nullptr},
      {"folder", R::kNotRegular, nullptr},
      {"missing", R::kMissing, nullptr},
      {"plain/below", R::kMissing, nullptr},
      {"../outside/secret", R::kOutside, nullptr},
      {"3d/../plain", R::kOutside, nullptr},
      {"./plain", R::kOutside, nullptr},
      {"3d//3d0d", R::kOutside, nullptr},
      {"/etc/passwd", R::kOutside, nullptr},
      {"", R::kOutside, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    // Opening a FIFO for reading blocks until a writer appears, so the one-second limit shows the
    // FIFO is refused without being opened.
    const auto started = std::chrono::steady_clock::now();
    const InsideFile file = OpenInsideFolder(folder_, c.relative);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(file.refusal(), c.refusal);
    // ProbeInsideFolder must give the same refusal as opening, for every case.
    EXPECT_EQ(ProbeInsideFolder(folder_, c.relative), c.refusal);
    EXPECT_EQ(file.ok(), c.content != nullptr);
    if (c.content == nullptr) {
      // A refused open must leave no path to read.
      EXPECT_TRUE(file.path().empty());
      continue;
    }
    std::string text;
    ASSERT_EQ(ReadWholeFile(file.path(), text), kOk);
    EXPECT_EQ(text, c.content);
    // size() must equal the byte length of the opened file's content.
    EXPECT_EQ(file.size(), std::strlen(c.content));
  }
}

TEST_F(InsideFileTest, TheFolderItselfMayBeALink) {
  // A folder given through a link is opened through that link. A folder that does not exist gives
  // kMissing for any file.
  const InsideFile file = OpenInsideFolder(root_ + "/linked-backup", "3d/3d0d");
  ASSERT_TRUE(file.ok());
  // A link inside it is measured against the folder it leads to.
  EXPECT_EQ(OpenInsideFolder(root_ + "/linked-backup", "link-in").refusal(), R::kLinkInside);
  EXPECT_EQ(OpenInsideFolder(root_ + "/linked-backup", "link-out").refusal(), R::kLinkOut);
  EXPECT_EQ(OpenInsideFolder(root_ + "/no-such-folder", "plain").refusal(), R::kMissing);
}

TEST_F(InsideFileTest, FullPathsMustBeginWithTheFolder) {
  // The full path must start with the folder followed by a slash, and a trailing slash on the
  // folder is accepted. A sibling whose name merely begins with the folder's name, an outside
  // path, and the folder itself are all kOutside.
  EXPECT_TRUE(OpenPathInsideFolder(folder_, folder_ + "/3d/3d0d").ok());
  EXPECT_TRUE(OpenPathInsideFolder(folder_ + "/", folder_ + "/plain").ok());
  EXPECT_EQ(OpenPathInsideFolder(folder_, folder_ + "-other/plain").refusal(), R::kOutside);
  EXPECT_EQ(OpenPathInsideFolder(folder_, root_ + "/outside/secret").refusal(), R::kOutside);
  EXPECT_EQ(OpenPathInsideFolder(folder_, folder_).refusal(), R::kOutside);
  EXPECT_EQ(OpenPathInsideFolder(folder_, folder_ + "/link-out").refusal(), R::kLinkOut);
}

// Whatever takes the checked file's name afterwards, its path reads what was checked.
TEST_F(InsideFileTest, ThePathReadsTheCheckedFileEvenWhenItsNameIsSwapped) {
  const InsideFile file = OpenInsideFolder(folder_, "plain");
  ASSERT_TRUE(file.ok());
  // Because the swapped name now leads out, path() cannot be a fresh lookup of the name inside the
  // folder. A new open of the same name refuses it.
  fs::remove(folder_ + "/plain");
  fs::create_symlink(root_ + "/outside/secret", folder_ + "/plain");
  std::string text;
  ASSERT_EQ(ReadWholeFile(file.path(), text), kOk);
  EXPECT_EQ(text, "inside");
  EXPECT_EQ(OpenInsideFolder(folder_, "plain").refusal(), R::kLinkOut);
}

TEST(InsideRefusalText, NamesEachReason) {
  EXPECT_EQ(InsideRefusalText(R::kNotRegular), "not a regular file");
  EXPECT_EQ(InsideRefusalText(R::kLinkOut), "a link out of the backup");
  EXPECT_EQ(InsideRefusalText(R::kLinkInside), "a link to another file of the backup");
  // A link to another file of the backup counts as a hostile entry, while a missing file and no
  // refusal do not.
  EXPECT_TRUE(IsHostileEntry(R::kLinkInside));
  EXPECT_FALSE(IsHostileEntry(R::kMissing));
  EXPECT_FALSE(IsHostileEntry(R::kNone));
}

}  // namespace
}  // namespace qm
