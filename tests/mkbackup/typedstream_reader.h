// A reader of archived attributed strings (NSArchiver's typedstream format) for the generator's
// tests, written apart from the generator's writer: it walks the whole stream by the format's
// rules (shared-string and object tables, class chains, typed fields) and gives the text, its
// attribute run and the run's attributes.
#ifndef QM_TESTS_MKBACKUP_TYPEDSTREAM_READER_H_
#define QM_TESTS_MKBACKUP_TYPEDSTREAM_READER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm::mkbackup::testing {

struct ArchivedText {
  bool ok = false;
  std::string error;
  std::string rootClass;
  std::string text;
  uint64_t runLength = 0;
  std::map<std::string, std::string> attributes;  // numbers as decimal text
};

// Reads a whole archive; ok only when every byte belongs to the one root object.
ArchivedText ReadArchivedText(const std::vector<uint8_t>& bytes);

}  // namespace qm::mkbackup::testing

#endif  // QM_TESTS_MKBACKUP_TYPEDSTREAM_READER_H_
