#include "sqlite_reader/recovery.h"

#include "platform/status.h"
#include "sqlite_reader/table_read.h"

namespace qm {

int collectCandidates(PageReader&, uint32_t, CandidateSet&) {
  return kOk;
}
void scanLeafPage(PageReader&, const uint8_t*, uint32_t, uint32_t, std::vector<Candidate>&) {}
void deliverCandidates(PageReader&, const CandidateSet&, RowVisitor&) {}
int scanFreePages(PageReader&, RowVisitor&) {
  return kOk;
}

}  // namespace qm
