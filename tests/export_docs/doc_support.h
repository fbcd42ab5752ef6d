// Helpers of the export document tests: the Python readers, files, and UTF-16 text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qm::test {

// Runs tests/export_docs/<script> with `args` under the Debian python3. Returns its exit code;
// `out` receives its standard output.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string& out);

// Parses `pages` with html5lib in strict mode (html_check.py); fails the test on a parse error.
// One JSON object per page.
nlohmann::json ParsePages(const std::vector<std::string>& pages);

// Reads a CSV file with Python's csv module (csv_read.py): {"bom": bool, "rows": [[...]]}.
nlohmann::json ReadCsv(const std::string& path);

// A fresh folder for one test under this program's temporary folder.
std::string TestFolder(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// UTF-8 literal as UTF-16.
std::u16string U(const std::string& utf8);

}  // namespace qm::test
