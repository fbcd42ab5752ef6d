// The way the SQLite library opens a database: "quellmira-read-only", a VFS whose main database
// file is opened by exactly the name given, with open(2). The library's own VFS resolves links in
// a name and opens what they name; this one never does, so the name "/proc/self/fd/N" of a file
// that was opened and checked (platform/inside_file.h) reads that very file. The file must be a
// regular one (a FIFO or device is refused without waiting), is only read, and no journal, WAL or
// lock file is ever looked for or made beside it.
#pragma once

namespace qm {

// The VFS's name for sqlite3_open_v2, registered (not as the default) on the first call.
const char* ReadOnlyVfsName();

}  // namespace qm
