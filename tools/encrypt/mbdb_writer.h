// Writes Manifest.mbdb in the form ParseMbdb reads.
#pragma once

#include <string>

#include "tools/decrypt/mbdb_records.h"

namespace qm {

// The file bytes: "mbdb", the version, then every record. Strings longer than 0xFFFE bytes do
// not fit the format and are cut.
std::string SerializeMbdb(const Mbdb& mbdb);

}  // namespace qm
