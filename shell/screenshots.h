// Pictures of the windows for the documentation: drawn off screen into PNG files.
#pragma once

#include <QString>

namespace qm {

// Writes main_window.png, assist_menu.png, category_page.png, scan_page.png and
// messagebox_<kind>.png into `folder`. Returns 0, or 1 when a window could not be built or a
// file not written.
int TakeScreenshots(const QString& folder);

}  // namespace qm
