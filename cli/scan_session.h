// A whole scan of one backup folder from the terminal, shared by the commands that scan first and
// then act on the results (scan, export): the device summary, the engine, the result containers
// and the data source, which stays attached so files can still be copied out after the scan.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backup_engine.h"
#include "engine/recovery_parse.h"
#include "engine/scan_category.h"
#include "engine/scan_results.h"

namespace qm::cli {

struct ScanSession {
  BackupInfo device;  // the summary read from the folder before the scan
  BackupEngine engine;
  ScanResults results;
  std::unique_ptr<IPhoneRecoveryParse> source;
  int result = 0;  // the scan's last result
};

// Ticks the categories named in the comma-separated `list` (all scanned ones when it is empty).
// An unknown name fails the command and returns false.
bool ParseCategories(const std::string& list, ScanOptions& options);
// The help text of --only: the names of the categories a scan fills.
std::string OnlyOptionHelp();

// Reads the device summary of the backup in `folder` (made absolute) into `info`. Fails the
// command and returns false when the folder holds no readable Info.plist.
bool LoadBackupFolder(const std::string& folder, BackupInfo& info);

// Scans `session.device` with `options`, drawing a progress bar on stderr; Ctrl-C asks the scan
// to stop at its next progress report. Returns the scan's last result, also kept in the session.
int RunScanSession(ScanSession& session, const ScanOptions& options,
                   const std::u16string& password);

// A short reason for a scan's result code.
std::string ScanReasonOf(int code);

// Why the scan of an encrypted backup read nothing of it: its decryption failed for another
// reason than a wrong password or a stop. Empty when there is no such failure.
std::string DecryptionFailure(const ScanSession& session);

// What the scan could not read, a line each: every file it skipped for being no regular file of
// the backup ("skipped <file> (<device file>): <reason>"), the manifest of a backup that opened
// without it, and every category of `options` whose step ended with an error, unless its
// database is simply not in the backup. Empty when all was read.
std::vector<std::string> ScanWarnings(const ScanSession& session, const ScanOptions& options);

}  // namespace qm::cli
