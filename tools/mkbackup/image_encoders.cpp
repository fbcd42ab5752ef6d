// Small encoders for JPEG (baseline, one DC value per 8x8 block), PNG (stored deflate blocks),
// GIF (LZW without compression) and BMP. The pictures are colour fields that change with the
// variant; every decoder reads them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "tools/mkbackup/media_formats.h"

namespace qm::mkbackup {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// A diagonal colour gradient with a bright square, shifted by the variant.
Rgb PixelAt(int x, int y, int width, int height, uint32_t variant) {
  const int hue = static_cast<int>(variant * 37 % 256);
  Rgb p{static_cast<uint8_t>((x * 255 / (width > 1 ? width - 1 : 1) + hue) & 0xFF),
        static_cast<uint8_t>((y * 255 / (height > 1 ? height - 1 : 1) + hue * 3) & 0xFF),
        static_cast<uint8_t>((128 + hue * 5) & 0xFF)};
  if (x > width / 3 && x < width * 2 / 3 && y > height / 3 && y < height * 2 / 3) {
    p = {240, 240, static_cast<uint8_t>(200 + variant % 40)};
  }
  return p;
}

void Put16Be(Blob& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32Be(Blob& b, uint32_t v) {
  Put16Be(b, v >> 16);
  Put16Be(b, v & 0xFFFF);
}
void Put16Le(Blob& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32Le(Blob& b, uint32_t v) {
  Put16Le(b, v & 0xFFFF);
  Put16Le(b, v >> 16);
}
void PutText(Blob& b, const char* s) {
  b.insert(b.end(), s, s + std::strlen(s));
}

// ---- JPEG ----

// Annex K tables for the DC differences; the AC table holds only end-of-block and the
// sixteen-zero run, since every block has its DC value alone.
const uint8_t kDcLumBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kDcChromBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAcBits[16] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kAcValues[2] = {0x00, 0xF0};

struct HuffCode {
  uint16_t code = 0;
  uint8_t length = 0;
};

// Canonical codes from the bit counts, as the decoder builds them.
std::array<HuffCode, 256> BuildCodes(const uint8_t* bits, const uint8_t* values) {
  std::array<HuffCode, 256> codes{};
  uint16_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < bits[len - 1]; ++i) {
      codes[values[k++]] = {code, static_cast<uint8_t>(len)};
      ++code;
    }
    code = static_cast<uint16_t>(code << 1);
  }
  return codes;
}

class BitWriter {
 public:
  explicit BitWriter(Blob& out) : out_(out) {}
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  void Finish() {
    while (filled_ != 0)
      Put(1, 1);  // pad with one-bits
  }

 private:
  void Flush() {
    out_.push_back(acc_);
    if (acc_ == 0xFF) out_.push_back(0x00);  // byte stuffing
    acc_ = 0;
    filled_ = 0;
  }
  Blob& out_;
  uint8_t acc_ = 0;
  int filled_ = 0;
};

void PutHuffmanTable(Blob& b, uint8_t classAndId, const uint8_t* bits, const uint8_t* values,
                     int count) {
  b.push_back(classAndId);
  b.insert(b.end(), bits, bits + 16);
  b.insert(b.end(), values, values + count);
}

Blob ExifSegment(uint32_t variant) {
  // TIFF structure, big-endian: IFD0 with Make, Model, Orientation and DateTime.
  Blob t;
  PutText(t, "MM");
  Put16Be(t, 42);
  Put32Be(t, 8);
  const char* make = "Apple";
  const char* model = "iPhone 6";
  char date[20];
  std::snprintf(date, sizeof date, "2016:0%u:%02u 12:%02u:00", 1 + variant % 5, 1 + variant % 28,
                variant % 60);
  const uint32_t dataAt = 8 + 2 + 4 * 12 + 4;
  Put16Be(t, 4);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16Be(t, tag);
    Put16Be(t, type);
    Put32Be(t, count);
    Put32Be(t, value);
  };
  entry(0x010F, 2, 6, dataAt);
  entry(0x0110, 2, 9, dataAt + 6);
  entry(0x0112, 3, 1, 1u << 16);  // SHORT 1, left-aligned in the value field
  entry(0x0132, 2, 20, dataAt + 6 + 9);
  Put32Be(t, 0);
  t.insert(t.end(), make, make + 6);
  t.insert(t.end(), model, model + 9);
  t.insert(t.end(), date, date + 20);
  Blob seg;
  PutText(seg, "Exif");
  seg.push_back(0);
  seg.push_back(0);
  seg.insert(seg.end(), t.begin(), t.end());
  return seg;
}

}  // namespace

Blob EncodeJpeg(int width, int height, uint32_t variant, bool exif) {
  Blob b = {0xFF, 0xD8};
  if (exif) {
    const Blob seg = ExifSegment(variant);
    b.push_back(0xFF), b.push_back(0xE1);
    Put16Be(b, static_cast<uint32_t>(seg.size() + 2));
    b.insert(b.end(), seg.begin(), seg.end());
  } else {
    const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                            0x01, 0x01, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00};
    b.insert(b.end(), app0, app0 + sizeof app0);
  }
  // One quantisation table: 8 for DC, 16 elsewhere (unused, the AC values are zero).
  b.push_back(0xFF), b.push_back(0xDB);
  Put16Be(b, 67);
  b.push_back(0x00);
  b.push_back(8);
  for (int i = 1; i < 64; ++i)
    b.push_back(16);
  // Frame: baseline, three components without subsampling, all on table 0.
  b.push_back(0xFF), b.push_back(0xC0);
  Put16Be(b, 17);
  b.push_back(8);
  Put16Be(b, static_cast<uint32_t>(height));
  Put16Be(b, static_cast<uint32_t>(width));
  b.push_back(3);
  for (uint8_t id = 1; id <= 3; ++id)
    b.push_back(id), b.push_back(0x11), b.push_back(0);
  // Huffman tables: DC 0 (luminance), DC 1 (chrominance), AC 0 and AC 1.
  Blob dht;
  PutHuffmanTable(dht, 0x00, kDcLumBits, kDcValues, 12);
  PutHuffmanTable(dht, 0x01, kDcChromBits, kDcValues, 12);
  PutHuffmanTable(dht, 0x10, kAcBits, kAcValues, 2);
  PutHuffmanTable(dht, 0x11, kAcBits, kAcValues, 2);
  b.push_back(0xFF), b.push_back(0xC4);
  Put16Be(b, static_cast<uint32_t>(dht.size() + 2));
  b.insert(b.end(), dht.begin(), dht.end());
  // Scan header.
  const uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                         0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
  b.insert(b.end(), sos, sos + sizeof sos);

  const auto dcLum = BuildCodes(kDcLumBits, kDcValues);
  const auto dcChrom = BuildCodes(kDcChromBits, kDcValues);
  const auto ac = BuildCodes(kAcBits, kAcValues);
  BitWriter bits(b);
  int previous[3] = {0, 0, 0};
  for (int by = 0; by < (height + 7) / 8; ++by) {
    for (int bx = 0; bx < (width + 7) / 8; ++bx) {
      // The block's mean colour in YCbCr (integer BT.601 as JFIF defines it).
      long sr = 0, sg = 0, sb = 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const Rgb p = PixelAt(std::min(bx * 8 + x, width - 1), std::min(by * 8 + y, height - 1),
                                width, height, variant);
          sr += p.r, sg += p.g, sb += p.b;
        }
      }
      const long r = sr / 64, g = sg / 64, bl = sb / 64;
      const long ycc[3] = {(299 * r + 587 * g + 114 * bl) / 1000,
                           128 + (-168736 * r - 331264 * g + 500000 * bl) / 1000000,
                           128 + (500000 * r - 418688 * g - 81312 * bl) / 1000000};
      for (int c = 0; c < 3; ++c) {
        // DC = 8 x (mean - 128), quantised by 8: the level itself.
        const int dc = static_cast<int>(std::clamp(ycc[c], 0L, 255L)) - 128;
        int diff = dc - previous[c];
        previous[c] = dc;
        int magnitude = diff < 0 ? -diff : diff;
        int category = 0;
        while (magnitude > 0)
          ++category, magnitude >>= 1;
        const HuffCode& code = (c == 0 ? dcLum : dcChrom)[category];
        bits.Put(code.code, code.length);
        if (category > 0) {
          const int extra = diff < 0 ? diff + (1 << category) - 1 : diff;
          bits.Put(static_cast<uint32_t>(extra), category);
        }
        bits.Put(ac[0x00].code, ac[0x00].length);  // end of block
      }
    }
  }
  bits.Finish();
  b.push_back(0xFF), b.push_back(0xD9);
  return b;
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PngChunk(Blob& b, const char* type, const Blob& data) {
  Put32Be(b, static_cast<uint32_t>(data.size()));
  Blob typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  b.insert(b.end(), typed.begin(), typed.end());
  Put32Be(b, Crc32(typed.data(), typed.size()));
}

}  // namespace

Blob EncodePng(int width, int height, uint32_t variant) {
  Blob b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Blob ihdr;
  Put32Be(ihdr, static_cast<uint32_t>(width));
  Put32Be(ihdr, static_cast<uint32_t>(height));
  const uint8_t rest[] = {8, 2, 0, 0, 0};  // 8-bit RGB, deflate, no filter method, no interlace
  ihdr.insert(ihdr.end(), rest, rest + 5);
  PngChunk(b, "IHDR", ihdr);
  Blob raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      const Rgb p = PixelAt(x, y, width, height, variant);
      raw.push_back(p.r), raw.push_back(p.g), raw.push_back(p.b);
    }
  }
  // zlib stream of stored deflate blocks (at most 65535 bytes each) and the Adler-32 sum.
  Blob z = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);
    Put16Le(z, static_cast<uint32_t>(n));
    Put16Le(z, static_cast<uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(at),
             raw.begin() + static_cast<ptrdiff_t>(at + n));
    if (raw.empty()) break;
  }
  uint32_t a = 1, s = 0;
  for (uint8_t v : raw)
    a = (a + v) % 65521, s = (s + a) % 65521;
  Put32Be(z, (s << 16) | a);
  PngChunk(b, "IDAT", z);
  PngChunk(b, "IEND", {});
  return b;
}

Blob EncodeGif(int width, int height, uint32_t variant) {
  Blob b;
  PutText(b, "GIF89a");
  Put16Le(b, static_cast<uint32_t>(width));
  Put16Le(b, static_cast<uint32_t>(height));
  b.push_back(0xF1);  // global colour table of 4 entries, 8-bit colour resolution
  b.push_back(0);
  b.push_back(0);
  const Rgb palette[4] = {{250, 250, 250},
                          {static_cast<uint8_t>(variant * 53), 90, 200},
                          {220, 60, static_cast<uint8_t>(variant * 31)},
                          {20, 20, 20}};
  for (const Rgb& p : palette)
    b.push_back(p.r), b.push_back(p.g), b.push_back(p.b);
  b.push_back(0x2C);
  Put16Le(b, 0);
  Put16Le(b, 0);
  Put16Le(b, static_cast<uint32_t>(width));
  Put16Le(b, static_cast<uint32_t>(height));
  b.push_back(0);
  // LZW with a minimum code size of 7: codes are 8 bits wide as long as the table stays below
  // 256 entries, so a clear code every 120 pixels keeps every code one byte.
  const uint8_t clear = 128, end = 129;
  b.push_back(7);
  Blob codes;
  int sinceClear = 0;
  codes.push_back(clear);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (sinceClear == 120) codes.push_back(clear), sinceClear = 0;
      codes.push_back(static_cast<uint8_t>(((x * 4 / width) + (y * 4 / height) + variant) % 4));
      ++sinceClear;
    }
  }
  codes.push_back(end);
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), codes.begin() + static_cast<ptrdiff_t>(at),
             codes.begin() + static_cast<ptrdiff_t>(at + n));
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

Blob EncodeBmp(int width, int height, uint32_t variant) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = rowBytes * static_cast<uint32_t>(height);
  Blob b;
  PutText(b, "BM");
  Put32Le(b, 54 + pixels);
  Put32Le(b, 0);
  Put32Le(b, 54);
  Put32Le(b, 40);
  Put32Le(b, static_cast<uint32_t>(width));
  Put32Le(b, static_cast<uint32_t>(height));
  Put16Le(b, 1);
  Put16Le(b, 24);
  Put32Le(b, 0);
  Put32Le(b, pixels);
  Put32Le(b, 2835);
  Put32Le(b, 2835);
  Put32Le(b, 0);
  Put32Le(b, 0);
  for (int y = height - 1; y >= 0; --y) {
    uint32_t written = 0;
    for (int x = 0; x < width; ++x, written += 3) {
      const Rgb p = PixelAt(x, y, width, height, variant);
      b.push_back(p.b), b.push_back(p.g), b.push_back(p.r);
    }
    for (; written < rowBytes; ++written)
      b.push_back(0);
  }
  return b;
}

}  // namespace qm::mkbackup
