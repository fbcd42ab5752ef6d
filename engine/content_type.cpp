#include "engine/content_type.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qm {
namespace {

// The probe is always kContentProbeSize bytes, so every fixed offset below lies inside it.
class Probe {
 public:
  explicit Probe(std::string_view head) : p_(reinterpret_cast<const uint8_t*>(head.data())) {}

  uint8_t At(size_t i) const { return i < kContentProbeSize ? p_[i] : 0; }
  bool Is(size_t offset, std::string_view bytes) const {
    return offset + bytes.size() <= kContentProbeSize &&
           std::memcmp(p_ + offset, bytes.data(), bytes.size()) == 0;
  }
  uint16_t Le16(size_t i) const { return static_cast<uint16_t>(At(i) | (At(i + 1) << 8)); }
  uint32_t Le32(size_t i) const {
    return static_cast<uint32_t>(At(i)) | static_cast<uint32_t>(At(i + 1)) << 8 |
           static_cast<uint32_t>(At(i + 2)) << 16 | static_cast<uint32_t>(At(i + 3)) << 24;
  }
  uint32_t Be32(size_t i) const {
    return static_cast<uint32_t>(At(i)) << 24 | static_cast<uint32_t>(At(i + 1)) << 16 |
           static_cast<uint32_t>(At(i + 2)) << 8 | static_cast<uint32_t>(At(i + 3));
  }
  // True when `bytes` lies wholly within the first `limit` bytes.
  bool Within(size_t limit, std::string_view bytes) const {
    for (size_t off = 0; off + bytes.size() <= limit; ++off)
      if (Is(off, bytes)) return true;
    return false;
  }

 private:
  const uint8_t* p_;
};

using namespace std::string_view_literals;

bool IsMpeg(const Probe& p) {
  return (p.Is(0, "\x00\x00\x01\xBA"sv) && p.Within(32, "\x00\x00\x01\xBB"sv)) ||
         (p.Is(0, "\x00\x00\x01\xB3"sv) && p.Within(32, "\x00\x00\x01\xB8"sv));
}

bool IsMp4(const Probe& p) {
  return p.Is(4, "ftyp") && (p.Is(8, "iso") || p.Is(8, "mp42"));
}

bool IsRmvb(const Probe& p) {
  return p.Is(0, ".RMF");
}

bool IsWmv(const Probe& p) {
  return p.Is(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv);
}

bool IsAvi(const Probe& p) {
  return p.Is(0, "RIFF") && p.Is(8, "AVI ") && p.Is(12, "LIST");
}

bool Is3gp(const Probe& p) {
  return p.Is(4, "ftyp") && p.Is(8, "3gp");
}

bool IsMp3(const Probe& p) {
  if (!p.Is(0, "ID3") || p.At(3) == 0xFF || p.At(4) == 0xFF || (p.At(5) & 0x1F) != 0) return false;
  for (size_t i = 6; i <= 9; ++i)
    if (p.At(i) >= 0x80) return false;
  return true;
}

bool IsMidi(const Probe& p) {
  return p.Is(0, "MThd") && p.Be32(4) == 6 && p.Is(14, "MTrk");
}

bool IsWav(const Probe& p) {
  return p.Is(0, "RIFF") && p.Is(8, "WAVE") && p.Is(12, "fmt ");
}

bool IsMov(const Probe& p) {
  return p.Is(0, "moov") || (p.Is(4, "ftyp") && p.Is(8, "qt  "));
}

bool IsGif(const Probe& p) {
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  return p.Is(0, "GIF") && digit(p.At(3)) && digit(p.At(4)) && p.At(5) >= 'a' && p.At(5) <= 'z';
}

bool IsBmp(const Probe& p) {
  return (p.Is(0, "BM") || p.Is(0, "BA")) && p.Le16(6) == 0 && p.Le16(8) == 0 && p.Le32(14) == 40;
}

bool IsJpeg(const Probe& p) {
  return (p.Is(0, "\xFF\xD8\xFF\xE0"sv) && p.Is(6, "JFIF")) ||
         (p.Is(0, "\xFF\xD8\xFF\xE1"sv) && p.Is(6, "Exif"));
}

// HEIC and HEIF pictures: an ISO media file whose major brand names an HEVC-coded image or
// image sequence, or the general image brands.
bool IsHeic(const Probe& p) {
  if (!p.Is(4, "ftyp")) return false;
  for (const std::string_view brand : {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1"})
    if (p.Is(8, brand)) return true;
  return false;
}

bool IsPng(const Probe& p) {
  return p.Is(0, "\x89PNG\r\n\x1A\n"sv);
}

// An icon directory: n entries of 16 bytes after the 6-byte header, all inside the probe, each
// with a zero reserved byte and its image placed right after the directory and the images
// before it.
bool IsIco(const Probe& p) {
  if (!p.Is(0, "\x00\x00\x01\x00"sv)) return false;
  const uint64_t count = p.Le16(4);
  if (count == 0 || 6 + 16 * count > kContentProbeSize) return false;
  uint64_t expected = 6 + 16 * count;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t entry = static_cast<size_t>(6 + 16 * i);
    if (p.At(entry + 3) != 0 || p.Le32(entry + 12) != expected) return false;
    expected += p.Le32(entry + 8);
  }
  return true;
}

struct ContentTest {
  bool (*matches)(const Probe&);
  std::string_view extension;
};

// Order matters: the first test that matches names the type.
constexpr ContentTest kContentTests[] = {
    {IsMpeg, "mpeg"}, {IsMp4, "mp4"}, {IsRmvb, "rmvb"}, {IsWmv, "wmv"},
    {IsAvi, "avi"},   {Is3gp, "3gp"}, {IsMp3, "mp3"},   {IsMidi, "mid"},
    {IsWav, "wav"},   {IsMov, "mov"}, {IsGif, "gif"},   {IsBmp, "bmp"},
    {IsJpeg, "jpg"},  {IsPng, "png"}, {IsIco, "ico"},   {IsHeic, "heic"},
};

}  // namespace

std::string_view DetectContentTypeOfBytes(std::string_view head) {
  if (head.size() < kContentProbeSize) return {};
  const Probe probe(head);
  for (const ContentTest& test : kContentTests)
    if (test.matches(probe)) return test.extension;
  return {};
}

std::string_view DetectContentType(const std::string& path) {
  // O_NONBLOCK keeps a FIFO or device planted in a backup folder from stalling the scan; such
  // files are refused by the regular-file test below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  char head[kContentProbeSize];
  size_t got = 0;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (got < sizeof head) {
      const ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return DetectContentTypeOfBytes(std::string_view(head, got));
}

}  // namespace qm
