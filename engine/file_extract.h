// Copies of single backup files: temporary preview copies and recovered files.
#pragma once

#include <cstddef>
#include <string>

#include "engine/progress_callback.h"

namespace qm {

// Both copies move the data in chunks of this many bytes through one buffer.
inline constexpr size_t kCopyChunkSize = 65536;

// Preview copies, in the work folder; one per kind, overwritten by the next preview of that kind.
inline constexpr char kPreviewPictureName[] = "tmp.jpg";
inline constexpr char kPreviewAudioName[] = "tmp.wav";
inline constexpr char kPreviewVideoName[] = "tmp.avi";
// Each running instance keeps its preview copies in a folder of its own in the work folder:
// this prefix and six random characters.
inline constexpr char kPreviewFolderPrefix[] = "Preview.";

// Copies `source` to the preview file of its detected kind in `workFolder` (which ends with
// '/') and puts that file's path into `tempPath`. `callback` (may be null) receives
// copied * 100 / size after each chunk and 100 at the end; a non-zero answer stops the copy and
// is returned. Returns 0; kInvalidInput when the content is not recognised (nothing is copied),
// a file cannot be opened, or the source is the preview file itself; kShortRead when the source
// shrinks while it is read; or the errno of a failed write. A recognised type of no known kind
// copies nothing and returns 0.
int ExtractForPreview(const std::u16string& workFolder, const std::u16string& source,
                      std::u16string& tempPath, ProgressCallback callback, void* user);

// Copies `source` to `destination`, creating the destination's missing folders. `callback` (may
// be null) receives (percent, 0) after each chunk and (100, result) at the end; a non-zero answer
// stops the copy, is returned, and leaves the part written so far. A file that cannot be opened
// reports (100, kInvalidInput) and returns kInvalidInput; so does a destination that is the
// source itself, which is never truncated. An empty source gives an empty destination and no
// report.
int CopyOut(const std::u16string& source, const std::u16string& destination,
            CopyProgressCallback callback, void* user);

}  // namespace qm
