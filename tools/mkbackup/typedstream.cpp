#include "tools/mkbackup/typedstream.h"

#include <map>

namespace qm::mkbackup {

namespace {

// Tags of the stream: an integer of two or four bytes follows; a new object, class or string;
// no object (the end of a superclass chain); the end of an object. A byte of kFirstReference or
// above names an earlier string or object by its number in its table.
constexpr uint8_t kInt16 = 0x81, kInt32 = 0x82, kNew = 0x84, kEmpty = 0x85, kEnd = 0x86;
constexpr uint8_t kFirstReference = 0x92;

struct ClassInfo {
  const char* name;
  int version;
  const char* superclass;  // null for NSObject
};

const ClassInfo kClasses[] = {
    {"NSMutableAttributedString", 0, "NSAttributedString"},
    {"NSAttributedString", 0, "NSObject"},
    {"NSMutableString", 1, "NSString"},
    {"NSString", 1, "NSObject"},
    {"NSDictionary", 0, "NSObject"},
    {"NSNumber", 0, "NSValue"},
    {"NSValue", 0, "NSObject"},
    {"NSObject", 0, nullptr},
};

class Writer {
 public:
  Writer() {
    out_ = {4, 11};
    Raw("streamtyped");
    Int(1000);  // the system version
  }

  // Integers: one byte when small, else a tag and two or four little-endian bytes.
  void Int(int64_t v) {
    if (v >= 0 && v < 0x80) {
      out_.push_back(static_cast<uint8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      out_.push_back(kInt16);
      for (int i = 0; i < 2; ++i)
        out_.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    } else {
      out_.push_back(kInt32);
      for (int i = 0; i < 4; ++i)
        out_.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
  }

  // Type strings and class names share one table: a new one is written out, a known one named.
  void Shared(const std::string& s) {
    if (Reference(strings_, s)) return;
    out_.push_back(kNew);
    Int(static_cast<int64_t>(s.size()));
    Raw(s);
  }

  // Starts an object of `cls`; its fields follow, then End().
  void Object(const std::string& cls) {
    out_.push_back(kNew);
    ++objectCount_;  // the object takes its number before its class
    ClassBody(cls);
  }
  void End() { out_.push_back(kEnd); }

  // An NSString field: its UTF-8 bytes as embedded data ("+").
  void String(const std::string& cls, const std::string& text) {
    Shared("@");
    Object(cls);
    Shared("+");
    Int(static_cast<int64_t>(text.size()));
    Raw(text);
    End();
  }

  void Number(int64_t value) {
    Shared("@");
    Object("NSNumber");
    Shared("*");
    out_.push_back(kNew);  // the C string naming the value's type, then the value
    Shared("i");
    Shared("i");
    Int(value);
    End();
  }

  void Raw(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
  const Blob& bytes() const { return out_; }

 private:
  static const ClassInfo* Find(const std::string& name) {
    for (const auto& c : kClasses) {
      if (name == c.name) return &c;
    }
    return &kClasses[sizeof kClasses / sizeof kClasses[0] - 1];
  }

  // The class of an object and its superclasses, up to one already written or the root.
  // Classes count in the object table: a new class takes the next number.
  void ClassBody(const std::string& cls) {
    const std::string key = "class " + cls;
    if (Reference(objects_, key)) return;
    out_.push_back(kNew);
    objects_.emplace(key, objectCount_++);
    const ClassInfo* info = Find(cls);
    Shared(cls);
    Int(info->version);
    if (info->superclass) {
      ClassBody(info->superclass);
    } else {
      out_.push_back(kEmpty);
    }
  }

  bool Reference(std::map<std::string, int>& table, const std::string& key) {
    auto it = table.find(key);
    if (it != table.end()) {
      out_.push_back(static_cast<uint8_t>(kFirstReference + it->second));
      return true;
    }
    if (&table == &strings_) table.emplace(key, static_cast<int>(table.size()));
    return false;
  }

  Blob out_;
  std::map<std::string, int> strings_;
  std::map<std::string, int> objects_;  // classes by name
  int objectCount_ = 0;
};

}  // namespace

size_t Utf16Length(const std::string& text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte sequences need a surrogate pair
  }
  return units;
}

Blob ArchivedAttributedString(const std::string& text,
                              const std::vector<ArchivedAttribute>& attributes,
                              ArchiveClasses classes) {
  const bool mut = classes == ArchiveClasses::kMutable;
  Writer w;
  w.Shared("@");
  w.Object(mut ? "NSMutableAttributedString" : "NSAttributedString");
  w.String(mut ? "NSMutableString" : "NSString", text);
  // One run: attribute set 1 over the whole text, counted in UTF-16 units.
  w.Shared("iI");
  w.Int(1);
  w.Int(static_cast<int64_t>(Utf16Length(text)));
  w.Shared("@");
  w.Object("NSDictionary");
  w.Shared("i");
  w.Int(static_cast<int64_t>(attributes.size()));
  for (const auto& a : attributes) {
    w.String("NSString", a.name);
    if (std::holds_alternative<int64_t>(a.value)) {
      w.Number(std::get<int64_t>(a.value));
    } else {
      w.String("NSString", std::get<std::string>(a.value));
    }
  }
  w.End();
  w.End();
  return w.bytes();
}

}  // namespace qm::mkbackup
