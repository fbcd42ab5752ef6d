#include "sqlite_reader/row_decoding.h"

#include <algorithm>
#include <cstring>

#include "platform/utf.h"
#include "sqlite_reader/btree_page.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/varint.h"

namespace qm {

const char* RowSourceName(RowSource source) {
  switch (source) {
    case RowSource::kLive:
      return "live";
    case RowSource::kFreeblock:
      return "freeblock";
    case RowSource::kUnallocated:
      return "unallocated";
    case RowSource::kStalePointer:
      return "stale pointer";
    case RowSource::kFreePage:
      return "free page";
    case RowSource::kOldPage:
      return "old page version";
  }
  return "";
}

int RecordCursor::begin(PageReader& reader, const RowInput& in) {
  status_ = kInvalidInput;
  count_ = 0;
  rowKey_ = 0;
  cellMode_ = in.mode == RowMode::kCell;
  liveRow_ = cellMode_ && in.deleted == 0;
  if (in.bytes == nullptr || in.pageSpace == 0) return status_;
  if (!cellMode_) return kOk;
  uint64_t payload, key, hs;
  const uint32_t a = ReadVarint(in.bytes, in.pageSpace, payload);
  if (a == 0) return status_;
  const uint32_t b = ReadVarint(in.bytes + a, in.pageSpace - a, key);
  if (b == 0) return status_;
  rowKey_ = key;
  const uint32_t usable = reader.usableSize();
  const uint32_t local = LocalPayload(payload, usable);
  const uint8_t* record = in.bytes + a + b;
  const uint32_t room = in.pageSpace - a - b;
  if (local == payload) {
    if (payload > room) return status_;
    end_ = record + payload;
  } else {
    if (uint64_t{local} + 4 > room) return status_;
    // A live row longer than the file can hold, or whose chain ends early, is lost to damage.
    if (payload > uint64_t{reader.pageCount()} * (usable - 4) + local) {
      if (liveRow_) reader.noteCutRow(false);
      return status_;
    }
    reader.rowBuffer.assign(record, record + local);
    const int rc = reader.appendOverflow(Read32(record + local), payload, nullptr);
    if (rc != 0) {
      if (liveRow_) reader.noteCutRow(true);
      return status_ = rc;
    }
    record = reader.rowBuffer.data();
    end_ = record + payload;
  }
  const uint32_t n = ReadVarint(record, end_ - record, hs);
  if (n == 0 || hs < n || hs > static_cast<uint64_t>(end_ - record)) return status_;
  headerSize_ = static_cast<uint32_t>(hs);
  headerSizeLength_ = n;
  header_ = record + n;
  headerEnd_ = record + hs;
  body_ = headerEnd_;
  nextColumn_ = 0;
  return status_ = kOk;
}

int RecordCursor::start(PageReader& reader, const RowInput& in, uint32_t columns) {
  const int rc = begin(reader, in);
  if (rc != kOk || cellMode_) return rc;
  const bool firstLost = in.bytes[0] != 0;
  const uint32_t n = firstLost ? (columns == 0 ? 0 : columns - 1) : columns;
  const uint32_t len = varintRunLength(in.bytes, in.pageSpace, n);
  if (n == 0 || len == 0) return status_ = kInvalidInput;
  header_ = in.bytes;
  headerEnd_ = in.bytes + len;
  body_ = headerEnd_;
  end_ = in.bytes + in.pageSpace;
  headerSize_ = 0;
  headerSizeLength_ = 0;
  nextColumn_ = firstLost ? 1 : 0;
  return status_ = kOk;
}

bool RecordCursor::floatSeconds(int64_t& out) const {
  if (type_ != 7) return false;
  const uint64_t bits = ReadBigEndian(value_, 8);
  double d;
  static_assert(sizeof d == sizeof bits);
  std::memcpy(&d, &bits, sizeof d);
  if (!(d > -9.2e18 && d < 9.2e18)) return false;
  out = static_cast<int64_t>(d);
  return true;
}

Stamp RecordCursor::stamp() const {
  Stamp s;
  s.serialType = static_cast<uint8_t>(type_ < 12 ? type_ : 12);
  if (type_ >= 1 && type_ <= 4) {
    s.kind = Stamp::Kind::kInteger;
    s.integer = static_cast<int64_t>(ReadBigEndian(value_, static_cast<uint32_t>(type_)));
  } else if (type_ == 5 || type_ == 6) {
    s.kind = Stamp::Kind::kInteger;
    const uint32_t bits = size_ * 8;
    const uint64_t raw = ReadBigEndian(value_, size_);
    const uint64_t sign = uint64_t{1} << (bits - 1);
    s.integer = bits == 64 ? static_cast<int64_t>(raw) : static_cast<int64_t>((raw ^ sign) - sign);
  } else if (type_ == 8 || type_ == 9) {
    s.kind = Stamp::Kind::kInteger;
    s.integer = type_ == 9 ? 1 : 0;
  } else if (type_ == 7) {
    const uint64_t bits = ReadBigEndian(value_, 8);
    static_assert(sizeof s.real == sizeof bits);
    std::memcpy(&s.real, &bits, sizeof bits);
    s.kind = Stamp::Kind::kReal;
  }
  return s;
}

int RecordCursor::text(std::u16string& out) const {
  if (type_ == 13) {
    out.clear();
    return kOk;
  }
  if (type_ < 13 || (type_ & 1) == 0) return kOk;
  const int rc = ConvertText(value_, size_, out);
  if (rc == kOk || !liveRow_) return rc;
  std::string_view bytes(reinterpret_cast<const char*>(value_), size_);
  out = Utf8ToUtf16(bytes.substr(0, bytes.find('\0')));
  return kOk;
}

int ConvertText(const uint8_t* bytes, uint32_t size, std::u16string& out) {
  out.resize(size);
  uint32_t i = 0;
  for (; i < size; ++i) {
    const uint8_t c = bytes[i];
    if (c >= 0x80) break;
    if (c == 0) return kInvalidInput;
    out[i] = c;
  }
  if (i == size) return kOk;
  out.resize(i);
  out += Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes) + i, size - i));
  for (size_t k = i; k < out.size(); ++k) {
    if (out[k] == 0 || out[k] == kReplacementChar) return kInvalidInput;
  }
  return kOk;
}

}  // namespace qm
