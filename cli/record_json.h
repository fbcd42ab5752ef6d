// One record of the scan's JSON document, written straight into the output text. A record is
// listed as its members (name and value, the texts still in UTF-16) and written with its members
// in name order, numbers in decimal and texts escaped exactly as the JSON library writes them
// (UTF-8, only quotes, backslashes and control characters escaped), so that the document reads
// the same as one the library would write, at a fraction of its cost per record.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qm {

struct JsonMember {
  template <std::integral T>
  requires(!std::same_as<T, bool>) JsonMember(std::string_view n, T v) : name(n) {
    if constexpr (std::signed_integral<T>) {
      value = static_cast<int64_t>(v);
    } else {
      value = static_cast<uint64_t>(v);
    }
  }
  JsonMember(std::string_view n, bool v) : name(n), value(v) {}
  // A text of the record, which must outlive the member.
  JsonMember(std::string_view n, const std::u16string& v)
      : name(n), value(std::u16string_view(v)) {}
  JsonMember(std::string_view n, std::u16string&&) = delete;
  JsonMember(std::string_view n, std::string v) : name(n), value(std::move(v)) {}

  std::string_view name;
  std::variant<int64_t, uint64_t, bool, std::u16string_view, std::string> value;
};

class RecordJson {
 public:
  RecordJson(std::initializer_list<JsonMember> members) : members_(members) {}
  // Appends `{"name":value,...}` to `out`.
  void AppendTo(std::string& out) const;

 private:
  std::vector<JsonMember> members_;
};

// Appends `text` (UTF-8) to `out` as a JSON string.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace qm
