// A file of the backup that a scan did not read because it is not what a backup holds: a link,
// a FIFO, a socket, a device or a folder in place of a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/inside_file.h"

namespace qm {

struct SkippedFile {
  std::string file;        // its path inside the backup folder, e.g. "3d/3d0d7e5f..."
  std::string deviceFile;  // the device file it stands for (domain "-" path); empty if unknown
  InsideRefusal refusal = InsideRefusal::kNotRegular;

  std::string_view Reason() const { return InsideRefusalText(refusal); }
};

using SkippedFiles = std::vector<SkippedFile>;

}  // namespace qm
