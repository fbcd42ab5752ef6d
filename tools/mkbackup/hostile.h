// Damaged and malicious variants of a generated backup, each with the outcome a sound reader
// must give. A variant is made from a finished plain backup and its answer key: the damage is
// applied in place, inside the backup folder; the kinds that link out of it write their decoys
// into a folder beside it, named after it with "-outside".
#ifndef QM_TOOLS_MKBACKUP_HOSTILE_H_
#define QM_TOOLS_MKBACKUP_HOSTILE_H_

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qm::mkbackup {

// What a scan of the damaged backup must end with.
enum class HostileOutcome {
  kScans,    // exit status 0: the damage is read around
  kRefused,  // exit status 1 with a message on stderr
  kEither,   // either of the two, never a crash or a hang
};

// Which backup a kind applies to.
enum class HostileBase { kMbdb, kDb };

struct HostileCase {
  std::string_view kind;
  std::string_view summary;
  HostileBase base;
  HostileOutcome outcome;
  // Categories (scan names, comma-separated, "*" for all) whose records may be lost or gained.
  std::string_view mayLose;
  // Categories that must keep every live record (more may appear when the damage fills in a
  // text a row lacked) but whose recovered deleted rows may differ.
  std::string_view mayChangeDeleted;
  // Kinds with a parameter ("KIND:N") run over N = 0 .. HostileParamCount() - 1.
  bool parameterized = false;
};

// Every kind, in a stable order.
std::span<const HostileCase> HostileCases();

// The case of `kind` (the part before ':'), or null.
const HostileCase* FindHostileCase(std::string_view kind);

// How many parameters a parameterized kind takes on this backup: the pages of sms.db for
// "db-truncate", the bytes of Manifest.mbdb for "mbdb-truncate", its string fields for
// "mbdb-ffff". Zero for other kinds.
size_t HostileParamCount(std::string_view kind, const std::filesystem::path& backupFolder,
                         const nlohmann::json& key);

// Applies `kind` ("KIND" or "KIND:N") to the finished backup in `backupFolder`, described by
// `key` (the answer key). Throws std::runtime_error for an unknown kind or a backup it cannot
// apply to.
void ApplyHostile(std::string_view kind, const std::filesystem::path& backupFolder,
                  const nlohmann::json& key);

// Offsets of the 2-byte length of every string field of a Manifest.mbdb image. Throws when a
// record crosses the end of the image.
std::vector<size_t> MbdbStringLengthOffsets(const std::string& mbdb);

// The text every decoy of the link kinds holds: it must never appear in a scan or an export.
inline constexpr std::string_view kHostileDecoyMarker = "QM-DECOY-NEVER-READ-7f3a";

// Texts planted by "names-hostile" in names and texts of every store.
std::span<const std::string> HostileTexts();

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_HOSTILE_H_
