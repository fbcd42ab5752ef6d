#ifndef QM_TESTS_MKBACKUP_GENERATED_BACKUP_H_
#define QM_TESTS_MKBACKUP_GENERATED_BACKUP_H_

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/mkbackup/generator.h"

namespace qm::mkbackup::testing {

// A tiny backup written once per test program into a temporary folder, with its key.
struct GeneratedBackup {
  std::filesystem::path folder;
  std::filesystem::path keyPath;
  nlohmann::json key;
  Options options;
};

// The two shapes the tests cover: Manifest.mbdb, flat, 51-column messages, ZCALLRECORD; and
// Manifest.db, two-level, 38-column messages, call, binary Info.plist.
const GeneratedBackup& ClassicBackup();
const GeneratedBackup& ModernBackup();
const std::vector<const GeneratedBackup*>& BothBackups();

// A tiny backup of an era (ios6 ... ios17) with its own manifest and layout, written once.
const GeneratedBackup& EraBackup(const std::string& era);

// Writes a backup with the options into a fresh temporary folder (removed at exit).
GeneratedBackup Generated(Options options, const std::string& label);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle);
std::vector<uint8_t> FromHex(const std::string& hex);
std::string OpenSslSha1Hex(const std::string& bytes);

}  // namespace qm::mkbackup::testing

#endif  // QM_TESTS_MKBACKUP_GENERATED_BACKUP_H_
