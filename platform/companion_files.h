// Files read together with another file: a database and its write-ahead log. A backup stores
// them under unrelated names, so the one who opens both (the engine) records here the path of
// the companion under the path of the file it belongs to, and a reader handed the file's path
// finds its companion without being told. Entries live while the owner keeps both files open
// (InsideFile::attachCompanion).
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The suffix under which a database's write-ahead log is recorded, as on the device.
inline constexpr std::string_view kWalSuffix = "-wal";

void SetCompanionPath(const std::string& path, std::string_view suffix,
                      const std::string& companion);
// Forgets every companion recorded for `path`.
void ClearCompanionPaths(const std::string& path);
// The companion recorded for `path` and `suffix`, or empty.
std::string CompanionPath(const std::string& path, std::string_view suffix);

}  // namespace qm
