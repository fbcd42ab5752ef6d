// Archived attributed strings in the typedstream format of NSArchiver, as the messages app
// keeps a message's body in message.attributedBody: the "streamtyped" header, then the object
// graph of an NSMutableAttributedString (its string, one attribute run over the whole text and
// the run's attribute dictionary).
#ifndef QM_TOOLS_MKBACKUP_TYPEDSTREAM_H_
#define QM_TOOLS_MKBACKUP_TYPEDSTREAM_H_

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

// One attribute of the run: an NSNumber (integer) or an NSString value.
struct ArchivedAttribute {
  std::string name;
  std::variant<int64_t, std::string> value;
};

// Phones write the mutable classes (NSMutableAttributedString holding an NSMutableString);
// archives made on a Mac often hold the immutable ones.
enum class ArchiveClasses { kMutable, kImmutable };

// The archive of `text` (UTF-8) with one run carrying `attributes`.
Blob ArchivedAttributedString(const std::string& text,
                              const std::vector<ArchivedAttribute>& attributes,
                              ArchiveClasses classes = ArchiveClasses::kMutable);

// The number of UTF-16 code units of UTF-8 `text`: the length an NSString gives it.
size_t Utf16Length(const std::string& text);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_TYPEDSTREAM_H_
