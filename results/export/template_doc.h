// Document templates: an HTML file cut at its "{|content|}" placeholder into the part before the
// rows (header) and the part after them (tail).
#pragma once

#include <string>
#include <string_view>

namespace qm {

struct TemplateDoc {
  std::string header;  // UTF-8 bytes before "{|content|}", titles filled in
  std::string tail;    // UTF-8 bytes after it
};

// Reads `path`, cuts it at the first "{|content|}" and fills every "{|title|}" of the header with
// the escaped `title` and every "{|timezone|}" with `zone` (empty: this computer's zone now,
// LocalZoneText). Returns 0; the errno value when the file cannot be read; kInvalidInput when it
// holds no "{|content|}". `out` is changed only on success.
int LoadTemplate(const std::string& path, std::u16string_view title, TemplateDoc& out,
                 std::string_view zone = {});

// A copy of `header` with every "{|person|}" replaced by "Name: " + name + ", Phone: " + phone,
// both escaped.
std::string FillPerson(const std::string& header, std::u16string_view name,
                       std::u16string_view phone);

}  // namespace qm
