// The result list over a category of 200,000 records (calls), in the desktop program's own scan
// page on Qt's offscreen platform: the time from selecting the category's tree node to the list
// being painted, and the memory the result views add over the scan's containers (the ticks, the
// model, the view's row bookkeeping), per row. Targets: under 100 ms, under 50 bytes a row.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QTableView>
#include <memory>

#include "shell/language_store.h"
#include "shell/main_wnd.h"

namespace {

constexpr size_t kRows = 200000;

size_t HeapInUse() {
  return mallinfo2().uordblks + mallinfo2().hblkhd;
}

qm::CallEntry MakeCall(size_t i) {
  qm::CallEntry c;
  c.deleted = i % 17 == 0 ? 1 : 0;
  c.isIncoming = i % 3 == 0 ? 1 : 0;
  c.duration = static_cast<uint32_t>(i % 4000);
  char16_t date[] = u"2016-05-04 09:12:33";
  date[14] = static_cast<char16_t>(u'0' + i % 6);
  date[15] = static_cast<char16_t>(u'0' + i % 10);
  date[17] = static_cast<char16_t>(u'0' + i / 10 % 6);
  c.date = date;
  c.address = u"+49 30 " + std::u16string(1, static_cast<char16_t>(u'1' + i % 9)) + u"234567";
  c.contactName = i % 2 ? u"Alexandra Example" : u"";
  return c;
}

// The program's window, on its scan page, with 200,000 calls and one note published.
struct Window {
  std::unique_ptr<QApplication> app;
  std::unique_ptr<qm::CMainWnd> window;
  size_t containersBytes = 0;  // the containers alone
  size_t viewsBytes = 0;       // what publishing, filling and painting the list added

  Window() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program's work folder and backup discovery stay in a folder of their own.
    static char dataHome[] = "/tmp/qm_bench_result_list_XXXXXX";
    if (::mkdtemp(dataHome) != nullptr) ::setenv("XDG_DATA_HOME", dataHome, 1);
    static int argc = 1;
    static char name[] = "bench_result_list";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    qm::LanguageStore::ResetInstance(QStringLiteral(QM_RUNTIME_DIR "/"));
    window = std::make_unique<qm::CMainWnd>();
    window->Create();
    window->resize(1000, 665);
    window->show();
    window->Frame().MainTabPage->setCurrentIndex(1);
    QApplication::processEvents();

    qm::CScanVrtWnd& scan = window->ScanPage();
    qm::ScanResults& containers = scan.Results().containers();
    const size_t before = HeapInUse();
    containers.callHistory.reserve(kRows);
    for (size_t i = 0; i < kRows; ++i)
      containers.callHistory.push_back(MakeCall(i));
    containers.notes.resize(1);
    containersBytes = HeapInUse() - before;

    const size_t filled = HeapInUse();
    qm::ScanOptions chosen;
    chosen.Set(qm::ScanCategory::kCallHistory);
    chosen.Set(qm::ScanCategory::kNotes);
    scan.Tree().Build(chosen);
    scan.Results().Publish(qm::ScanCategory::kCallHistory);
    scan.Results().Publish(qm::ScanCategory::kNotes);
    scan.RefreshTree();
    Select(qm::ScanCategory::kCallHistory);
    Select(qm::ScanCategory::kNotes);
    viewsBytes = HeapInUse() - filled;  // the note's row is noise
  }

  // Selects the category's node and paints the window at once.
  void Select(qm::ScanCategory category) {
    window->ScanPage().ui().NodeTree->setCurrentItem(window->ScanPage().Tree().Node(category));
    window->repaint();
  }
};

Window& TheWindow() {
  static Window w;
  return w;
}

void BM_SelectNodeUntilPainted(benchmark::State& state) {
  Window& w = TheWindow();
  for (auto _ : state) {
    state.PauseTiming();
    w.Select(qm::ScanCategory::kNotes);
    state.ResumeTiming();
    w.Select(qm::ScanCategory::kCallHistory);
  }
  const auto& model = w.window->ScanPage().List().model();
  if (model.rowCount() != static_cast<int>(kRows)) state.SkipWithError("the list is not full");
  state.counters["rows"] = static_cast<double>(model.rowCount());
}
BENCHMARK(BM_SelectNodeUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// Selecting the deleted-only view of the same category (the model keeps the deleted rows'
// indices).
void BM_SelectDeletedViewUntilPainted(benchmark::State& state) {
  Window& w = TheWindow();
  qm::CScanVrtWnd& scan = w.window->ScanPage();
  for (auto _ : state) {
    state.PauseTiming();
    w.Select(qm::ScanCategory::kNotes);
    state.ResumeTiming();
    scan.ui().NodeTree->setCurrentItem(scan.Tree().DeletedNode(qm::ScanCategory::kCallHistory));
    w.window->repaint();
  }
}
BENCHMARK(BM_SelectDeletedViewUntilPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ticking or unticking the whole category from its tree node, list and statistics included.
void BM_TickTheWholeCategory(benchmark::State& state) {
  Window& w = TheWindow();
  qm::CScanVrtWnd& scan = w.window->ScanPage();
  w.Select(qm::ScanCategory::kCallHistory);
  bool on = false;
  for (auto _ : state) {
    scan.ui().NodeTree->SetNodeChecked(scan.Tree().Node(qm::ScanCategory::kCallHistory), on);
    w.window->repaint();
    on = !on;
  }
}
BENCHMARK(BM_TickTheWholeCategory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory the views add, per row, over the containers (reported, not timed).
void BM_MemoryPerRow(benchmark::State& state) {
  Window& w = TheWindow();
  for (auto _ : state)
    benchmark::DoNotOptimize(w.viewsBytes);
  state.counters["containers_bytes_per_row"] =
      static_cast<double>(w.containersBytes) / static_cast<double>(kRows);
  state.counters["views_bytes_per_row"] =
      static_cast<double>(w.viewsBytes) / static_cast<double>(kRows);
}
BENCHMARK(BM_MemoryPerRow)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
