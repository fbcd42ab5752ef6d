// The manifest of an export: every file a run wrote, with its size and SHA-256, so that a copy
// of the export can be checked later. Two forms: a table for people (export-manifest.csv, which
// also names the backup, the program and the time of the export) and the check file of
// `sha256sum -c` (SHA256SUMS).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct ExportedFile {
  std::string path;  // relative to the export folder, '/'-separated, UTF-8
  uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

// Reads the file at `path` and fills `size` and `sha256`. Returns 0 or the errno value.
int HashFile(const std::string& path, ExportedFile& out);

struct ExportFacts {
  std::string backupFolder;  // UTF-8
  std::string device;        // the device's name
  std::string program;       // name and version
  std::string started;       // ISO 8601 with offset
  std::string finished;
};

// The table: a header "Entry,Value,Size in bytes,SHA-256", one record each for the backup
// folder, the device, the program and the start and end of the export, then one "File" record
// per file.
std::string ExportManifestCsv(const ExportFacts& facts, const std::vector<ExportedFile>& files);

// "<sha256>  <path>\n" per file, as sha256sum writes and checks it; a path holding a backslash or
// a line feed is written with those escaped and the line begins with a backslash, as sha256sum
// does.
std::string Sha256Sums(const std::vector<ExportedFile>& files);

// "Quellmira <version>".
std::string ProgramNameAndVersion();

}  // namespace qm
