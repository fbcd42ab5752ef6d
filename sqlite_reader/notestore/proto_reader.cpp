#include "sqlite_reader/notestore/proto_reader.h"

namespace qm {

bool ProtoReader::varint(uint64_t& out) {
  out = 0;
  // At most ten bytes; the tenth may add only the top bit.
  for (unsigned shift = 0; shift < 70; shift += 7) {
    if (at_ == end_) return false;
    const uint8_t b = *at_++;
    if (shift == 63 && b > 1) return false;
    out |= static_cast<uint64_t>(b & 0x7f) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

bool ProtoReader::next() {
  bytes_ = {};
  number_ = 0;
  if (at_ == end_) return false;
  uint64_t key = 0;
  if (!varint(key)) return fail();
  const uint64_t field = key >> 3;
  if (field == 0 || field > 0x1fffffff) return fail();
  field_ = static_cast<uint32_t>(field);
  type_ = static_cast<WireType>(key & 7);
  const auto left = static_cast<size_t>(end_ - at_);
  switch (type_) {
    case kVarint:
      if (!varint(number_)) return fail();
      return true;
    case kFixed64:
    case kFixed32: {
      const size_t width = type_ == kFixed64 ? 8 : 4;
      if (left < width) return fail();
      for (size_t i = 0; i < width; ++i)
        number_ |= static_cast<uint64_t>(at_[i]) << (8 * i);
      at_ += width;
      return true;
    }
    case kBytes: {
      if (!varint(number_)) return fail();
      if (number_ > static_cast<uint64_t>(end_ - at_)) return fail();
      bytes_ = {at_, static_cast<size_t>(number_)};
      at_ += number_;
      return true;
    }
  }
  return fail();
}

std::span<const uint8_t> FindBytes(std::span<const uint8_t> bytes, uint32_t field, bool* found) {
  if (found != nullptr) *found = false;
  ProtoReader r(bytes);
  while (r.next()) {
    if (r.field() != field || r.type() != ProtoReader::kBytes) continue;
    if (found != nullptr) *found = true;
    return r.bytes();
  }
  return {};
}

}  // namespace qm
