// The b-tree header of one page and the cell layout facts the readers need.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sqlite_reader/file_format.h"

namespace qm {

using sqlite_format::kTableInteriorPage;
using sqlite_format::kTableLeafPage;

// The header fields of a b-tree page. Page 1 carries its header at offset 100, behind the file
// header; every other page at offset 0.
struct BtreeHeader {
  uint32_t offset = 0;  // where the header starts within the page
  uint8_t type = 0;
  uint32_t firstFreeblock = 0;
  uint32_t cellCount = 0;
  uint32_t contentStart = 0;  // 0 in the file stands for 65536
  uint32_t rightChild = 0;    // one-based page number; interior pages only
  uint32_t pointerArray = 0;  // page offset of the cell pointer array
};

// Reads the header of the page at zero-based `index` (page 1 is index 0). `usable` is the page
// size minus the reserved bytes at its end. The cell count is limited to the pointers that fit.
BtreeHeader ReadBtreeHeader(const uint8_t* page, uint32_t index, uint32_t usable);

// Cell offsets in cell-pointer order. A page with exactly one cell gives the start of the
// content area instead of its pointer. Offsets that lie outside the usable page are left out.
void cellOffsets(const uint8_t* page, const BtreeHeader& header, uint32_t usable,
                 std::vector<uint32_t>& offsets);

// For each offset, the page offset where its extent ends: the smallest other offset above it, or
// `usable` when there is none.
void cellExtentEnds(const std::vector<uint32_t>& offsets, uint32_t usable,
                    std::vector<uint32_t>& ends);

// The largest part of a payload kept on a table leaf page before the rest goes to overflow pages,
// and the local part of a payload of `payload` bytes.
uint32_t MaxLocalPayload(uint32_t usable);
uint32_t LocalPayload(uint64_t payload, uint32_t usable);

// Bytes a table leaf cell at `offset` takes on its page (length varint, key varint, local payload
// and the overflow page number); 0 when it does not fit within `usable`.
uint32_t LeafCellSize(const uint8_t* page, uint32_t offset, uint32_t usable);

}  // namespace qm
