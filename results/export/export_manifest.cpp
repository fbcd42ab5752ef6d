#include "results/export/export_manifest.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/files.h"
#include "results/export/csv_table.h"

#ifndef QM_VERSION
#define QM_VERSION "unknown"
#endif

namespace qm {
namespace {

constexpr size_t kChunk = 1 << 20;

struct DigestFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

int HashFile(const std::string& path, ExportedFile& out) {
  const std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return ENOMEM;
  uint64_t size = 0;
  const int rc = ReadFileChunks(path, kChunk, [&](std::string_view chunk) {
    size += chunk.size();
    return EVP_DigestUpdate(ctx.get(), chunk.data(), chunk.size()) == 1 ? 0 : EIO;
  });
  if (rc != 0) return rc;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return EIO;
  static constexpr char kHex[] = "0123456789abcdef";
  out.sha256.clear();
  for (unsigned int i = 0; i < length; ++i) {
    out.sha256 += kHex[digest[i] >> 4];
    out.sha256 += kHex[digest[i] & 0x0F];
  }
  out.size = size;
  return 0;
}

std::string ExportManifestCsv(const ExportFacts& facts, const std::vector<ExportedFile>& files) {
  CsvTable table({"Entry", "Value", "Size in bytes", "SHA-256"});
  table.Add({"Backup folder", facts.backupFolder, "", ""});
  table.Add({"Device", facts.device, "", ""});
  table.Add({"Program", facts.program, "", ""});
  table.Add({"Export started", facts.started, "", ""});
  table.Add({"Export finished", facts.finished, "", ""});
  for (const ExportedFile& f : files)
    table.Add({"File", f.path, std::to_string(f.size), f.sha256});
  return table.bytes();
}

std::string Sha256Sums(const std::vector<ExportedFile>& files) {
  std::string out;
  for (const ExportedFile& f : files) {
    const bool escape = f.path.find_first_of("\\\n") != std::string::npos;
    if (escape) out += '\\';
    out += f.sha256;
    out += "  ";
    for (const char c : f.path) {
      if (escape && c == '\\')
        out += "\\\\";
      else if (escape && c == '\n')
        out += "\\n";
      else
        out += c;
    }
    out += '\n';
  }
  return out;
}

std::string ProgramNameAndVersion() {
  return std::string("Quellmira ") + QM_VERSION;
}

}  // namespace qm
