#include "sqlite_reader/typedstream.h"

#include <string_view>
#include <vector>

namespace qm {
namespace {

constexpr uint8_t kInt16 = 0x81;
constexpr uint8_t kInt32 = 0x82;
constexpr uint8_t kReal = 0x83;
constexpr uint8_t kNew = 0x84;
constexpr uint8_t kNil = 0x85;
constexpr uint8_t kEndOfObject = 0x86;
// A back reference n is written as the integer n - 110 (a first byte of 0x92 is reference 0).
constexpr int64_t kReferenceBase = -110;
constexpr uint32_t kMaxDepth = 32;
constexpr std::string_view kSignature = "streamtyped";

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  // The string of the root attributed string. Damage behind the string does not take it back.
  bool text(std::string& out) {
    std::string_view type;
    if (!header() || !sharedString(type) || type != "@") return false;
    object(0, true);
    if (!found_) return false;
    out = std::move(text_);
    return true;
  }

 private:
  // One numbered object or class.
  struct Entry {
    bool isClass = false;
    size_t name = 0;     // a class's name, in names_
    int64_t super = -1;  // a class's superclass entry, -1 for none
  };

  bool byte(uint8_t& b) {
    if (p_ >= end_) return false;
    b = *p_++;
    return true;
  }
  bool fixed(uint32_t n, uint64_t& v) {
    if (static_cast<size_t>(end_ - p_) < n) return false;
    v = 0;
    for (uint32_t i = 0; i < n; ++i)
      v |= uint64_t{p_[i]} << (8 * i);
    p_ += n;
    return true;
  }
  // An integer whose first byte is `b`.
  bool integer(uint8_t b, int64_t& v) {
    uint64_t raw;
    if (b == kInt16) {
      if (!fixed(2, raw)) return false;
      v = static_cast<int16_t>(raw);
    } else if (b == kInt32) {
      if (!fixed(4, raw)) return false;
      v = static_cast<int32_t>(raw);
    } else if (b > kInt16 && b < 0x92) {
      return false;  // a tag where an integer belongs
    } else {
      v = static_cast<int8_t>(b);
    }
    return true;
  }
  bool integer(int64_t& v) {
    uint8_t b;
    return byte(b) && integer(b, v);
  }
  bool counted(std::string_view& out) {
    int64_t n;
    if (!integer(n) || n < 0 || n > end_ - p_) return false;
    out = std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(n));
    p_ += n;
    return true;
  }
  bool header() {
    uint8_t version;
    std::string_view signature;
    int64_t system;
    return byte(version) && version == 4 && counted(signature) && signature == kSignature &&
           integer(system);
  }
  // A shared string; nil gives an empty view.
  bool sharedString(std::string_view& out) {
    uint8_t b;
    if (!byte(b)) return false;
    if (b == kNil) {
      out = {};
      return true;
    }
    if (b == kNew) {
      if (!counted(out)) return false;
      strings_.push_back(out);
      return true;
    }
    int64_t v;
    if (!integer(b, v)) return false;
    const int64_t index = v - kReferenceBase;
    if (index < 0 || index >= static_cast<int64_t>(strings_.size())) return false;
    out = strings_[static_cast<size_t>(index)];
    return true;
  }
  bool reference(uint8_t b, int64_t& index) {
    int64_t v;
    if (!integer(b, v)) return false;
    index = v - kReferenceBase;
    return index >= 0 && index < static_cast<int64_t>(entries_.size());
  }
  // A class; its entry index in `index`, -1 for nil.
  bool classEntry(uint32_t depth, int64_t& index) {
    uint8_t b;
    if (depth > kMaxDepth || !byte(b)) return false;
    if (b == kNil) {
      index = -1;
      return true;
    }
    if (b != kNew) return reference(b, index) && entries_[static_cast<size_t>(index)].isClass;
    std::string_view name;
    int64_t version;
    if (!sharedString(name) || name.empty() || !integer(version)) return false;
    index = static_cast<int64_t>(entries_.size());
    names_.push_back(name);
    entries_.push_back(Entry{true, names_.size() - 1, -1});
    int64_t super;
    if (!classEntry(depth + 1, super)) return false;
    entries_[static_cast<size_t>(index)].super = super;
    return true;
  }
  // True when the class at `index` is `name` or inherits from it.
  bool inherits(int64_t index, std::string_view name) const {
    for (uint32_t steps = 0; index >= 0 && steps <= kMaxDepth; ++steps) {
      const Entry& e = entries_[static_cast<size_t>(index)];
      if (!e.isClass) return false;
      if (names_[e.name] == name) return true;
      index = e.super;
    }
    return false;
  }
  bool object(uint32_t depth, bool root = false) {
    uint8_t b;
    if (depth > kMaxDepth || !byte(b)) return false;
    if (b == kNil) return true;
    int64_t index;
    if (b != kNew) return reference(b, index);
    entries_.push_back(Entry{});  // the object is numbered before its class
    int64_t cls;
    if (!classEntry(depth + 1, cls) || cls < 0) return false;
    if (root && !inherits(cls, "NSAttributedString") && !inherits(cls, "NSMutableAttributedString"))
      return false;
    const bool isString = inherits(cls, "NSString");
    while (true) {
      if (p_ >= end_) return false;
      if (*p_ == kEndOfObject) {
        ++p_;
        return true;
      }
      std::string_view types;
      if (!sharedString(types) || types.empty()) return false;
      if (isString && !found_ && types == "+") {
        std::string_view bytes;
        if (!counted(bytes)) return false;
        text_.assign(bytes);
        found_ = true;
        continue;
      }
      size_t at = 0;
      if (!values(types, at, depth + 1, false)) return false;
    }
  }
  // The values of the type encodings in `types` from `at` on (within a struct, up to its '}').
  bool values(std::string_view types, size_t& at, uint32_t depth, bool inStruct) {
    if (depth > kMaxDepth) return false;
    while (at < types.size()) {
      if (types[at] == '}') {
        ++at;
        return inStruct;
      }
      if (!value(types, at, depth)) return false;
    }
    return !inStruct;
  }
  bool value(std::string_view types, size_t& at, uint32_t depth) {
    const char t = types[at++];
    uint8_t b;
    int64_t v, index;
    std::string_view s;
    switch (t) {
      case '@':
        return object(depth);
      case '#':
        return classEntry(depth, index);
      case '+':
        return counted(s);
      case '*':
      case ':':
      case '%':
        if (!byte(b)) return false;
        if (b == kNil) return true;
        if (b == kNew) return sharedString(s);
        return integer(b, v);
      case 'c':
      case 'C':
      case 's':
      case 'S':
      case 'i':
      case 'I':
      case 'l':
      case 'L':
      case 'q':
      case 'Q':
      case 'B':
        return integer(v);
      case 'f':
      case 'd': {
        if (!byte(b)) return false;
        uint64_t raw;
        if (b == kReal) return fixed(t == 'f' ? 4 : 8, raw);
        return integer(b, v);
      }
      case '[':
        return array(types, at, depth);
      case '{': {
        // "{name=types}": the name is not a value.
        const size_t equals = types.find('=', at);
        const size_t close = types.find('}', at);
        if (equals != std::string_view::npos && equals < close) at = equals + 1;
        return values(types, at, depth + 1, true);
      }
      default:
        return false;
    }
  }
  // "[count type]": bytes for char arrays, else that many values.
  bool array(std::string_view types, size_t& at, uint32_t depth) {
    uint64_t count = 0;
    while (at < types.size() && types[at] >= '0' && types[at] <= '9') {
      count = count * 10 + static_cast<uint64_t>(types[at++] - '0');
      if (count > static_cast<uint64_t>(end_ - p_)) return false;
    }
    if (at >= types.size()) return false;
    if (types[at] == 'c' || types[at] == 'C') {
      if (++at >= types.size() || types[at] != ']') return false;
      ++at;
      p_ += count;
      return true;
    }
    const size_t element = at;
    if (count == 0) {
      at = types.find(']', element);
      if (at == std::string_view::npos) return false;
      ++at;
      return true;
    }
    for (uint64_t i = 0; i < count; ++i) {
      at = element;
      if (!value(types, at, depth + 1)) return false;
    }
    return at < types.size() && types[at++] == ']';
  }

  const uint8_t* p_;
  const uint8_t* end_;
  std::vector<std::string_view> strings_;
  std::vector<std::string_view> names_;
  std::vector<Entry> entries_;
  std::string text_;
  bool found_ = false;
};

}  // namespace

bool ArchivedStringText(const uint8_t* data, size_t size, std::string& utf8) {
  if (data == nullptr) return false;
  Reader reader(data, size);
  return reader.text(utf8);
}

}  // namespace qm
