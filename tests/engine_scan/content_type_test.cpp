#include "engine/content_type.h"

#include "engine/picture_decode.h"
#include "platform/files.h"
#include "platform/status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/engine/test_support.h"
#include "tests/engine_scan/test_backup.h"

namespace qm {
namespace {

using test::Padded;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values)
    out.push_back(static_cast<char>(v));
  return out;
}

// An icon directory of `sizes.size()` entries whose images follow the directory back to back,
// unless `shift` moves the second image's offset.
std::string Icon(std::vector<uint32_t> sizes, uint32_t shift = 0, uint8_t reserved = 0) {
  std::string out = Bytes(
      {0, 0, 1, 0, static_cast<int>(sizes.size() & 0xFF), static_cast<int>(sizes.size() >> 8)});
  uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string entry(16, '\0');
    entry[0] = 16, entry[1] = 16, entry[3] = static_cast<char>(reserved);
    const uint32_t at = offset + (i == 1 ? shift : 0);
    for (int b = 0; b < 4; ++b) {
      entry[8 + b] = static_cast<char>(sizes[i] >> (8 * b));
      entry[12 + b] = static_cast<char>(at >> (8 * b));
    }
    out += entry;
    offset += sizes[i];
  }
  return out;
}

struct Case {
  const char* what;
  std::string head;
  std::string_view expected;
};

TEST(DetectContentType, RecognisesEachTypeByItsLeadingBytes) {
  const std::string ftyp = Bytes({0, 0, 0, 0x18}) + "ftyp";
  const std::string asf = Bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00,
                                 0xAA, 0x00, 0x62, 0xCE, 0x6C});
  const Case cases[] = {
      {"mpeg program stream", Bytes({0, 0, 1, 0xBA}) + std::string(8, 'x') + Bytes({0, 0, 1, 0xBB}),
       "mpeg"},
      {"mpeg video sequence",
       Bytes({0, 0, 1, 0xB3}) + std::string(20, 'x') + Bytes({0, 0, 1, 0xB8}), "mpeg"},
      {"mpeg marker beyond 32 bytes",
       Bytes({0, 0, 1, 0xBA}) + std::string(40, 'x') + Bytes({0, 0, 1, 0xBB}), ""},
      {"mp4 iso", ftyp + "isom", "mp4"},
      {"mp4 mp42", ftyp + "mp42", "mp4"},
      {"real media", ".RMF", "rmvb"},
      {"asf", asf, "wmv"},
      {"avi", "RIFF" + Bytes({1, 2, 3, 4}) + "AVI LIST", "avi"},
      {"3gp", ftyp + "3gp4", "3gp"},
      {"mp3 with tag", "ID3" + Bytes({4, 0, 0, 0, 0, 0x10, 0x7F}), "mp3"},
      {"mp3 flag bits set", "ID3" + Bytes({4, 0, 0x1F, 0, 0, 0, 0}), ""},
      {"mp3 size byte too large", "ID3" + Bytes({4, 0, 0, 0x80, 0, 0, 0}), ""},
      {"midi", "MThd" + Bytes({0, 0, 0, 6, 0, 1, 0, 1, 0, 0x60}) + "MTrk", "mid"},
      {"midi with wrong header length", "MThd" + Bytes({0, 0, 0, 7, 0, 1, 0, 1, 0, 0x60}) + "MTrk",
       ""},
      {"wav", "RIFF" + Bytes({1, 2, 3, 4}) + "WAVEfmt ", "wav"},
      {"mov atom", "moov", "mov"},
      {"mov brand", ftyp + "qt  ", "mov"},
      {"heic", ftyp + "heic" + Bytes({0, 0, 0, 0}) + "mif1heic", "heic"},
      {"heix", ftyp + "heix", "heic"},
      {"hevc sequence", ftyp + "hevc", "heic"},
      {"heim", ftyp + "heim", "heic"},
      {"heis", ftyp + "heis", "heic"},
      {"heif image brand", ftyp + "mif1", "heic"},
      {"heif sequence brand", ftyp + "msf1", "heic"},
      {"avif is no heic", ftyp + "avif", ""},
      {"heic brand without ftyp", Bytes({0, 0, 0, 0x18}) + "free" + "heic", ""},
      {"gif", "GIF89a", "gif"},
      {"gif upper-case version letter", "GIF89A", ""},
      {"bmp", "BM" + Bytes({0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 40, 0, 0, 0}), "bmp"},
      {"bmp reserved word set",
       "BM" + Bytes({0x36, 0, 0, 0, 1, 0, 0, 0, 0x36, 0, 0, 0, 40, 0, 0, 0}), ""},
      {"jpeg exif", Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0, 0x10}) + "Exif", "jpg"},
      {"jpeg jfif", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}) + "JFIF", "jpg"},
      {"jpeg quantisation table first", Bytes({0xFF, 0xD8, 0xFF, 0xDB, 0, 0x43}) + "JFIF", ""},
      {"jpeg exif marker with jfif text", Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0, 0x10}) + "JFIF", ""},
      {"png", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), "png"},
      {"ico, one image", Icon({1000}), "ico"},
      {"ico, three images back to back", Icon({100, 200, 300}), "ico"},
      {"ico, second image misplaced", Icon({100, 200}, 4), ""},
      {"ico, reserved byte set", Icon({100}, 0, 1), ""},
      {"ico, no images", Bytes({0, 0, 1, 0, 0, 0}), ""},
      {"ico, directory larger than the probe", Icon(std::vector<uint32_t>(32, 10)), ""},
      {"ico, directory filling the probe", Icon(std::vector<uint32_t>(31, 10)), "ico"},
      {"zeros", "", ""},
  };
  for (const Case& c : cases) {
    const std::string probe = Padded(c.head, kContentProbeSize);
    EXPECT_EQ(DetectContentTypeOfBytes(probe), c.expected) << c.what;
  }
}

TEST(DetectContentType, ReadsExactly512BytesOfTheFile) {
  test::TempDir dir;
  const std::string jpeg = test::JpegExif(512);
  test::WriteFile(dir / "exact", jpeg);
  test::WriteFile(dir / "short", jpeg.substr(0, 511));
  test::WriteFile(dir / "png300",
                  Padded(Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), 300));
  EXPECT_EQ(DetectContentType(dir / "exact"), "jpg");
  EXPECT_EQ(DetectContentType(dir / "short"), "");
  EXPECT_EQ(DetectContentType(dir / "png300"), "");
  EXPECT_EQ(DetectContentType(dir / "missing"), "");
  EXPECT_EQ(DetectContentType(dir.path()), "");  // a folder
  EXPECT_EQ(DetectContentTypeOfBytes(jpeg.substr(0, 511)), "");
}

// The photo the generator puts in the Camera Roll, made by heif-enc: detected, and decoded by
// libheif to its own size; damaged copies give an error, never a picture or a crash.
TEST(DecodeHeic, DecodesThePhotoToItsSizeAndRefusesDamagedCopies) {
  std::string photo;
  ASSERT_EQ(
      ReadWholeFile(std::string(QM_SOURCE_DIR) + "/tools/mkbackup/fixtures/photo.heic", photo),
      kOk);
  EXPECT_EQ(DetectContentTypeOfBytes(photo.substr(0, kContentProbeSize)), "heic");
  DecodedPicture picture;
  ASSERT_EQ(DecodeHeic(photo, picture), kOk);
  EXPECT_EQ(picture.width, 128u);
  EXPECT_EQ(picture.height, 96u);
  ASSERT_EQ(picture.rgba.size(), 128u * 96u * 4u);
  // A real picture, not an empty plane: opaque pixels of more than one colour.
  EXPECT_EQ(picture.rgba[3], 255);
  EXPECT_NE(std::string_view(reinterpret_cast<const char*>(picture.rgba.data()), 4),
            std::string_view(
                reinterpret_cast<const char*>(picture.rgba.data()) + picture.rgba.size() - 4, 4));

  std::string zeroedBody = photo;
  std::fill(zeroedBody.begin() + 40, zeroedBody.end(), '\0');
  const std::string damaged[] = {photo.substr(0, 100), photo.substr(0, photo.size() / 2),
                                 zeroedBody, "", test::JpegExif(2048)};
  for (const std::string& bytes : damaged) {
    DecodedPicture none;
    EXPECT_EQ(DecodeHeic(bytes, none), kInvalidInput) << bytes.size();
    EXPECT_TRUE(none.rgba.empty());
  }
  EXPECT_NE(DecodeHeicFile("/nonexistent/photo.heic", picture), kOk);
}

TEST(DetectContentType, FifoInPlaceOfAFileIsRefusedWithoutWaiting) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(DetectContentType(dir / "pipe"), "");
}

}  // namespace
}  // namespace qm
