// The clean-up at the end of a run: the temporary preview files of older versions, which kept
// them in the work folder itself.
#pragma once

#include <string>

namespace qm {

// Deletes tmp.jpg, tmp.wav and tmp.avi from the work folder under `appData`; other files stay.
void DeletePreviewFiles(const std::string& appData);

}  // namespace qm
