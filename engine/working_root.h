// The folder that receives decrypted backup files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/free_space.h"

namespace qm {

// The application-data file system must have strictly more than this many free bytes (15 GiB)
// to hold the working root.
inline constexpr uint64_t kWorkingRootMinFreeBytes = UINT64_C(16106127360);

inline constexpr char kWorkFolderName[] = "VozarededAvariDorururur";
inline constexpr char kWorkingRootName[] = "KorvandaTempFile";
inline constexpr char kDecryptOutputName[] = "KorvandaiTunesExBackupPath";

// Picks the working root, ending in '/': `appData`/VozarededAvariDorururur/KorvandaTempFile/ when
// `appDataFreeBytes` exceeds kWorkingRootMinFreeBytes; otherwise KorvandaTempFile/ on the mount
// with the most free bytes (a later mount wins only with strictly more). With no mount to choose
// from, the application-data root is kept.
std::string ChooseWorkingRoot(const std::string& appData, uint64_t appDataFreeBytes,
                              const std::vector<MountSpace>& mounts);

// The working root of this process: chosen from the live file systems on first use and kept.
// Empty when the application-data folder cannot be resolved. Nothing is created.
const std::string& WorkingRoot();

// WorkingRoot() + "KorvandaiTunesExBackupPath"; empty when the root is.
std::string DecryptOutputFolder();

// Creates the working root and its parents, readable by the user alone. Returns 0 or an errno.
int CreateWorkingRoot();

}  // namespace qm
