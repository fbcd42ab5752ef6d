// The folder that receives decrypted backup files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// A running instance decrypts into the shared output folder unless another running instance
// claims it (platform/folder_claim); then into a folder of its own beside it, named
// "KorvandaiTunesExBackupPath." + six random characters. True for such a name.
bool IsOwnDecryptOutputName(std::string_view name);

// Removes the files and links of `folder`; sub-folders and their contents stay.
void RemoveFilesIn(const std::string& folder);

// Creates `folder` and its missing parents with mode 0700, and makes sure the folder itself is
// the user's own: a real directory (not a link) owned by this user, set to 0700 if it existed
// with a wider mode. Returns 0, EPERM for a folder of another user, ELOOP for a link, or an errno.
int MakePrivateFolder(const std::string& folder);

// Creates the working root and its parents, private to the user (MakePrivateFolder). A root on a
// shared file system that another user prepared is refused. Returns 0 or an errno.
int CreateWorkingRoot();

// Creates the working root and the decryption output folder in it, both private to the user.
// Returns 0 or an errno.
int CreateDecryptOutputFolder();

}  // namespace qm
