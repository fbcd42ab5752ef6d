// Reader of the older binary manifest, Manifest.mbdb.
//
// Layout (integers big-endian): "mbdb", a 2-byte version, then records of
//   domain, relative path, link target, data hash, encryption key   (strings)
//   mode (2), inode (8), uid (4), gid (4), mtime (4), atime (4), ctime (4), length (8),
//   protection class (1), property count n (1), n x (name, value)  (strings)
// where a string is a 2-byte length and that many bytes, and length 0xFFFF marks an absent
// string with no bytes following. The file stores no file IDs: they are the SHA-1 of the key.
#pragma once

#include <string>
#include <string_view>

#include "engine/manifest_entry.h"

namespace qm {

// Parses an mbdb image. Replaces `out` with one entry for each record that has a domain and a
// relative path and is not a directory (symbolic links count), with its mtime as `modified`.
// Reading never goes past `data`: a record that would cross its end ends the parse, keeping the
// entries before it. Returns 0, or kInvalidInput when `data` does not start with "mbdb".
int ParseManifestMbdb(std::string_view data, ManifestList& out);

// Reads the file at `path` (UTF-8) and parses it. Returns 0, kManifestOpen when the file cannot
// be opened or read, or kInvalidInput when it is not an mbdb file or too large to hold.
int LoadManifestMbdb(const std::string& path, ManifestList& out);

}  // namespace qm
