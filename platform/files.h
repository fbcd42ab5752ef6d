// File existence, sizes and reads. Paths are UTF-8 byte strings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

bool FileExists(const std::string& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);  // a directory (or a link to one)
bool EntryExists(const std::string& path);      // anything, a link itself included

// Size in bytes of a regular file; nullopt when it cannot be examined.
std::optional<uint64_t> FileSize(const std::string& path);

// Reads a whole file into `out`. Returns 0, an errno value when it cannot be opened or read,
// or kInvalidInput when it is larger than `maxBytes`.
int ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes = UINT64_C(1) << 32);

// Reads a file in chunks of `chunkSize` bytes (the last may be shorter) and hands each chunk to
// `sink`. A non-zero answer of `sink` stops the read and is returned. Returns 0 at the end of the
// file, or an errno value when the file cannot be opened or read.
int ReadFileChunks(const std::string& path, size_t chunkSize,
                   const std::function<int(std::string_view chunk)>& sink);

// Writes `data` to `path`, replacing it. Returns 0 or an errno value.
int WriteWholeFile(const std::string& path, std::string_view data);

// Creates a folder and its missing parents with `mode`. Returns 0 or an errno value.
int MakeDirectories(const std::string& path, unsigned mode = 0755);

// Joins two path parts with exactly one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace qm
