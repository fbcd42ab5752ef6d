// Hints to the operating system about how the program uses large blocks of memory.
#pragma once

#include <cstddef>

namespace qm {

// Asks for the whole aligned part of [p, p + bytes) to be backed by large pages where the
// system offers them on request: a big array of records filled front to back then takes a page
// fault per 2 MiB instead of per 4 KiB. Small blocks and other systems are left alone.
void PreferLargePages(void* p, size_t bytes);

}  // namespace qm
