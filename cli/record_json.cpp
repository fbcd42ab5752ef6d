#include "cli/record_json.h"

#include <algorithm>
#include <charconv>

#include "platform/utf.h"

namespace qm {

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

namespace {

template <typename Number>
void AppendNumber(std::string& out, Number n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

void RecordJson::AppendTo(std::string& out) const {
  std::vector<const JsonMember*> sorted;
  sorted.reserve(members_.size());
  for (const JsonMember& m : members_)
    sorted.push_back(&m);
  std::sort(sorted.begin(), sorted.end(),
            [](const JsonMember* a, const JsonMember* b) { return a->name < b->name; });
  out.push_back('{');
  bool first = true;
  for (const JsonMember* m : sorted) {
    if (!first) out.push_back(',');
    first = false;
    AppendJsonString(out, m->name);
    out.push_back(':');
    if (const auto* i = std::get_if<int64_t>(&m->value)) {
      AppendNumber(out, *i);
    } else if (const auto* u = std::get_if<uint64_t>(&m->value)) {
      AppendNumber(out, *u);
    } else if (const auto* b = std::get_if<bool>(&m->value)) {
      out += *b ? "true" : "false";
    } else if (const auto* t = std::get_if<std::u16string_view>(&m->value)) {
      AppendJsonString(out, Utf16ToUtf8(*t));
    } else {
      AppendJsonString(out, std::get<std::string>(m->value));
    }
  }
  out.push_back('}');
}

}  // namespace qm
