/*
 * Test fixtures that generate synthetic backups under one process-wide temporary directory, plus
 * small byte helpers for tests. Generated points the output paths into that root, runs Generate,
 * then parses the answer-key JSON it wrote. The classic, modern and per-era backups are each built
 * on first use and cached in function statics, so tests share them. The root directory and
 * everything in it is deleted when the static TempRoot is destroyed at program exit.
 */
#include "tests/mkbackup/generated_backup.h"

#include <openssl/evp.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace qm::mkbackup::testing {

namespace fs = std::filesystem;

namespace {

struct TempRoot {
  fs::path path;
  TempRoot() {
    std::string tmpl = (fs::temp_directory_path() / "qm-mkbackup-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX suffix in place, so after success tmpl's buffer holds the name
    // of the directory it created.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~TempRoot() {
    std::error_code ec;
    // The error_code overload keeps cleanup from throwing during static destruction.
    fs::remove_all(path, ec);
  }
};

TempRoot& Root() {
  static TempRoot root;
  return root;
}

}  // namespace

// The caller's out and answerKey are overwritten, so the stored options record the real paths;
// label must differ between calls or the backups share a folder.
GeneratedBackup Generated(Options options, const std::string& label) {
  GeneratedBackup b;
  b.folder = Root().path / label;
  b.keyPath = Root().path / (label + "-answer-key.json");
  options.out = b.folder;
  options.answerKey = b.keyPath;
  Generate(options);
  std::ifstream in(b.keyPath);
  b.key = nlohmann::json::parse(in);
  b.options = options;
  return b;
}

const GeneratedBackup& ClassicBackup() {
  static const GeneratedBackup b = [] {
    Options o;
    o.profile = "tiny";
    o.seed = 1;
    return Generated(o, "classic");
  }();
  return b;
}

const GeneratedBackup& ModernBackup() {
  static const GeneratedBackup b = [] {
    Options o;
    o.profile = "tiny";
    o.seed = 7;
    o.manifest = ManifestKind::kDb;
    o.layout = Layout::kTwoLevel;
    o.messageColumns = 38;
    o.calls = CallStore::kCall;
    o.binaryPlist = true;
    return Generated(o, "modern");
  }();
  return b;
}

const std::vector<const GeneratedBackup*>& BothBackups() {
  static const std::vector<const GeneratedBackup*> both = {&ClassicBackup(), &ModernBackup()};
  return both;
}

const GeneratedBackup& EraBackup(const std::string& era) {
  static std::map<std::string, GeneratedBackup> made;
  auto it = made.find(era);
  if (it == made.end()) {
    Options o = ForEra(era);
    o.profile = "tiny";
    o.seed = 5;
    // Each era is generated once; the returned reference stays valid because std::map does not
    // move existing nodes on insert.
    it = made.emplace(era, Generated(o, "era-" + era)).first;
  }
  return it->second;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Hex is read two characters at a time, so a trailing odd character is dropped: "abc" yields
  // {0xab}.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string OpenSslSha1Hex(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha1(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    // The high nibble is written first, so byte 0x3f becomes "3f".
    out.push_back(kDigits[md[i] >> 4]);
    out.push_back(kDigits[md[i] & 15]);
  }
  return out;
}

}  // namespace qm::mkbackup::testing
