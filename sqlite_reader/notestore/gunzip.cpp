#include "sqlite_reader/notestore/gunzip.h"

#include <zlib.h>

#include <climits>

#include "platform/status.h"

namespace qm {

int Gunzip(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  if (in.size() < 18 || in[0] != 0x1f || in[1] != 0x8b || in.size() > UINT_MAX)
    return kInvalidInput;
  z_stream z{};
  // 15 window bits plus 16: a gzip stream only, its header and check sum verified by zlib.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return kInvalidInput;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  uint8_t chunk[16384];
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    const size_t got = sizeof chunk - z.avail_out;
    if (out.size() + got > limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.insert(out.end(), chunk, chunk + got);
    // No progress with input left means the stream is cut short.
    if (rc == Z_OK && got == 0 && z.avail_in == 0) rc = Z_DATA_ERROR;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) {
    out.clear();
    return kInvalidInput;
  }
  return kOk;
}

}  // namespace qm
