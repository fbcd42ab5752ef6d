#include "results/export/template_doc.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/html_text.h"
#include "results/export/time_text.h"

namespace qm {
namespace {

constexpr std::string_view kContent = "{|content|}";
constexpr std::string_view kTitle = "{|title|}";
constexpr std::string_view kPerson = "{|person|}";
constexpr std::string_view kTimeZone = "{|timezone|}";

// Replaces every `key` in `text`; the search goes on after each inserted value, so a value that
// itself holds the key is inserted once, as it is.
void ReplaceAll(std::string& text, std::string_view key, std::string_view value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), value);
    at += value.size();
  }
}

int ReadAll(const std::string& path, std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno ? errno : kInvalidInput;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    bytes.append(buf, n);
  int code = std::ferror(f) ? (errno ? errno : EIO) : 0;
  std::fclose(f);
  return code;
}

}  // namespace

int LoadTemplate(const std::string& path, std::u16string_view title, TemplateDoc& out,
                 std::string_view zone) {
  std::string bytes;
  if (int code = ReadAll(path, bytes)) return code;
  size_t cut = bytes.find(kContent);
  if (cut == std::string::npos) return kInvalidInput;
  TemplateDoc doc;
  doc.header = bytes.substr(0, cut);
  doc.tail = bytes.substr(cut + kContent.size());
  ReplaceAll(doc.header, kTitle, HtmlEscape(title));
  const std::string zoneText = zone.empty() ? LocalZoneText(std::time(nullptr)) : std::string(zone);
  ReplaceAll(doc.header, kTimeZone, HtmlEscape(Utf8ToUtf16(zoneText)));
  out = std::move(doc);
  return kOk;
}

std::string FillPerson(const std::string& header, std::u16string_view name,
                       std::u16string_view phone) {
  std::string copy = header;
  ReplaceAll(copy, kPerson, "Name: " + HtmlEscape(name) + ", Phone: " + HtmlEscape(phone));
  return copy;
}

}  // namespace qm
