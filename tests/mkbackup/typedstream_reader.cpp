/*
 * Parses one archived attributed string from a byte buffer and returns either its root class,
 * text, run length and attributes, or, at the first byte that breaks the layout, the reason as
 * error text. Reader walks the bytes with a single cursor: Read follows the fixed layout of the
 * stream, and the helpers read integers, shared strings, class chains and string or number
 * objects, each moving the cursor on. Shared strings and objects are numbered in two separate
 * tables, both referenced by bytes from 0x92 up, so each new entry must be recorded in order of
 * appearance. A Broken exception ends the walk, and ReadArchivedText turns it into an ArchivedText
 * whose ok stays false.
 */
#include "tests/mkbackup/typedstream_reader.h"

#include <stdexcept>

namespace qm::mkbackup::testing {

namespace {

// Thrown for every format violation. Only ReadArchivedText catches it, so other exceptions pass
// through.
struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Reader {
 public:
  // b_ refers to the caller's bytes without copying them, so the Reader must not outlive those
  // bytes.
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}

  ArchivedText Read() {
    ArchivedText out;
    // Header: version 4, the signature "streamtyped", the system version 1000.
    if (Byte() != 4) throw Broken("not version 4");
    const int64_t n = Integer();
    std::string signature;
    for (int64_t i = 0; i < n; ++i)
      signature.push_back(static_cast<char>(Byte()));
    if (signature != "streamtyped") throw Broken("no streamtyped signature");
    if (Integer() != 1000) throw Broken("system version is not 1000");
    if (SharedString() != "@") throw Broken("the root is not an object");
    Expect(0x84, "the root object");
    // Each new object takes a slot in the object table. Instances get "" so that a class reference
    // to them is refused.
    objects_.push_back("");
    out.rootClass = ClassChain();
    if (!IsA(out.rootClass, "NSAttributedString")) throw Broken("root is " + out.rootClass);
    if (SharedString() != "@") throw Broken("the string field is not an object");
    out.text = StringObject();
    // One run (attribute number, length in UTF-16 units) and its dictionary.
    if (SharedString() != "iI") throw Broken("no attribute run");
    if (Integer() != 1) throw Broken("the run does not use attribute set 1");
    out.runLength = static_cast<uint64_t>(Integer());
    if (SharedString() != "@") throw Broken("the run has no dictionary");
    Expect(0x84, "the attribute dictionary");
    objects_.push_back("");
    if (!IsA(ClassChain(), "NSDictionary")) throw Broken("the run's attributes are no dictionary");
    if (SharedString() != "i") throw Broken("the dictionary has no count");
    const int64_t count = Integer();
    for (int64_t i = 0; i < count; ++i) {
      if (SharedString() != "@") throw Broken("a key is not an object");
      const std::string k = StringObject();
      if (SharedString() != "@") throw Broken("a value is not an object");
      out.attributes[k] = AnyObject();
    }
    Expect(0x86, "the end of the dictionary");
    Expect(0x86, "the end of the root object");
    // Trailing bytes make the archive invalid, and ok is set only after this last check.
    if (at_ != b_.size()) throw Broken("bytes after the root object");
    out.ok = true;
    return out;
  }

 private:
  uint8_t Byte() {
    if (at_ >= b_.size()) throw Broken("cut short");
    return b_[at_++];
  }
  void Expect(uint8_t tag, const char* what) {
    if (Byte() != tag) throw Broken(std::string("expected a tag before ") + what);
  }

  // A byte below 0x80, or from 0x92 up, is the value itself as a signed byte, so 0x05 is 5 and
  // 0xFF is −1. The tags 0x81 and 0x82 introduce 2-byte and 4-byte little-endian signed values, so
  // 81 10 27 is 10000. Every other tag byte is refused.
  int64_t Integer() {
    const uint8_t t = Byte();
    auto little = [&](int bytes) {
      uint64_t v = 0;
      for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(Byte()) << (8 * i);
      return v;
    };
    if (t == 0x81) return static_cast<int16_t>(little(2));
    if (t == 0x82) return static_cast<int32_t>(little(4));
    if (t < 0x80 || t >= 0x92) return static_cast<int8_t>(t);
    throw Broken("a tag where an integer belongs");
  }

  std::string SharedString() {
    const uint8_t t = Byte();
    if (t == 0x84) {
      const int64_t n = Integer();
      if (n < 0) throw Broken("negative string length");
      std::string s;
      for (int64_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>(Byte()));
      strings_.push_back(s);
      return s;
    }
    // A reference byte 0x92 + i returns the i-th string stored so far.
    if (t >= 0x92 && static_cast<size_t>(t - 0x92) < strings_.size()) return strings_[t - 0x92];
    throw Broken("a string reference to nothing");
  }

  // A class and its superclasses; classes share the object table with the objects.
  std::string ClassChain() {
    const uint8_t t = Byte();
    if (t == 0x85) return "";
    if (t >= 0x92) {
      const size_t i = t - 0x92;
      if (i >= objects_.size() || objects_[i].empty()) throw Broken("a class reference to nothing");
      return objects_[i];
    }
    if (t != 0x84) throw Broken("no class");
    // The class takes its slot before its name and superclass are read, so its number comes before
    // the superclass's number, in the order the stream uses.
    const size_t slot = objects_.size();
    objects_.push_back("?");
    const std::string name = SharedString();
    objects_[slot] = name;
    Integer();  // the class version
    superclass_[name] = ClassChain();
    return name;
  }

  bool IsA(std::string cls, const std::string& base) const {
    // The walk stops after 16 steps, so a cyclic superclass chain gives false instead of looping
    // forever.
    for (int depth = 0; !cls.empty() && depth < 16; ++depth) {
      if (cls == base) return true;
      auto it = superclass_.find(cls);
      cls = it == superclass_.end() ? "" : it->second;
    }
    return false;
  }

  std::string StringObject() {
    Expect(0x84, "a string object");
    objects_.push_back("");
    if (!IsA(ClassChain(), "NSString")) throw Broken("not a string");
    return StringBody();
  }

  std::string StringBody() {
    if (SharedString() != "+") throw Broken("a string without embedded bytes");
    const int64_t n = Integer();
    if (n < 0) throw Broken("negative string length");
    std::string s;
    for (int64_t i = 0; i < n; ++i)
      s.push_back(static_cast<char>(Byte()));
    Expect(0x86, "the end of a string");
    return s;
  }

  // A string or a number, as text.
  std::string AnyObject() {
    Expect(0x84, "an object");
    objects_.push_back("");
    const std::string cls = ClassChain();
    if (IsA(cls, "NSString")) return StringBody();
    if (!IsA(cls, "NSNumber")) throw Broken("a value of class " + cls);
    // A number holds "*", a new type string, the same type again as a shared reference, and an
    // integer value. Only integers are read, and they are returned as decimal text.
    if (SharedString() != "*") throw Broken("a number without its type");
    Expect(0x84, "the number's type string");
    const std::string type = SharedString();
    if (SharedString() != type) throw Broken("the number's value has another type");
    const int64_t v = Integer();
    Expect(0x86, "the end of a number");
    return std::to_string(v);
  }

  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
  std::vector<std::string> strings_;
  std::vector<std::string> objects_;  // class names; "" for instances
  std::map<std::string, std::string> superclass_;
};

}  // namespace

ArchivedText ReadArchivedText(const std::vector<uint8_t>& bytes) {
  try {
    return Reader(bytes).Read();
  } catch (const Broken& e) {
    ArchivedText out;
    out.error = e.what();
    return out;
  }
}

}  // namespace qm::mkbackup::testing
