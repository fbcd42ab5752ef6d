// Pictures an ordinary image loader cannot read: HEIC/HEIF photos (HEVC-coded images in an ISO
// media file, as phones store them since 2017), decoded with libheif into 8-bit RGBA for the
// preview. The bytes are only read; nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One decoded picture: `width` x `height` pixels, four bytes each (R, G, B, A), rows packed.
struct DecodedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// No picture larger than this is decoded (a damaged header must not make us allocate gigabytes).
inline constexpr uint64_t kMaxDecodedPixels = 100'000'000;

// Decodes the primary image of HEIC/HEIF `bytes`. Returns 0, or kInvalidInput when they are not
// a picture libheif can decode or it is larger than kMaxDecodedPixels.
int DecodeHeic(std::string_view bytes, DecodedPicture& out);

// The same for the file at `path` (UTF-8); an errno value when it cannot be read.
int DecodeHeicFile(const std::string& path, DecodedPicture& out);

}  // namespace qm
