// The clean-up at the end of a run: preview players and temporary preview files.
#pragma once

#include <string>

namespace qm {

// Names of the two preview player programs beside the program.
inline constexpr char kVideoPlayerName[] = "Player";
inline constexpr char kSoundPlayerName[] = "Player1";

// Ends (SIGTERM) every process of this user whose command name is exactly `name`. Returns the
// number of processes signalled.
int EndProcessesByName(const std::string& name);

// Deletes tmp.jpg, tmp.wav and tmp.avi from the work folder under `appData`; other files stay.
void DeletePreviewFiles(const std::string& appData);

}  // namespace qm
