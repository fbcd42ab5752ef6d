#include "tests/export_run/export_check.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/utf.h"
#include "results/export/safe_name.h"
#include "tests/engine/cli_runner.h"

namespace qm::test {

namespace fs = std::filesystem;

nlohmann::json GenerateBackup(const TempDir& dir, const std::string& args) {
  const std::string cmd =
      "ASAN_OPTIONS=detect_leaks=0 " + ShellQuote(std::string(QM_RUNTIME_DIR) + "/mkbackup") +
      " --out " + ShellQuote(dir / "backup") + " --answer-key " + ShellQuote(dir / "key.json") +
      " " + args + " >/dev/null 2>" + ShellQuote(dir / "mkbackup.err");
  const int status = std::system(cmd.c_str());
  std::string text;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      ReadWholeFile(dir / "key.json", text) != 0) {
    std::string err;
    ReadWholeFile(dir / "mkbackup.err", err);
    ADD_FAILURE() << "mkbackup failed: " << err;
    return {};
  }
  return nlohmann::json::parse(text);
}

nlohmann::json ReadBack(const std::string& folder) {
  TempDir tmp;
  const std::string cmd =
      "/usr/bin/python3 " +
      ShellQuote(std::string(QM_SOURCE_DIR) + "/tests/export_run/check_export.py") + " " +
      ShellQuote(folder) + " >" + ShellQuote(tmp / "out") + " 2>" + ShellQuote(tmp / "err");
  const int status = std::system(cmd.c_str());
  std::string out, err;
  ReadWholeFile(tmp / "out", out);
  ReadWholeFile(tmp / "err", err);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "an exported file does not read back: " << err;
    return {};
  }
  return nlohmann::json::parse(out);
}

std::string FileHash(const std::string& path) {
  std::string data;
  if (ReadWholeFile(path, data) != 0) return {};
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

std::multiset<std::string> HashesUnder(const std::string& folder) {
  std::multiset<std::string> hashes;
  for (const std::string& rel : FilesUnder(folder))
    hashes.insert(FileHash(JoinPath(folder, rel)));
  return hashes;
}

std::set<std::string> EntriesOf(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

void ExpectContained(const std::string& folder) {
  const fs::path root = fs::canonical(folder);
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    EXPECT_FALSE(it->is_symlink()) << p;
    EXPECT_LE(name.size(), kMaxComponentBytes) << p;
    EXPECT_TRUE(IsValidUtf8(name)) << p;
    EXPECT_FALSE(name.starts_with(".")) << p;
    for (const char c : name)
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << p;
    const fs::path real = fs::canonical(p);
    EXPECT_TRUE(std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first ==
                root.end())
        << real << " lies outside " << root;
  }
}

}  // namespace qm::test
