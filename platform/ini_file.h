// INI files as config.ini and the language files use them: "[section]" header lines, each
// followed by "key=text" lines. Paths and text are UTF-8 byte strings.
//
// Reading follows the profile-string rules the files were written for: section and key names
// compare without regard to ASCII case, the first section of a name wins, lines are trimmed of
// surrounding blanks, blank lines and lines starting with ';' are skipped, and results are
// limited by a buffer size counted in UTF-16 units (what does not fit is left out whole, never
// cut in the middle of a line).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Number of UTF-16 units that the UTF-8 text `s` needs.
size_t Utf16Length(std::string_view s);

class IniFile {
 public:
  // Reads and parses `path`. Returns 0, or the errno value (or kInvalidInput for a file larger
  // than 16 MiB) and leaves the document empty.
  int Load(const std::string& path);

  // Parses `text` (an optional UTF-8 byte-order mark is skipped; lines end in "\n" or "\r\n").
  void Parse(std::string_view text);

  // Section names in file order, each once, as far as they fit into a buffer of `bufferUnits`
  // UTF-16 units where every name takes its length plus one terminator and the list one more.
  std::vector<std::string> SectionNames(size_t bufferUnits) const;

  // The lines of the first section named `section`, within the same buffer rule. Empty when
  // the section does not exist.
  std::vector<std::string> SectionLines(std::string_view section, size_t bufferUnits) const;

  // The text of `key` in `section`: the part after the first '=' of the first matching line,
  // trimmed, with one pair of enclosing quotes removed. `fallback` when the section or key is
  // missing. The result is cut to at most `maxUnits` UTF-16 units, on a character boundary.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback,
                         size_t maxUnits) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::string> lines;
  };
  const Section* Find(std::string_view section) const;

  std::vector<Section> sections_;
};

// Sets `key` in `section` of the file at `path` to `value`. Only that line changes: every other
// byte of the file stays as it was. A missing key is added at the end of its section, a missing
// section (or file) at the end of the file. The file is replaced through a temporary file and a
// rename, so a failed write leaves the old file intact. Returns 0, kInvalidInput for names or
// values that would break the line structure (line breaks, '=' in the key, brackets in the
// section name, empty key or section), or an errno value.
int IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

}  // namespace qm
