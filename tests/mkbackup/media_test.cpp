// The media files: their first bytes against the content tests of the media walks, and the
// pictures decoded by ImageMagick where it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "tests/mkbackup/generated_backup.h"

namespace qm::mkbackup::testing {
namespace {

namespace fs = std::filesystem;

// True when the n bytes of s lie at offset at. A check that reaches past the end of b is false
// rather than an out-of-bounds read, which also lets s contain zero bytes.
bool At(const std::vector<uint8_t>& b, size_t at, const char* s, size_t n) {
  return b.size() >= at + n && std::memcmp(b.data() + at, s, n) == 0;
}
// Little-endian reads with no bounds check; Detect calls them only inside its 512-byte copy. The
// bytes 34 12 give 0x1234.
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8);
}
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// The fifteen first-bytes tests, in order, on exactly the first 512 bytes.
std::string Detect(const std::vector<uint8_t>& file) {
  // A file shorter than 512 bytes matches no test and gets "", which is also the type the key
  // gives to such files.
  if (file.size() < 512) return "";
  const std::vector<uint8_t> b(file.begin(), file.begin() + 512);
  // True when the four bytes of s appear at any offset from 0 to 28, so the whole match lies
  // within the first 32 bytes.
  auto within32 = [&](const char* s) {
    for (size_t i = 0; i + 4 <= 32; ++i) {
      if (At(b, i, s, 4)) return true;
    }
    return false;
  };
  if ((At(b, 0, "\0\0\1\xBA", 4) && within32("\0\0\1\xBB")) ||
      (At(b, 0, "\0\0\1\xB3", 4) && within32("\0\0\1\xB8")))
    return "mpeg";
  // The order of the tests matters. Any "ftyp" file whose brand starts with "iso" or is "mp42" is
  // mp4, the HEIF brands come next, and "3gp" and "qt  " brands fall through to their own tests
  // further down.
  if (At(b, 4, "ftyp", 4) && (At(b, 8, "iso", 3) || At(b, 8, "mp42", 4))) return "mp4";
  if (At(b, 4, "ftyp", 4)) {  // HEIF: the brands of HEIC photos and their image collections
    for (const char* brand : {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1"})
      if (At(b, 8, brand, 4)) return "heic";
  }
  if (At(b, 0, ".RMF", 4)) return "rmvb";
  if (At(b, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16))
    return "wmv";
  if (At(b, 0, "RIFF", 4) && At(b, 8, "AVI ", 4) && At(b, 12, "LIST", 4)) return "avi";
  if (At(b, 4, "ftyp", 4) && At(b, 8, "3gp", 3)) return "3gp";
  // After "ID3", the bytes at 3 and 4 must not be 0xFF, byte 5 must have its low five bits clear,
  // and each of the bytes 6 to 9 must be below 0x80.
  if (At(b, 0, "ID3", 3) && b[3] != 0xFF && b[4] != 0xFF && (b[5] & 0x1F) == 0 && b[6] < 0x80 &&
      b[7] < 0x80 && b[8] < 0x80 && b[9] < 0x80)
    return "mp3";
  if (At(b, 0, "MThd\0\0\0\6", 8) && At(b, 14, "MTrk", 4)) return "mid";
  if (At(b, 0, "RIFF", 4) && At(b, 8, "WAVE", 4) && At(b, 12, "fmt ", 4)) return "wav";
  if (At(b, 0, "moov", 4) || (At(b, 4, "ftyp", 4) && At(b, 8, "qt  ", 4))) return "mov";
  if (At(b, 0, "GIF", 3) && isdigit(b[3]) && isdigit(b[4]) && islower(b[5])) return "gif";
  // Requires "BM" or "BA", zero 16-bit words at offsets 6 and 8, and the value 40 at offset 14.
  if ((At(b, 0, "BM", 2) || At(b, 0, "BA", 2)) && Le16(b, 6) == 0 && Le16(b, 8) == 0 &&
      Le32(b, 14) == 40)
    return "bmp";
  if ((At(b, 0, "\xFF\xD8\xFF\xE0", 4) && At(b, 6, "JFIF", 4)) ||
      (At(b, 0, "\xFF\xD8\xFF\xE1", 4) && At(b, 6, "Exif", 4)))
    return "jpg";
  if (At(b, 0, "\x89PNG\r\n\x1A\n", 8)) return "png";
  // Checks for an icon directory: a count at offset 4, then one 16-byte entry per image from
  // offset 6. Each entry's byte 3 must be zero, and its offset at +12 must be where the previous
  // image ended. With n = 2 the directory ends at 38, so the first offset must be 38; if that
  // image's size at +8 is 100, the second offset must be 138. The count can be at most 31, because
  // 6 + 16 × 32 = 518 exceeds 512.
  if (At(b, 0, "\0\0\1\0", 4)) {
    const uint32_t n = Le16(b, 4);
    if (n != 0 && 6 + 16 * n <= 512) {
      uint32_t expected = 6 + 16 * n;
      bool ok = true;
      for (uint32_t i = 0; i < n && ok; ++i) {
        const size_t e = 6 + 16 * i;
        ok = b[e + 3] == 0 && Le32(b, e + 12) == expected;
        expected += Le32(b, e + 8);
      }
      if (ok) return "ico";
    }
  }
  return "";
}

TEST(GeneratedMedia, FirstBytesGiveTheTypeTheKeyStates) {
  // Each backup must show every type, including "" for unrecognised files, and every category at
  // least once, so the generated files reach each branch of Detect.
  for (const auto* b : BothBackups()) {
    std::set<std::string> types;
    std::map<std::string, int> categories;
    for (const auto& m : b->key["media"]) {
      SCOPED_TRACE(m["domain"].get<std::string>() + "-" + m["relative_path"].get<std::string>());
      const auto bytes = ReadBytes(b->folder / m["backup_path"].get<std::string>());
      EXPECT_EQ(bytes.size(), m["size"].get<uint64_t>());
      EXPECT_EQ(Detect(bytes), m["type"].get<std::string>());
      types.insert(m["type"].get<std::string>());
      categories[m["category"].get<std::string>()]++;
    }
    for (const char* t : {"jpg", "png", "gif", "bmp", "ico", "wav", "mp3", "mid", "mp4", "mov",
                          "3gp", "avi", "mpeg", "wmv", "rmvb", "heic", ""}) {
      EXPECT_TRUE(types.count(t)) << "no file of type '" << t << "'";
    }
    for (const char* c : {"camera_roll", "photo_stream", "message_attachment", "app_photo",
                          "app_video", "whatsapp_attachment", "none"}) {
      EXPECT_GT(categories[c], 0) << c;
    }
  }
}

TEST(GeneratedMedia, NamesFollowTheWalkRules) {
  std::map<std::string, nlohmann::json> byPath;
  for (const auto& m : ClassicBackup().key["media"]) {
    byPath[m["domain"].get<std::string>() + "-" + m["relative_path"].get<std::string>()] = m;
  }
  // Checks fixed entries in the classic backup's key: an app video with its app and name, a
  // camera-roll photo kept by its own name, a photo whose category is "none", and a file whose app
  // is "other".
  const auto& clip = byPath.at("AppDomain-com.example.app-Documents/clip.mp4");
  EXPECT_EQ(clip["category"], "app_video");
  EXPECT_EQ(clip["app"], "example.app");
  EXPECT_EQ(clip["name"], "clip.MP4");
  EXPECT_EQ(byPath.at("CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG")["name"], "IMG_0001.JPG");
  EXPECT_EQ(byPath.at("CameraRollDomain-Media/DCIM/100APPLE/IMG_0006.JPG")["category"], "none");
  EXPECT_EQ(byPath.at("AppDomain-org.example.notes-Documents/scan_0001")["app"], "other");
  for (const auto& [key, m] : byPath) {
    // Message attachments stored as .heic must have a name ending in .JPG.
    if (key.find(".heic") != std::string::npos && m["category"] == "message_attachment") {
      EXPECT_EQ(m["name"].get<std::string>().substr(m["name"].get<std::string>().size() - 4),
                ".JPG");
    }
  }
}

// Decodes every picture with ImageMagick, in one run: the encoders write files a real
// decoder reads, and it reports the format each file claims to be.
TEST(GeneratedMedia, PicturesDecodeWithImageMagick) {
  // The test is skipped when identify is not at this fixed path.
  const char* identify = "/usr/bin/identify";
  if (!fs::exists(identify)) GTEST_SKIP() << "ImageMagick is not installed";
  const GeneratedBackup& b = ClassicBackup();
  // -format '%m\n' prints one format name per file, in argument order, so the output can be
  // compared line by line with expected. -regard-warnings makes a warning a failure.
  std::string cmd = std::string(identify) + " -regard-warnings -format '%m\\n'";
  std::vector<std::string> expected;
  const std::map<std::string, std::string> format = {
      {"jpg", "JPEG"}, {"png", "PNG"}, {"gif", "GIF"}, {"bmp", "BMP3"}, {"ico", "ICO"}};
  for (const auto& m : b.key["media"]) {
    const auto f = format.find(m["type"].get<std::string>());
    if (f == format.end()) continue;
    // Icons carry no signature ImageMagick probes for; name their format.
    cmd += std::string(" '") + (f->second == "ICO" ? "ico:" : "") +
           (b.folder / m["backup_path"].get<std::string>()).string() + "'";
    expected.push_back(f->second);
  }
  // Error messages go into the same pipe, so any message adds a line and fails the comparison as
  // well as the exit-status check.
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> got;
  char line[512];
  // Each line is cut at its newline, and lines of up to 511 characters fit the buffer in one read.
  while (fgets(line, sizeof line, p))
    got.emplace_back(line, strcspn(line, "\n"));
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(got, expected);
  EXPECT_GT(expected.size(), 10u);
}

}  // namespace
}  // namespace qm::mkbackup::testing
