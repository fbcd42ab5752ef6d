// Recognition of pictures, audio and video by the first bytes of a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Every detection looks at exactly this many leading bytes; shorter files are never recognised.
inline constexpr size_t kContentProbeSize = 512;

// Runs the sixteen content tests in their fixed order on the first kContentProbeSize bytes of a
// file and returns the lower-case extension of the first that matches ("mpeg", "mp4", "rmvb",
// "wmv", "avi", "3gp", "mp3", "mid", "wav", "mov", "gif", "bmp", "jpg", "png", "ico", "heic"),
// or an empty view. `head` shorter than kContentProbeSize gives an empty view; bytes past it are
// ignored.
std::string_view DetectContentTypeOfBytes(std::string_view head);

// Reads the first kContentProbeSize bytes of the file at `path` (UTF-8) and detects their type.
// Empty when the file cannot be opened or is shorter.
std::string_view DetectContentType(const std::string& path);

}  // namespace qm
