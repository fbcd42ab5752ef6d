// The SQLite 3 file format as the reader relies on it, drawn once with named offsets, and what a
// deleted row leaves behind. All integers are big-endian; varints are SQLite's (varint.h).
//
// File header, the first 100 bytes of page 1:
//
//      0  16  "SQLite format 3\0"
//     16   2  page size in bytes; 1 stands for 65536
//     20   1  bytes reserved at the end of every page (usable size = page size - reserved)
//     32   4  page number of the first free-list trunk page, 0 when the free list is empty
//     36   4  number of free pages
//     56   4  text encoding: 1 UTF-8, 2 UTF-16le, 3 UTF-16be
//
// B-tree page header, at offset 100 on page 1 and at offset 0 on every other page:
//
//      0   1  page type: 2 index interior, 5 table interior, 10 index leaf, 13 table leaf
//      1   2  offset of the first freeblock, 0 when there is none
//      3   2  number of cells
//      5   2  start of the cell content area; 0 stands for 65536
//      7   1  number of fragmented free bytes (runs of 1 to 3 bytes no freeblock can hold)
//      8   4  right-most child page number (interior pages only)
//
// Behind the header (8 bytes on leaves, 12 on interior pages) lies the cell pointer array, two
// bytes per cell, then the unallocated gap, then the cell content area up to the usable end:
//
//     | header | cell pointers -> | unallocated gap | cells and freeblocks, growing down <- |
//
// Table leaf cell:      varint payload length, varint row key, payload (the record); when the
//                       payload does not fit the page, its first part, then the 4-byte number of
//                       the first overflow page.
// Table interior cell:  4-byte left child page number, varint key.
// Record:               varint header size (counting itself), one serial-type varint per column,
//                       then the column values in order (record_values.h, varint.h).
// Freeblock:            2-byte offset of the next freeblock (0 ends the chain, which ascends),
//                       2-byte size of this freeblock counting these 4 bytes, then old bytes.
// Overflow page:        4-byte next overflow page number (0 ends the chain), then payload bytes.
// Free-list trunk page: 4-byte next trunk page number, 4-byte count of leaf page numbers, then
//                       the leaf page numbers, 4 bytes each.
// Free-list leaf page:  nothing is written; it keeps whatever the page last held.
//
// What deleting a row leaves behind (secure_delete off, as on the devices):
// - Its cell becomes a freeblock: only the first four bytes (payload length, row key and the
//   start of the record) are overwritten by the freeblock header; the record behind them stays.
//   Neighbouring freeblocks merge, so a freeblock may hold several old cells, each behind the
//   four bytes that were its own freeblock header before the merge. A freed run of fewer than
//   four bytes becomes fragmented bytes instead and keeps every byte.
// - A cell at the start of the content area is not made a freeblock: the content start moves up
//   past it, and its bytes lie whole in the unallocated gap.
// - The cell count shrinks, and the pointer array's last entry stays behind the new count as a
//   stale pointer to where the cell was.
// - A page whose last row goes is put on the free list whole: as a free-list leaf it keeps its
//   header, pointers and cells; only pages taken as trunk pages are written over.
// - When a page is rebuilt (defragmented), cells move up together and copies of old cells may
//   remain below the new content start.
//
// Write-ahead log ("<database>-wal"), read beside the database file: a 32-byte header, then
// frames of a 24-byte header and one page each. All integers are big-endian.
//
// WAL header:
//      0   4  magic: 0x377f0682 (checksums over little-endian words) or 0x377f0683 (big-endian)
//      4   4  format version, 3007000
//      8   4  page size
//     12   4  checkpoint sequence number
//     16   4  salt 1, changed at every restart of the log
//     20   4  salt 2, a new random number at every restart
//     24   8  checksum of header bytes 0..23 (two 32-bit words)
//
// Frame header, then the page:
//      0   4  page number
//      4   4  for a commit frame the database size in pages after the commit, else 0
//      8   8  salt 1 and salt 2, as in the WAL header
//     16   8  checksum of frame header bytes 0..7 and the page, continued from the previous
//             frame's checksum (the header's for the first frame)
//
// Checksum over words x0, x1, x2, ... taken in pairs: s0 += x0 + s1; s1 += x1 + s0.
// A frame belongs to the log while its salts equal the header's and its checksum holds; the
// first frame that fails ends the log. The database as last committed is the main file with,
// for each page, the last frame of that page up to the last commit frame laid over it; frames
// after the last commit and the frames a later frame replaces hold older versions of pages.
#pragma once

#include <cstdint>

#include "sqlite_reader/varint.h"

namespace qm::sqlite_format {

// File header.
inline constexpr uint32_t kHeaderStringSize = 16;
inline constexpr uint32_t kPageSizeOffset = 16;
inline constexpr uint32_t kReservedBytesOffset = 20;
inline constexpr uint32_t kChangeCounterOffset = 24;
inline constexpr uint32_t kDatabaseSizeOffset = 28;  // pages, valid when the two counters agree
inline constexpr uint32_t kFirstTrunkOffset = 32;
inline constexpr uint32_t kVersionValidForOffset = 92;
inline constexpr uint32_t kFreePageCountOffset = 36;
inline constexpr uint32_t kTextEncodingOffset = 56;
inline constexpr uint32_t kFileHeaderSize = 100;
// The smallest usable page size the format allows.
inline constexpr uint32_t kMinUsableSize = 480;

// B-tree page header.
inline constexpr uint32_t kPageTypeOffset = 0;
inline constexpr uint32_t kFirstFreeblockOffset = 1;
inline constexpr uint32_t kCellCountOffset = 3;
inline constexpr uint32_t kContentStartOffset = 5;
inline constexpr uint32_t kFragmentedBytesOffset = 7;
inline constexpr uint32_t kRightChildOffset = 8;
inline constexpr uint32_t kLeafHeaderSize = 8;
inline constexpr uint32_t kInteriorHeaderSize = 12;
inline constexpr uint32_t kCellPointerSize = 2;

inline constexpr uint8_t kIndexInteriorPage = 2;
inline constexpr uint8_t kTableInteriorPage = 5;
inline constexpr uint8_t kIndexLeafPage = 10;
inline constexpr uint8_t kTableLeafPage = 13;

// Cells.
inline constexpr uint32_t kChildPointerSize = 4;     // table interior cell: left child first
inline constexpr uint32_t kOverflowPointerSize = 4;  // behind the local part of a payload
inline constexpr uint32_t kMaxVarintSize = 9;

// Freeblocks. No cell is smaller than a freeblock header, so every freed cell can become one.
inline constexpr uint32_t kFreeblockNextOffset = 0;
inline constexpr uint32_t kFreeblockSizeOffset = 2;
inline constexpr uint32_t kFreeblockHeaderSize = 4;
inline constexpr uint32_t kMinCellSize = 4;

inline uint32_t FreeblockNext(const uint8_t* page, uint32_t at) {
  return Read16(page + at + kFreeblockNextOffset);
}
inline uint32_t FreeblockSize(const uint8_t* page, uint32_t at) {
  return Read16(page + at + kFreeblockSizeOffset);
}

// Overflow pages.
inline constexpr uint32_t kOverflowNextOffset = 0;
inline constexpr uint32_t kOverflowDataOffset = 4;

// Free-list trunk pages.
inline constexpr uint32_t kTrunkNextOffset = 0;
inline constexpr uint32_t kTrunkLeafCountOffset = 4;
inline constexpr uint32_t kTrunkLeavesOffset = 8;
inline constexpr uint32_t kTrunkEntrySize = 4;

// Payload kept on a table leaf page: at most usable - 35 bytes; a larger payload keeps at least
// (usable - 12) * 32 / 255 - 23 bytes and spills the rest onto overflow pages.
inline constexpr uint32_t kMaxLocalReserve = 35;

// Write-ahead log.
inline constexpr uint32_t kWalMagic = 0x377f0682;  // the low bit set: big-endian checksums
inline constexpr uint32_t kWalVersion = 3007000;
inline constexpr uint32_t kWalMagicOffset = 0;
inline constexpr uint32_t kWalVersionOffset = 4;
inline constexpr uint32_t kWalPageSizeOffset = 8;
inline constexpr uint32_t kWalSaltOffset = 16;
inline constexpr uint32_t kWalChecksumOffset = 24;
inline constexpr uint32_t kWalHeaderSize = 32;
inline constexpr uint32_t kFramePageOffset = 0;
inline constexpr uint32_t kFrameCommitSizeOffset = 4;
inline constexpr uint32_t kFrameSaltOffset = 8;
inline constexpr uint32_t kFrameChecksumOffset = 16;
inline constexpr uint32_t kFrameHeaderSize = 24;

}  // namespace qm::sqlite_format
