// WalLog: the frames of a database's write-ahead log ("<database>-wal") and which of them make
// up the database as it was last committed (file_format.h draws the format). The log is only
// read: nothing is written beside the database, no index file and no checkpoint.
#pragma once

#include <cstdint>
#include <vector>

#include "sqlite_reader/file_bytes.h"

namespace qm {

// One frame of the log: the zero-based page index it holds and where its page bytes lie.
struct WalFrame {
  uint32_t page = 0;
  uint64_t offset = 0;     // file offset of the page bytes (behind the frame header)
  bool committed = false;  // inside the log up to its last commit frame
};

class WalLog {
 public:
  // Reads the log in `bytes`: the header, then every frame, checking salts and checksums. A log
  // whose header is damaged, or whose page size is not `pageSize` (when that is not 0), holds no
  // committed frame. Returns 0 or the read error that stopped it (the frames before it stay).
  int load(const FileBytes& bytes, uint32_t pageSize);
  void clear();

  // Page size from the header; 0 when the header is not sound.
  uint32_t pageSize() const { return pageSize_; }
  // True when the log holds at least one commit.
  bool hasCommit() const { return committedPages_ != 0; }
  // Size of the database in pages after the last commit, as the commit frame records it.
  uint32_t committedPages() const { return committedPages_; }
  // One more than the highest page index a committed frame holds within that size.
  uint32_t highestPage() const { return static_cast<uint32_t>(latest_.size()); }

  // File offset of the page bytes of the frame that holds zero-based page `index` as last
  // committed; 0 when the page is not in the log.
  uint64_t frameOf(uint32_t index) const { return index < latest_.size() ? latest_[index] : 0; }

  // Every whole frame in log order: those of the log and, behind its end, those a frame with a
  // foreign salt or a bad checksum cut off (older logs' frames, left until overwritten).
  const std::vector<WalFrame>& frames() const { return frames_; }
  // Frames of the log that pass the checks, and those up to the last commit.
  uint32_t validFrames() const { return validFrames_; }
  uint32_t committedFrames() const { return committedFrames_; }

 private:
  uint32_t pageSize_ = 0;
  uint32_t committedPages_ = 0;
  uint32_t validFrames_ = 0;
  uint32_t committedFrames_ = 0;
  std::vector<WalFrame> frames_;
  std::vector<uint64_t> latest_;
};

}  // namespace qm
