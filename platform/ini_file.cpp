/*
 * Reads INI text into sections of trimmed, non-comment lines and answers lookups by section and
 * key, both compared without regard to ASCII case. Each answer is cut to fit a budget of UTF-16
 * units. Load reads the file with a size cap and passes it to Parse. Find returns the first
 * section with a given name, so every lookup ignores later duplicates. IniWriteString edits the
 * file on disk by writing the whole new text to a temporary file and renaming it over the old one.
 */
#include "platform/ini_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"
#include "platform/status.h"

namespace qm {
namespace {

// 16 MiB, the limit on what Load and IniWriteString will read.
constexpr uint64_t kMaxIniBytes = uint64_t{16} << 20;

std::string_view Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  // Only spaces, tabs and carriage returns are trimmed; the carriage return is what a CRLF line
  // leaves behind after the split on '\n'.
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
    ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
    --e;
  return s.substr(b, e - b);
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// For a trimmed line "[name]..." sets `name` to the trimmed text between the brackets.
bool SectionHeader(std::string_view line, std::string_view& name) {
  if (line.empty() || line[0] != '[') return false;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  // Text after the closing bracket is ignored: "[ Main ] x" names the section "Main".
  name = Trim(line.substr(1, close - 1));
  return true;
}

// Splits `text` into lines; `ends` receives for each line the offset just after its terminator.
std::vector<std::string_view> SplitLines(std::string_view text, std::vector<size_t>* ends) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = (nl == std::string_view::npos) ? text.size() : nl;
    lines.push_back(text.substr(pos, end - pos));
    pos = (nl == std::string_view::npos) ? text.size() : nl + 1;
    // Without a final newline the last line ends at text.size(); a trailing "\n" adds no empty
    // last line.
    if (ends) ends->push_back(pos);
  }
  return lines;
}

// Cuts `s` to at most `maxUnits` UTF-16 units without splitting a character.
std::string CutToUnits(std::string_view s, size_t maxUnits) {
  size_t units = 0;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the sequence length, and a four-byte character counts as two units. For
    // "a", then a two-byte character, then a four-byte one, a maxUnits of 3 keeps the first two,
    // because the last would need 2 more units.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    size_t need = len == 4 ? 2 : 1;
    if (units + need > maxUnits) break;
    units += need;
    size_t j = i + 1;
    // Stops at any byte that is not a continuation byte, so a broken sequence moves ahead by fewer
    // bytes instead of swallowing the next character.
    while (j < s.size() && j < i + len && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80)
      ++j;
    i = j;
  }
  return std::string(s.substr(0, i));
}

// Appends `items` to `out` while each still fits into `bufferUnits` (every item takes its
// length plus one terminator; one more unit is kept for the list's end).
void TakeWithin(const std::vector<std::string>& items, size_t bufferUnits,
                std::vector<std::string>& out) {
  // Fewer than 2 units leave no room even for one empty item plus the list's end.
  if (bufferUnits < 2) return;
  size_t left = bufferUnits - 1;
  for (const std::string& item : items) {
    // Example: a budget of 10 leaves 9; "abc" takes 4 and "de" takes 3, leaving 2, so a following
    // "xyz" (4) stops the loop and nothing after it is taken.
    size_t need = Utf16Length(item) + 1;
    if (need > left) break;
    left -= need;
    out.push_back(item);
  }
}

}  // namespace

size_t Utf16Length(std::string_view s) {
  size_t units = 0;
  for (unsigned char c : s) {
    // Counts one unit for each byte that is not a continuation byte, plus one more for each
    // four-byte lead byte.
    if ((c & 0xC0) != 0x80) ++units;
    if (c >= 0xF0) ++units;
  }
  return units;
}

int IniFile::Load(const std::string& path) {
  sections_.clear();
  std::string text;
  int rc = ReadWholeFile(path, text, kMaxIniBytes);
  if (rc != kOk) return rc;
  Parse(text);
  return kOk;
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  // A leading three-byte marker is skipped, so it does not become part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  for (std::string_view raw : SplitLines(text, nullptr)) {
    std::string_view line = Trim(raw);
    std::string_view name;
    if (SectionHeader(line, name)) {
      sections_.push_back(Section{std::string(name), {}});
      current = &sections_.back();
      continue;
    }
    // Lines before the first header, blank lines and ';' comment lines are all dropped.
    if (current == nullptr || line.empty() || line[0] == ';') continue;
    current->lines.emplace_back(line);
  }
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
  for (const Section& s : sections_) {
    if (EqualNoCase(s.name, section)) return &s;
  }
  return nullptr;
}

std::vector<std::string> IniFile::SectionNames(size_t bufferUnits) const {
  std::vector<std::string> names;
  for (const Section& s : sections_) {
    // Only the first of several sections sharing a name (compared without case) is listed.
    if (Find(s.name) == &s) names.push_back(s.name);
  }
  std::vector<std::string> out;
  TakeWithin(names, bufferUnits, out);
  return out;
}

std::vector<std::string> IniFile::SectionLines(std::string_view section, size_t bufferUnits) const {
  std::vector<std::string> out;
  if (const Section* s = Find(section)) TakeWithin(s->lines, bufferUnits, out);
  return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback, size_t maxUnits) const {
  std::string_view value = fallback;
  if (const Section* s = Find(section)) {
    for (const std::string& line : s->lines) {
      // The first line whose trimmed key matches wins; lines without '=' are skipped.
      size_t eq = line.find('=');
      if (eq == std::string::npos || !EqualNoCase(Trim(std::string_view(line).substr(0, eq)), key))
        continue;
      value = Trim(std::string_view(line).substr(eq + 1));
      // A pair of matching quotes is removed, so "\"a b\"" gives a b; unmatched quotes stay in the
      // value.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      break;
    }
  }
  // A missing section or key gives the fallback, which is cut to maxUnits as well.
  return CutToUnits(value, maxUnits);
}

int IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
  auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
  // These inputs would break the line structure, or would be read back as a header, a comment or a
  // different key.
  if (Trim(section).empty() || Trim(key).empty() || hasBreak(section) || hasBreak(key) ||
      hasBreak(value) || key.find('=') != key.npos || section.find_first_of("[]") != section.npos ||
      Trim(key)[0] == ';' || Trim(key)[0] == '[') {
    return kInvalidInput;
  }
  std::string text;
  int rc = ReadWholeFile(path, text, kMaxIniBytes);
  // A missing file starts from empty text; a file that exists but cannot be read returns the
  // error.
  if (rc != kOk && FileExists(path)) return rc;
  if (rc != kOk) text.clear();

  std::vector<size_t> ends;
  std::vector<std::string_view> lines = SplitLines(text, &ends);
  // One CRLF anywhere in the file makes every line added here end with CRLF.
  const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string newLine = std::string(key) + "=" + std::string(value);

  // Locate the first section of this name, its matching key line and its last content line.
  size_t sectionLine = lines.size();
  size_t keyLine = lines.size();
  size_t lastContent = lines.size();
  // The leading three-byte marker, if present, is left out of the first line only while matching.
  size_t skip = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line =
        Trim(i == 0 ? lines[i].substr(std::min(skip, lines[i].size())) : lines[i]);
    std::string_view name;
    if (SectionHeader(line, name)) {
      // Scanning stops at the header after the matching section, so only the first section of that
      // name is searched.
      if (sectionLine != lines.size()) break;
      if (EqualNoCase(name, Trim(section))) {
        sectionLine = i;
        lastContent = i;
      }
      continue;
    }
    // Blank lines never move lastContent, but comment lines do, so an insertion lands after a
    // trailing comment.
    if (sectionLine == lines.size() || line.empty()) continue;
    lastContent = i;
    size_t eq = line.find('=');
    if (line[0] != ';' && eq != line.npos && EqualNoCase(Trim(line.substr(0, eq)), Trim(key))) {
      keyLine = i;
      break;
    }
  }

  std::string out;
  if (keyLine != lines.size()) {
    // Replace the line's content, keep its terminator.
    size_t begin = keyLine == 0 ? 0 : ends[keyLine - 1];
    size_t contentEnd = begin + lines[keyLine].size();
    // A CRLF terminator keeps its '\r', so the replaced line still ends as before.
    if (contentEnd > begin && text[contentEnd - 1] == '\r') --contentEnd;
    out = text.substr(0, begin) + newLine + text.substr(contentEnd);
  } else if (sectionLine != lines.size()) {
    // The new key goes right after the section's last content line, or after the header when the
    // section is empty.
    size_t at = ends[lastContent];
    std::string insert = newLine + eol;
    // A last line at end of file with no terminator first gets eol, so the new line does not join
    // it.
    if (at == text.size() && !text.empty() && text.back() != '\n') insert = eol + insert;
    out = text.substr(0, at) + insert + text.substr(at);
  } else {
    out = text;
    if (!out.empty() && out.back() != '\n') out += eol;
    // No section of that name exists, so one is appended at the end, after a terminator is added
    // to any unterminated last line.
    out += "[" + std::string(Trim(section)) + "]" + eol + newLine + eol;
  }

  // The new text goes to path plus ".tmp" and is renamed over path. When the rename fails, the
  // temporary file is removed and the old file is left as it was.
  std::string tmp = path + ".tmp";
  rc = WriteWholeFile(tmp, out);
  if (rc != kOk) return rc;
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    std::remove(tmp.c_str());
    return err;
  }
  return kOk;
}

}  // namespace qm
