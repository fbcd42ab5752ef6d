// Opening the files of a two-level backup folder: checked (OpenInsideFolder, every part opened
// without following links, the file looked at before it is opened) against a plain open and
// fstat of the same paths, as the media walks did before. 20,000 files in 256 sub-folders.
// Run: build-bench/bench-bin/bench_inside_file
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/inside_file.h"

namespace {

constexpr int kFiles = 20000;

struct Folder {
  std::string root;
  std::vector<std::string> relative;
  Folder() {
    root = (std::filesystem::temp_directory_path() / "qm-bench-inside").string();
    std::filesystem::remove_all(root);
    for (int i = 0; i < kFiles; ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "%02x/%02x%038d", i % 256, i % 256, i);
      relative.emplace_back(name);
      std::filesystem::create_directories(root + "/" + relative.back().substr(0, 2));
      qm::WriteWholeFile(root + "/" + relative.back(), "\xFF\xD8\xFF\xE1 bench");
    }
  }
  ~Folder() { std::filesystem::remove_all(root); }
};

const Folder& TheFolder() {
  static const Folder folder;
  return folder;
}

void BM_OpenInsideFolder(benchmark::State& state) {
  const Folder& f = TheFolder();
  for (auto _ : state) {
    uint64_t bytes = 0;
    for (const std::string& rel : f.relative) {
      const qm::InsideFile file = qm::OpenInsideFolder(f.root, rel);
      bytes += file.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_OpenInsideFolder)->Unit(benchmark::kMillisecond);

void BM_PlainOpen(benchmark::State& state) {
  const Folder& f = TheFolder();
  for (auto _ : state) {
    uint64_t bytes = 0;
    for (const std::string& rel : f.relative) {
      const std::string path = f.root + "/" + rel;
      struct stat st;
      if (::stat(path.c_str(), &st) != 0) continue;
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd >= 0) {
        bytes += static_cast<uint64_t>(st.st_size);
        ::close(fd);
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PlainOpen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
