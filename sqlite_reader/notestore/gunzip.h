// Unpacks the gzip streams the Notes app stores its note bodies and tables in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm {

// The most a note body may unpack to; a stream that would give more is refused, so that a
// small hostile blob cannot fill the memory.
inline constexpr size_t kMaxUnpackedNote = 32u << 20;

// Unpacks the gzip stream (RFC 1952) in `in` into `out`. Returns 0, or kInvalidInput when `in`
// is no gzip stream, is cut short, fails its check sum or unpacks beyond `limit` bytes; `out`
// is then empty. Bytes after the stream's end are ignored.
int Gunzip(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t limit = kMaxUnpackedNote);

}  // namespace qm
