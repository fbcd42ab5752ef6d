// A set of visited pages for one walk, cleared in constant time between walks.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

class PageMarks {
 public:
  // Starts a new walk over pages 0 .. pageCount-1 with no page marked.
  void begin(uint32_t pageCount) {
    if (stamps_.size() != pageCount) stamps_.assign(pageCount, 0), epoch_ = 0;
    if (++epoch_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      epoch_ = 1;
    }
  }
  // Marks `index`; false when it is out of range or was already marked in this walk.
  bool mark(uint32_t index) {
    if (index >= stamps_.size() || stamps_[index] == epoch_) return false;
    stamps_[index] = epoch_;
    return true;
  }
  bool marked(uint32_t index) const { return index < stamps_.size() && stamps_[index] == epoch_; }

 private:
  std::vector<uint32_t> stamps_;
  uint32_t epoch_ = 0;
};

}  // namespace qm
