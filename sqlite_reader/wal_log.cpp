/*
 * Parses a write-ahead log held in a FileBytes. load first tests the header's magic, version, page
 * size and checksum, then walks whole frames, carrying a running checksum from the header through
 * each frame that passes. The log ends at the first frame with page number 0, a salt unlike the
 * header's, or a checksum that does not match. Frames after that point are still listed, except
 * page number 0, but are never committed. A commit frame marks every earlier listed frame
 * committed, and latest_ finally maps each page index to the offset of its last committed frame;
 * clear resets all of this and load calls it first.
 */
#include "sqlite_reader/wal_log.h"

#include <algorithm>
#include <cstring>

#include "platform/status.h"
#include "sqlite_reader/file_format.h"
#include "sqlite_reader/varint.h"

namespace qm {

using namespace sqlite_format;

namespace {

// The log's running checksum; words are read in the byte order the header's magic names.
struct Checksum {
  bool bigEndian = true;
  uint32_t s0 = 0;
  uint32_t s1 = 0;

  uint32_t word(const uint8_t* p) const {
    if (bigEndian) return Read32(p);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  // `size` is a multiple of 8.
  void add(const uint8_t* p, uint32_t size) {
    for (uint32_t i = 0; i + 8 <= size; i += 8) {
      s0 += word(p + i) + s1;
      s1 += word(p + i + 4) + s0;
    }
  }
  bool matches(const uint8_t* stored) const {
    return Read32(stored) == s0 && Read32(stored + 4) == s1;
  }
};

bool SoundPageSize(uint32_t size) {
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

}  // namespace

void WalLog::clear() {
  pageSize_ = 0;
  committedPages_ = 0;
  validFrames_ = 0;
  committedFrames_ = 0;
  frames_.clear();
  latest_.clear();
}

int WalLog::load(const FileBytes& bytes, uint32_t pageSize) {
  clear();
  uint8_t header[kWalHeaderSize];
  if (bytes.size() < kWalHeaderSize) return kOk;
  if (const int rc = bytes.readAt(0, header, kWalHeaderSize); rc != kOk) return rc;
  const uint32_t magic = Read32(header + kWalMagicOffset);
  const uint32_t size = Read32(header + kWalPageSizeOffset);
  // Clearing the low bit lets both magic values pass; that bit then picks the byte order of
  // checksum words. A header failing any test returns kOk with an empty log, not an error.
  if ((magic & ~1u) != kWalMagic || Read32(header + kWalVersionOffset) != kWalVersion ||
      !SoundPageSize(size) || (pageSize != 0 && size != pageSize))
    return kOk;
  Checksum sum;
  sum.bigEndian = (magic & 1) != 0;
  // The header checksum covers every header byte before the stored checksum.
  sum.add(header, kWalChecksumOffset);
  if (!sum.matches(header + kWalChecksumOffset)) return kOk;
  pageSize_ = size;

  const uint64_t frameSize = uint64_t{kFrameHeaderSize} + size;
  std::vector<uint8_t> frame(frameSize);
  bool inLog = true;
  size_t marked = 0;  // frames_ before this index are marked committed
  int rc = kOk;
  for (uint64_t at = kWalHeaderSize; at + frameSize <= bytes.size(); at += frameSize) {
    rc = bytes.readAt(at, frame.data(), static_cast<uint32_t>(frameSize));
    if (rc != kOk) break;
    const uint32_t number = Read32(frame.data() + kFramePageOffset);
    // Page numbers are one-based on disk: stored page 5 becomes index 4, and 0 becomes UINT32_MAX
    // so the frame is left out of frames_ below. The offset skips the frame header and points at
    // the page bytes.
    WalFrame f{number == 0 ? UINT32_MAX : number - 1, at + kFrameHeaderSize, false};
    if (inLog) {
      // The checks run on a copy, so a frame that fails leaves sum as it was. The copy covers the
      // first kFrameChecksumOffset - kFrameSaltOffset bytes of the frame header, then the page
      // bytes.
      Checksum next = sum;
      next.add(frame.data(), kFrameChecksumOffset - kFrameSaltOffset);
      next.add(frame.data() + kFrameHeaderSize, size);
      inLog = number != 0 &&
              std::memcmp(frame.data() + kFrameSaltOffset, header + kWalSaltOffset, 8) == 0 &&
              next.matches(frame.data() + kFrameChecksumOffset);
      if (inLog) {
        sum = next;
        ++validFrames_;
        const uint32_t commitSize = Read32(frame.data() + kFrameCommitSizeOffset);
        if (commitSize != 0) {
          // Each commit frame overwrites these, so the last commit in the log wins.
          // committedFrames_ counts the valid frames up to and including that commit.
          committedPages_ = commitSize;
          committedFrames_ = validFrames_;
          for (; marked < frames_.size(); ++marked)
            frames_[marked].committed = true;
          f.committed = true;
        }
      }
    }
    if (f.page != UINT32_MAX) frames_.push_back(f);
    // After a committed frame is pushed, marked moves past it, so the next commit marks only the
    // frames that follow.
    if (f.committed) marked = frames_.size();
  }
  // The last committed frame of each page within the committed size. The table ends at the
  // highest page a frame holds: a damaged size must not make it huge.
  uint32_t highest = 0;
  // Example: with committedPages_ 10 and committed frames for pages 2 and 4, highest is 5 and
  // latest_ gets 5 entries. A committed frame for page 12 is ignored.
  for (const WalFrame& f : frames_)
    if (f.committed && f.page < committedPages_) highest = std::max(highest, f.page + 1);
  latest_.assign(highest, 0);
  // Frames are in log order, so a later committed frame of the same page overwrites the offset of
  // an earlier one.
  for (const WalFrame& f : frames_)
    if (f.committed && f.page < committedPages_) latest_[f.page] = f.offset;
  return rc;
}

}  // namespace qm
