// A small reader of protocol buffer messages (the wire format only, no schema): walks the
// fields of one message in a byte buffer, checking every key, varint and length against the
// buffer's end. Nested messages are read by a new reader over the field's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

class ProtoReader {
 public:
  enum WireType : uint8_t { kVarint = 0, kFixed64 = 1, kBytes = 2, kFixed32 = 5 };

  explicit ProtoReader(std::span<const uint8_t> bytes)
      : at_(bytes.data()), end_(at_ + bytes.size()) {}

  // Steps to the next field: true when there is one, false at the end of the message or on
  // damage (failed() tells which). Groups (wire types 3 and 4) count as damage.
  bool next();
  bool failed() const { return failed_; }

  uint32_t field() const { return field_; }
  WireType type() const { return type_; }
  // The field's value: a varint's number, a fixed field's raw bits, a bytes field's length.
  uint64_t number() const { return number_; }
  // A bytes field's bytes (a string, a nested message or a blob); empty for other types.
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  bool varint(uint64_t& out);
  bool fail() {
    failed_ = true;
    at_ = end_;
    return false;
  }

  const uint8_t* at_;
  const uint8_t* end_;
  bool failed_ = false;
  uint32_t field_ = 0;
  WireType type_ = kVarint;
  uint64_t number_ = 0;
  std::span<const uint8_t> bytes_;
};

// The first bytes field `field` of the message in `bytes`; empty when there is none or the
// message is damaged before it. `found` (when given) tells an empty field from a missing one.
std::span<const uint8_t> FindBytes(std::span<const uint8_t> bytes, uint32_t field,
                                   bool* found = nullptr);

}  // namespace qm
