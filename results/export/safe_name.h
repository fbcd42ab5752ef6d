// Names read from a backup (people, apps, files, chat titles) made fit to be one component of a
// path under the export folder. Whatever the backup holds, the result names no other folder: it
// has no '/', is never "." or "..", holds no control characters, and fits the file system's
// limit on a component.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Longest file or folder name, in bytes, that Linux file systems accept.
inline constexpr size_t kMaxComponentBytes = 255;

// The UTF-8 of `name` as one path component of at most `maxBytes` bytes (at least 1 is used):
// '/', '\', NUL, the C0 and C1 control characters and DEL become '_'; a leading '.' becomes '_'
// (so no name is "." or "..", and none is hidden); the text is cut at a character boundary. An
// empty name gives "_".
std::string SafeName(std::u16string_view name, size_t maxBytes = kMaxComponentBytes);

// The longest prefix of the UTF-8 text `text` that fits in `maxBytes` bytes without splitting a
// character.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace qm
