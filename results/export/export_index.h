// The front page of an export (index.html): what was exported from which device, per category
// with its counts of live and deleted records, links to every document, and how to check the
// copy. A plain page: it reads offline and runs no script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/backup_info.h"

namespace qm {

// A link from the index: `path` relative to the export folder ('/'-separated, UTF-8).
struct IndexLink {
  std::string label;
  std::string path;
};

// One line of a category's document list: a name and the documents it stands for (a
// conversation's page, transcript and table).
struct IndexEntry {
  std::string name;  // UTF-8
  std::vector<IndexLink> links;
};

struct IndexCategory {
  std::string name;        // "Messages"
  std::string unit;        // what is counted: "messages", "files"
  size_t live = 0;         // records read from the live tables, or files
  size_t deleted = 0;      // records recovered from free space
  bool hasDeleted = true;  // false for files, which carry no such mark
  std::string detail;      // a line under the counts: "in 3 conversations"
  std::string folder;      // the category's folder, linked from its name
  std::vector<IndexEntry> entries;
};

struct IndexFacts {
  BackupInfo device;
  std::string started;  // local date text of the export's start
  std::string program;
  std::vector<IndexCategory> categories;  // in the order shown; empty ones are left out
  std::string manifest;                   // path of export-manifest.csv
  std::string checksums;                  // path of SHA256SUMS
};

// The HTML that goes in place of the Index template's "{|content|}".
std::string IndexBody(const IndexFacts& facts);

}  // namespace qm
