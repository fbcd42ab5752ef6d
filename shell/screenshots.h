// Pictures of the windows for the documentation and for looking at them: drawn under a display
// (Xvfb) into PNG files, in English and in German.
#pragma once

#include <QString>

namespace qm {

// Walks through the program over the first backup it finds (the demo backup of the screenshot
// script): the wizard, the assist menu with its language submenu, the password dialog, the scan
// page during a scan, the finished page on each category, a recover run with one failed file,
// the print window over a conversation and the message boxes; then switches the language live and does it all again in German
// (files ending in "_de"). Returns 0, or 1 when a window could not be built or a file not
// written. The language chosen before stays chosen.
int TakeScreenshots(const QString& folder);

}  // namespace qm
