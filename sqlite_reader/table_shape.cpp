#include "sqlite_reader/table_shape.h"

#include "sqlite_reader/page_reader.h"

namespace qm {

bool SameTableName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

namespace {

uint32_t FixedShape(const PageReader& r, std::string_view name) {
  struct Shape {
    std::string_view name;
    uint32_t columns;
  };
  static constexpr Shape kShapes[] = {
      {"ZNOTEBODY", 7},
      {"ZNOTE", 19},
      {"handle", 5},
      {"attachment", 9},
      {"message_attachment_join", 2},
      {"call", 13},
      {"ZWAGROUPMEMBER", 13},
      {"ZWACHATSESSION", 25},
      {"ZWAMEDIAITEM", 24},
      {"ZCALLRECORD", 17},
  };
  if (SameTableName(name, "message")) return r.messageColumns;
  if (SameTableName(name, "ZWAMESSAGE")) return static_cast<uint32_t>(r.waMessageColumns);
  if (SameTableName(name, "ABPersonFullTextSearch_content")) {
    if (r.contactColumns != 0) return r.contactColumns;
    return r.contactHeaderBytes > 25 ? 25 : 24;
  }
  for (const Shape& s : kShapes) {
    if (SameTableName(name, s.name)) return s.columns;
  }
  return 0;
}

}  // namespace

uint32_t tableColumnCount(PageReader& reader, std::string_view name) {
  uint32_t n = FixedShape(reader, name);
  if (n != 0 && reader.liveColumns != 0 && SameTableName(name, reader.tableName) &&
      !SameTableName(name, "ZWAMESSAGE"))
    n = reader.liveColumns;
  reader.lastColumnCount = n;
  return n;
}

}  // namespace qm
