#ifndef QM_TOOLS_MKBACKUP_SHA1_H_
#define QM_TOOLS_MKBACKUP_SHA1_H_

#include <string>
#include <string_view>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

// SHA-1 through OpenSSL: the raw 20 bytes, and the 40 lower-case hex digits.
Blob Sha1(std::string_view bytes);
std::string Sha1Hex(std::string_view bytes);
// The name of a device file in the backup: SHA-1 of domain "-" relative path.
std::string FileIdOf(const std::string& domain, const std::string& relativePath);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_SHA1_H_
