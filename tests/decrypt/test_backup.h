// Plain test backups built on the spot, and a runner for the `tool` program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm::test {

// A fresh empty folder under the system temp folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string Sub(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct PlainFile {
  std::string domain;
  std::string relativePath;
  std::string content;
};

// Pseudo-random bytes, the same for the same seed.
std::string PatternBytes(size_t n, uint32_t seed);

// Writes a plain backup into `folder`: Info.plist, Manifest.plist (IsEncrypted false), and
// Manifest.db with two-level files (records: MBFile, mode 0100600, modified 1600000000), or
// Manifest.mbdb with flat files. Returns file ID -> content.
// `twoLevel` puts each file in the sub-folder of its first two hex digits, else flat.
std::map<std::string, std::string> WritePlainDbBackup(const std::string& folder,
                                                      const std::vector<PlainFile>& files,
                                                      bool twoLevel = true);
std::map<std::string, std::string> WritePlainMbdbBackup(const std::string& folder,
                                                        const std::vector<PlainFile>& files,
                                                        bool twoLevel = false);

std::string ReadFileOrEmpty(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& data);

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error
  std::vector<std::string> lines;
};

// Runs build/bin/tool with `args`, `stdinText` on its standard input.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdinText);

}  // namespace qm::test
