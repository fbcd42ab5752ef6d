// Shared by the export tests: generated backups, and exported folders read back by parsers we
// did not write.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/test_support.h"

namespace qm::test {

// Runs mkbackup with `args` (after --out and --answer-key) into dir/backup; returns its answer
// key, or null after a test failure.
nlohmann::json GenerateBackup(const TempDir& dir, const std::string& args);

// Parses every .html file under `folder` with html5lib (strict) and reads every .csv file with
// Python's csv module (see check_export.py). Null after a test failure.
nlohmann::json ReadBack(const std::string& folder);

// SHA-1 (binary) of a file's bytes; empty when it cannot be read.
std::string FileHash(const std::string& path);

// Paths (relative to `folder`) of every regular file below it.
std::vector<std::string> FilesUnder(const std::string& folder);

// The multiset of the hashes of the regular files below `folder` (nothing when it is missing).
std::multiset<std::string> HashesUnder(const std::string& folder);

// Names of the entries directly in `folder`.
std::set<std::string> EntriesOf(const std::string& folder);

// Every entry below `folder` (links not followed) is a plain name of a file or folder that lies
// inside it: no link, at most kMaxComponentBytes of valid UTF-8, no leading dot, no control
// characters.
void ExpectContained(const std::string& folder);

}  // namespace qm::test
