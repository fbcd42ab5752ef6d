// Result codes shared by the engine, the readers and the extractors. Operations return an int:
// 0 on success, otherwise one of these or a system (errno) or SQLite error code.
#pragma once

namespace qm {

inline constexpr int kOk = 0;
inline constexpr int kStopped = 2;           // the progress callback asked to stop
inline constexpr int kShortRead = 30;        // fewer bytes than asked for
inline constexpr int kInvalidInput = 87;     // missing file or bytes that are not what was expected
inline constexpr int kWrongPassword = -110;  // the decryption tool rejected the password
inline constexpr int kQueryFailed = 1006;    // an SQL query reported an error message
inline constexpr int kManifestOpen = 6009;   // the manifest file cannot be opened

}  // namespace qm
