// The results of one scan as the result views show them: the engine's containers (filled by the
// scan worker), the rows built from them once a category's step has ended, and which records are
// ticked for recovery.
//
// A category is published when its step has ended with records: from then on the worker never
// touches its container again, so the views may read it. Publishing orders the records (deleted
// first, calls newest first), builds the one-row-per-conversation lists of Messages and WhatsApp,
// and ticks every record. Ticks are one byte per record, kept here and not in any widget; the
// views only read and flip them.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scan_category.h"
#include "engine/scan_results.h"
#include "results/export/selection_state.h"

namespace qm {

// One application folder of App Photos or App Videos.
struct AppGroup {
  const std::u16string* app = nullptr;
  const AppMediaList* files = nullptr;
  size_t first = 0;   // index of its first file among the category's records
  size_t ticked = 0;  // how many of its files are ticked
};

// How much of a set of records is ticked.
enum class TickState { kNone, kSome, kAll };

class ResultSet {
 public:
  ResultSet() = default;
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  // The containers the scan worker fills.
  ScanResults& containers() { return results_; }
  const ScanResults& containers() const { return results_; }

  // Empties the containers, the rows and the ticks (before a scan, and on the way home).
  void Clear();

  // `category`'s step has ended with records: orders them, builds its rows, ticks them all.
  void Publish(ScanCategory category);
  bool Published(ScanCategory category) const;
  bool AnyPublished() const { return published_.any(); }

  // Records a category shows: conversations for Messages, chats for WhatsApp, files for App
  // Photos and App Videos. Zero until it is published.
  size_t Count(ScanCategory category) const;
  size_t DeletedCount(ScanCategory category) const;
  bool IsDeleted(ScanCategory category, size_t index) const;
  // The size a record counts with in the statistics: its file's, at least 1 KB.
  uint64_t ItemBytes(ScanCategory category, size_t index) const;

  const std::vector<SmsMessage>& conversations() const { return conversations_; }
  const std::vector<WaMessage>& chats() const { return chats_; }
  // The application folders of App Photos or App Videos, in key order.
  const std::vector<AppGroup>& Groups(ScanCategory category) const;
  // The file at `index` of App Photos or App Videos, and the folder it belongs to.
  const AppMediaFile& AppFile(ScanCategory category, size_t index) const;
  size_t GroupOf(ScanCategory category, size_t index) const;

  // Ticks.
  bool Ticked(ScanCategory category, size_t index) const;
  void SetTicked(ScanCategory category, size_t index, bool on);
  void SetRangeTicked(ScanCategory category, size_t first, size_t count, bool on);
  void SetAllTicked(ScanCategory category, bool on);
  size_t TickedCount(ScanCategory category) const;
  TickState StateOf(ScanCategory category) const;
  TickState GroupState(ScanCategory category, size_t group) const;
  // Over every published category.
  size_t TickedTotal() const;
  uint64_t TickedBytesTotal() const;

  // Adds an entry for every ticked record to `selection`, for a recover run. The entries point
  // into this set, which must outlive the run.
  void FillSelection(SelectionState& selection) const;

 private:
  struct Ticks {
    std::vector<uint8_t> on;  // one per record
    size_t ticked = 0;
    uint64_t tickedBytes = 0;
    size_t deleted = 0;
  };
  static size_t Slot(ScanCategory category) { return static_cast<size_t>(category); }
  void BuildGroups(ScanCategory category, const AppMediaGroups& groups);
  void Flip(ScanCategory category, size_t index, bool on);

  ScanResults results_;
  std::vector<SmsMessage> conversations_;
  std::vector<WaMessage> chats_;
  std::vector<AppGroup> appPhotoGroups_;
  std::vector<AppGroup> appVideoGroups_;
  Ticks ticks_[kScanCategoryCount];
  std::bitset<kScanCategoryCount> published_;
};

}  // namespace qm
