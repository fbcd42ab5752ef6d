// Writing a finished document to disk without ever leaving half of it under its own name.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// A document under construction: Open creates a new temporary file beside `path` (so a failure to
// create the document shows before any work is done), Commit writes the bytes and renames the
// temporary file over `path`. A DocumentFile dropped without a successful Commit removes its
// temporary file.
class DocumentFile {
 public:
  DocumentFile() = default;
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;
  ~DocumentFile();

  int Open(const std::string& path);   // 0 or the errno value
  int Commit(std::string_view bytes);  // 0 or the errno value; only after a successful Open

 private:
  void Discard();

  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// Writes `bytes` to `path` (replacing an existing file) through a DocumentFile. Returns 0 or the
// errno value.
int WriteDocument(const std::string& path, std::string_view bytes);

}  // namespace qm
