// The content of a print page: one block per checked record of a category, in the order of its
// container, every record text escaped as in the export documents. Messages, Contacts, Call
// History, Notes, WhatsApp, Calendar, Reminders and Safari Bookmarks have a printed form; media
// categories give none.
#pragma once

#include <atomic>
#include <string>

#include "engine/scan_category.h"
#include "results/result_set.h"

namespace qm {

// Appends the blocks of `category`'s checked records to `out` (UTF-8). With `deletedOnly`, only
// deleted records (for Messages and WhatsApp: conversations with a deleted message, printed
// whole). Returns 0, or 2 when `cancel` was set before a record.
int BuildPrintContent(const ResultSet& results, ScanCategory category, bool deletedOnly,
                      const std::atomic<bool>& cancel, std::string& out);

}  // namespace qm
