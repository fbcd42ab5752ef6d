// Hints to the operating system about how the program uses large blocks of memory.
#pragma once

#include <cstddef>

namespace qm {

// Asks for the whole aligned part of [p, p + bytes) to be backed by large pages where the
// system offers them on request: a big array of records filled front to back then takes a page
// fault per 2 MiB instead of per 4 KiB. Small blocks and other systems are left alone.
void PreferLargePages(void* p, size_t bytes);

// Gives the memory the allocator holds free back to the system, so that what one step of long
// work freed is not counted against the next (the C library keeps freed blocks for reuse).
// Does nothing where the allocator offers no such call.
void ReturnFreeMemory();

}  // namespace qm
