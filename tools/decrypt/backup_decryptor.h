// Decryption of a whole encrypted backup folder into an output folder: the work of the `tool`
// program. The backup folder is only read. The output folder is created with mode 0700 and
// receives "Manifest.db-decypted" (for a Manifest.db backup) and every file, named by its file
// ID, flat, mode 0600.
//
// Progress and problems go to `log`, one flushed line each: "Count: N" after each file (N files
// done, decrypted or skipped), "Error: ..." for a skipped file or a fatal problem, "Wrong password"
// when the passcode key does not unwrap the class keys, and a closing "Done: ..." summary.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace qm {

struct DecryptSummary {
  size_t filesListed = 0;     // files the manifest says carry data
  size_t filesDecrypted = 0;  // written to the output folder
  size_t filesSkipped = 0;    // damaged, missing or without a key; each has an Error line
  bool manifestWritten = false;
};

struct DecryptOptions {
  unsigned workers = 2;  // threads that decrypt files
};

// Returns 0 when something usable was written (the manifest was readable and, if the backup
// lists files, at least one of them decrypted, or none failed); kWrongPassword on a wrong
// password; kInvalidInput when nothing usable came out (missing or damaged Manifest.plist or
// keybag, unreadable manifest, every file failed, an output folder inside the backup folder);
// an errno value when the output folder cannot be created.
int DecryptBackupFolder(const std::string& backupFolder, const std::string& outFolder,
                        std::string_view password, std::ostream& log, DecryptSummary* summary,
                        const DecryptOptions& options = {});

}  // namespace qm
