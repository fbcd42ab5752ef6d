#include "shell/shutdown.h"

#include <cstdio>

#include "engine/file_extract.h"
#include "engine/working_root.h"
#include "platform/files.h"

namespace qm {

void DeletePreviewFiles(const std::string& appData) {
  const std::string folder = JoinPath(appData, kWorkFolderName);
  for (const char* name : {kPreviewPictureName, kPreviewAudioName, kPreviewVideoName}) {
    std::remove(JoinPath(folder, name).c_str());
  }
}

}  // namespace qm
