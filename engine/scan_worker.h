// The scan: opening the backup and running the ticked categories in their fixed order.
#pragma once

#include <memory>
#include <string>

#include "engine/backup_engine.h"
#include "engine/recovery_parse.h"
#include "engine/scan_category.h"
#include "engine/scan_control.h"
#include "engine/scan_results.h"

namespace qm {

// Start of a scan, on the controlling thread: empties `results`, readies `control`, selects
// `backup` in `engine`, and returns a local-backup source attached to the engine with the
// control's progress callback registered. The source lives until the next scan starts.
std::unique_ptr<IPhoneRecoveryParse> PrepareScan(BackupEngine& engine, const BackupInfo& backup,
                                                 ScanResults& results, ScanControl& control);

// The worker: opens the source with `password`, then runs each ticked category in the order
// Camera Roll and Photo Stream, Messages, Message Attachments, Contacts, Call History, Notes,
// App Photos and App Videos, WhatsApp, WhatsApp Attachments, posting 1032 (and 1033) for each
// category that found records. A failed open other than a wrong password or a stop still runs
// the categories. A stop (2) ends the categories at once. Posts 1034 at the end, except after a
// wrong password (1035 with wParam 1 instead). Returns the last result, which `control` also
// keeps, and marks the scan as finished.
int RunScanWorker(IPhoneRecoveryParse& source, const ScanOptions& options,
                  const std::u16string& password, ScanResults& results, ScanControl& control);

}  // namespace qm
