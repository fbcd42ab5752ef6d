// The folder of the running program, where its runtime files lie.
#pragma once

#include <string>

namespace qm {

// The folder of the running executable as a UTF-8 path ending in '/', computed once from
// /proc/self/exe and kept for the life of the process. Empty when the executable's path cannot
// be read. Long paths are kept whole.
const std::string& ProgramDirectory();

// Cuts `exePath` just after its last '/': the folder of the file, ending in '/'. Empty when the
// path holds no '/'.
std::string FolderOfPath(const std::string& exePath);

}  // namespace qm
