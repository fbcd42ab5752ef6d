#include "tests/export_docs/doc_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/utf.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

std::string Quoted(const std::string& arg) {
  std::string out = "'";
  for (const char c : arg)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int RunPython(const std::string& script, const std::vector<std::string>& args, std::string& out) {
  std::string command =
      Quoted(QM_DOC_PYTHON3) + " " + Quoted(std::string(QM_DOC_SCRIPTS) + "/" + script);
  for (const std::string& a : args)
    command += " " + Quoted(a);
  out.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
    out.append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json ParsePages(const std::vector<std::string>& pages) {
  std::string out;
  const int rc = RunPython("html_check.py", pages, out);
  EXPECT_EQ(rc, 0) << "html5lib (strict) rejects a page; see the output above";
  if (rc != 0) return nlohmann::json::array();
  return nlohmann::json::parse(out);
}

nlohmann::json ReadCsv(const std::string& path) {
  std::string out;
  const int rc = RunPython("csv_read.py", {path}, out);
  EXPECT_EQ(rc, 0) << "the csv module rejects " << path;
  if (rc != 0) return nlohmann::json::object();
  return nlohmann::json::parse(out)[0];
}

std::string TestFolder(const std::string& name) {
  const std::string dir = TempDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::u16string U(const std::string& utf8) {
  return Utf8ToUtf16(utf8);
}

}  // namespace qm::test
