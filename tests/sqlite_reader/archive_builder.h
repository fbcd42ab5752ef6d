// Archived attributed strings for tests: the typedstream bytes a phone writes into a message's
// attributedBody, written the same way (shared strings and classes once, then by number).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qm::test {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes)
    out.push_back(static_cast<char>(b));
  return out;
}

// Writes archives the way the phone does: shared strings and classes are written once and
// referred to by number afterwards.
class Archive {
 public:
  Archive() { out_ = Bytes({0x04, 0x0B}) + "streamtyped" + Bytes({0x81, 0xE8, 0x03}); }

  void Integer(int64_t v) {
    if (v >= -110 && v < 128) {
      out_.push_back(static_cast<char>(v));
    } else {
      out_ += Bytes({0x81, static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF)});
    }
  }
  void Shared(const std::string& s) {
    if (const auto it = strings_.find(s); it != strings_.end()) return Reference(it->second);
    strings_[s] = static_cast<int>(strings_.size());
    out_.push_back(static_cast<char>(0x84));
    Integer(static_cast<int64_t>(s.size()));
    out_ += s;
  }
  // A new object of the class chain `classes` (most derived first); its values follow.
  void Object(const std::vector<std::string>& classes) {
    out_.push_back(static_cast<char>(0x84));
    ++entries_;
    for (const std::string& name : classes) {
      if (const auto it = classes_.find(name); it != classes_.end()) return Reference(it->second);
      classes_[name] = entries_++;
      out_.push_back(static_cast<char>(0x84));
      Shared(name);
      Integer(name == "NSString" ? 1 : 0);
    }
    out_.push_back(static_cast<char>(0x85));
  }
  void Text(const std::string& text) {
    Shared("+");
    Integer(static_cast<int64_t>(text.size()));
    out_ += text;
  }
  void End() { out_.push_back(static_cast<char>(0x86)); }
  void Raw(const std::string& bytes) { out_ += bytes; }
  const std::string& bytes() const { return out_; }

 private:
  void Reference(int index) { Integer(index - 110); }

  std::string out_;
  std::map<std::string, int> strings_, classes_;
  int entries_ = 0;
};

// A message body holding `text`, its attributed string and string of the mutable classes when
// `mutableClasses`, with one attribute run over the whole text.
inline std::string MessageBody(const std::string& text, bool mutableClasses) {
  Archive a;
  a.Shared("@");
  if (mutableClasses)
    a.Object({"NSMutableAttributedString", "NSAttributedString", "NSObject"});
  else
    a.Object({"NSAttributedString", "NSObject"});
  a.Shared("@");
  a.Object(mutableClasses ? std::vector<std::string>{"NSMutableString", "NSString", "NSObject"}
                          : std::vector<std::string>{"NSString", "NSObject"});
  a.Text(text);
  a.End();
  a.Shared("iI");
  a.Integer(1);
  a.Integer(static_cast<int64_t>(text.size()));
  a.Shared("@");
  a.Object({"NSDictionary", "NSObject"});
  a.Shared("i");
  a.Integer(0);
  a.End();
  a.End();
  return a.bytes();
}

}  // namespace qm::test
