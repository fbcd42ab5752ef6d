#include "sqlite_reader/page_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/companion_files.h"
#include "platform/status.h"
#include "sqlite_reader/file_format.h"
#include "sqlite_reader/record_values.h"
#include "sqlite_reader/varint.h"

namespace qm {

using namespace sqlite_format;

namespace {

// No valid b-tree is deeper than this; a deeper walk is a loop through damaged pages.
constexpr uint32_t kMaxTreeDepth = 40;

bool HeaderStringMatches(const uint8_t* p) {
  static constexpr char kMagic[kHeaderStringSize] = "SQLite format 3";
  for (uint32_t i = 0; i < kHeaderStringSize; ++i) {
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(p[i]) != lower(static_cast<unsigned char>(kMagic[i]))) return false;
  }
  return true;
}

bool IsText(const RawValue& v) {
  return v.serialType >= 13 && (v.serialType & 1) == 1;
}

bool TextEquals(const RawValue& v, std::string_view name) {
  return IsText(v) && v.size == name.size() && std::memcmp(v.data, name.data(), v.size) == 0;
}

}  // namespace

PageReader::PageReader() = default;

PageReader::~PageReader() {
  close();
}

void PageReader::close() {
  main_.close();
  walBytes_.close();
  wal_.clear();
  oldPages_.clear();
  isOpen_ = false;
  pageCount_ = 0;
  freePages.clear();
  freeTrunks.clear();
  damage = ReadDamage();
  schema_.clear();
  schemaRead_ = false;
  schemaDamage_ = ReadDamage();
  declared_.clear();
  declaredRead_ = false;
}

int PageReader::open(const std::string& path) {
  std::string wal = CompanionPath(path, kWalSuffix);
  if (wal.empty() && !path.empty()) {
    // Beside a plain file: only a regular file is taken (a missing log is the common case).
    struct stat st;
    const std::string beside = path + std::string(kWalSuffix);
    if (::lstat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) wal = beside;
  }
  return open(path, wal);
}

int PageReader::open(const std::string& path, const std::string& walPath) {
  close();
  int rc = main_.open(path);
  // A log that cannot be read leaves the main file as it is.
  if (rc == kOk && !walPath.empty() && walBytes_.open(walPath, true) != kOk) walBytes_.close();
  if (rc == kOk) rc = finishOpen();
  if (rc != kOk) close();
  return rc;
}

int PageReader::openImage(std::string image, std::string wal) {
  close();
  main_.openImage(std::move(image));
  if (!wal.empty()) walBytes_.openImage(std::move(wal));
  const int rc = finishOpen();
  if (rc != kOk) close();
  return rc;
}

// The file header: the main file's first 512 bytes, or page 1 of the log when it holds one (a
// database whose every page is still in its log may have an empty main file).
int PageReader::readHeader(uint8_t* header) {
  uint32_t mainPageSize = 0;  // the page size the log must have; 0: any
  if (main_.size() >= 512) {
    if (const int rc = main_.readAt(0, header, 512); rc != kOk) return rc;
    mainPageSize = Read16(header + kPageSizeOffset);
    if (mainPageSize == 1) mainPageSize = 65536;
  }
  // A log that cannot be read to its end keeps the commits read before the failure.
  if (walBytes_.isOpen()) wal_.load(walBytes_, mainPageSize);
  if (!wal_.hasCommit()) wal_.clear();
  if (wal_.frameOf(0) != 0) return walBytes_.readAt(wal_.frameOf(0), header, 512);
  return main_.size() >= 512 ? kOk : kShortRead;
}

int PageReader::finishOpen() {
  uint8_t h[512];
  if (const int rc = readHeader(h); rc != kOk) return rc;
  if (!HeaderStringMatches(h)) return kInvalidInput;
  uint32_t size = Read16(h + kPageSizeOffset);
  if (size == 1) size = 65536;
  if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return kInvalidInput;
  // A log of another page size was dropped when it was read; one read without the main file's
  // header must agree with the page 1 it holds.
  if (wal_.hasCommit() && wal_.pageSize() != size) wal_.clear();
  const uint32_t reserved = h[kReservedBytesOffset];
  if (size - reserved < kMinUsableSize) return kInvalidInput;
  pageSize = size;
  usableSize_ = size - reserved;
  const uint32_t encoding = Read32(h + kTextEncodingOffset);
  textEncoding_ = encoding == 2   ? TextEncoding::kUtf16le
                  : encoding == 3 ? TextEncoding::kUtf16be
                                  : TextEncoding::kUtf8;
  // With a log, the size its last commit records; a larger one than the main file and the log
  // can hold is damage, and pages beyond both are never read.
  uint64_t pages = main_.size() / size;
  if (wal_.hasCommit())
    pages =
        std::min<uint64_t>(wal_.committedPages(), std::max<uint64_t>(pages, wal_.highestPage()));
  pageCount_ = pages > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pages);
  damage.filePages = pageCount_;
  if (Read32(h + kChangeCounterOffset) == Read32(h + kVersionValidForOffset))
    damage.declaredPages = Read32(h + kDatabaseSizeOffset);
  isOpen_ = true;
  listOldPages();
  readFreeList();
  return kOk;
}

// The main file's pages the log replaces, then every frame that is not the newest committed
// version of its page, in log order.
void PageReader::listOldPages() {
  if (wal_.frames().empty()) return;
  const uint64_t mainPages = main_.size() / pageSize;
  for (uint32_t i = 0; i < pageCount_ && i < mainPages; ++i)
    if (wal_.frameOf(i) != 0) oldPages_.push_back({i, uint64_t{i} * pageSize, false});
  for (const WalFrame& f : wal_.frames())
    if (wal_.frameOf(f.page) != f.offset) oldPages_.push_back({f.page, f.offset, true});
}

int PageReader::readOldPage(const OldPage& old, PageBuffer& buffer) const {
  if (!isOpen_) return kInvalidInput;
  buffer.resize(pageSize);
  return (old.inLog ? walBytes_ : main_).readAt(old.offset, buffer.data(), pageSize);
}

// Trunk pages are followed until the chain ends, leaves the file or comes back to a page already
// seen; the leaves listed up to there are kept. Trunk pages are listed apart from the leaves.
void PageReader::readFreeList() {
  PageBuffer buffer;
  if (readPage(0, buffer) != kOk) return;
  uint32_t trunk = Read32(buffer.data() + kFirstTrunkOffset);
  walkMarks_.begin(pageCount_);
  const uint32_t capacity = (usableSize_ - kTrunkLeavesOffset) / kTrunkEntrySize;
  while (trunk != 0) {
    if (trunk > pageCount_) {
      ++damage.missingFree;
      damage.NoteBeyond(trunk);
    }
    if (!walkMarks_.mark(trunk - 1) || readPage(trunk - 1, buffer) != 0) break;
    const uint8_t* page = buffer.data();
    const uint32_t next = Read32(page + kTrunkNextOffset);
    const uint32_t count = std::min(Read32(page + kTrunkLeafCountOffset), capacity);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t leaf = Read32(page + kTrunkLeavesOffset + kTrunkEntrySize * i);
      if (leaf > pageCount_) {
        ++damage.missingFree;
        damage.NoteBeyond(leaf);
      }
      if (leaf == 0 || leaf > pageCount_ || !walkMarks_.mark(leaf - 1)) continue;
      freePages.push_back(leaf - 1);
    }
    // Leaves taken off the trunk for reuse leave their numbers behind the count: those are page
    // numbers still, never bytes of a row.
    uint32_t listed = count;
    while (listed < capacity) {
      const uint32_t stale = Read32(page + kTrunkLeavesOffset + kTrunkEntrySize * listed);
      if (stale == 0 || stale > pageCount_) break;
      ++listed;
    }
    freeTrunks.push_back({trunk - 1, kTrunkLeavesOffset + kTrunkEntrySize * listed});
    trunk = next;
  }
}

int PageReader::readPage(uint32_t index, PageBuffer& buffer) const {
  if (!isOpen_) return kInvalidInput;
  if (index >= pageCount_) return kShortRead;
  buffer.resize(pageSize);
  if (const uint64_t frame = wal_.frameOf(index); frame != 0)
    return walBytes_.readAt(frame, buffer.data(), pageSize);
  return main_.readAt(uint64_t{index} * pageSize, buffer.data(), pageSize);
}

int PageReader::appendOverflow(uint32_t first, uint64_t total, const PageMarks* allowed) {
  overflowMarks_.begin(pageCount_);
  uint32_t next = first;
  const uint32_t chunk = usableSize_ - kOverflowDataOffset;
  lastBeyond_ = 0;
  while (rowBuffer.size() < total) {
    if (next > pageCount_) lastBeyond_ = next;
    if (next == 0 || next > pageCount_) return kShortRead;
    if (!overflowMarks_.mark(next - 1)) return kInvalidInput;
    if (allowed != nullptr && !allowed->marked(next - 1)) return kInvalidInput;
    const int rc = readPage(next - 1, overflowPage_);
    if (rc != 0) return rc;
    const uint8_t* page = overflowPage_.data();
    const uint64_t take = std::min<uint64_t>(chunk, total - rowBuffer.size());
    rowBuffer.insert(rowBuffer.end(), page + kOverflowDataOffset,
                     page + kOverflowDataOffset + take);
    next = Read32(page + kOverflowNextOffset);
  }
  return kOk;
}

void PageReader::noteCutRow(bool chain) {
  ++damage.cutRows;
  if (chain) damage.NoteBeyond(lastBeyond_);
}

int PageReader::cellPayload(const uint8_t* page, uint32_t offset, CellPayload& out) {
  if (offset >= usableSize_) return kInvalidInput;
  const uint32_t avail = usableSize_ - offset;
  uint64_t payload, key;
  const uint32_t a = ReadVarint(page + offset, avail, payload);
  if (a == 0) return kInvalidInput;
  const uint32_t b = ReadVarint(page + offset + a, avail - a, key);
  if (b == 0) return kInvalidInput;
  out.rowKey = static_cast<int64_t>(key);
  const uint32_t start = offset + a + b;
  const uint32_t local = LocalPayload(payload, usableSize_);
  if (local == payload) {
    if (payload > usableSize_ - start) return kInvalidInput;
    out.bytes = page + start;
    out.size = static_cast<uint32_t>(payload);
    return kOk;
  }
  // A payload can be no larger than every page of the file holds.
  if (start + uint64_t{local} + kOverflowPointerSize > usableSize_) return kInvalidInput;
  if (payload > uint64_t{pageCount_} * (usableSize_ - kOverflowDataOffset) + local) {
    noteCutRow(false);
    return kInvalidInput;
  }
  rowBuffer.assign(page + start, page + start + local);
  const int rc = appendOverflow(Read32(page + start + local), payload, nullptr);
  if (rc != 0) {
    noteCutRow(true);
    return rc;
  }
  out.bytes = rowBuffer.data();
  out.size = static_cast<uint32_t>(payload);
  return kOk;
}

bool PageReader::noteBeyond(uint32_t index) {
  // Index UINT32_MAX is page number 0: no page at all, not one beyond the end.
  if (index < pageCount_ || index == UINT32_MAX) return false;
  ++damage.missingPages;
  damage.NoteBeyond(index + 1);
  return true;
}

int PageReader::collect(uint32_t index, uint32_t depth, LeafMap& leaves) {
  if (levelPages_.size() <= kMaxTreeDepth) levelPages_.resize(kMaxTreeDepth + 1);
  int rc = readPage(index, levelPages_[depth]);
  if (rc != 0) return rc;
  const uint8_t* page = levelPages_[depth].data();
  const BtreeHeader header = ReadBtreeHeader(page, index, usableSize_);
  std::vector<uint32_t> offsets;
  if (header.type == kTableLeafPage) {
    cellOffsets(page, header, usableSize_, offsets);
    leaves[index] = std::move(offsets);
    return kOk;
  }
  if (header.type != kTableInteriorPage || depth >= kMaxTreeDepth) return kOk;
  // Children in ascending page index, the right-most child included.
  cellOffsets(page, header, usableSize_, offsets);
  std::set<uint32_t> children;
  for (const uint32_t o : offsets) {
    if (o + kChildPointerSize <= usableSize_) children.insert(Read32(page + o) - 1);
  }
  children.insert(header.rightChild - 1);
  for (const uint32_t child : children) {
    if (noteBeyond(child) || !walkMarks_.mark(child)) continue;
    rc = collect(child, depth + 1, leaves);
    if (rc != 0) return rc;
  }
  return kOk;
}

int PageReader::collectLeaves(uint32_t index, LeafMap& leaves) {
  walkMarks_.begin(pageCount_);
  if (!walkMarks_.mark(index)) return index < pageCount_ ? kOk : kShortRead;
  return collect(index, 0, leaves);
}

int PageReader::collectKeyOrder(uint32_t index, uint32_t depth, std::vector<uint32_t>& leaves) {
  if (levelPages_.size() <= kMaxTreeDepth) levelPages_.resize(kMaxTreeDepth + 1);
  int rc = readPage(index, levelPages_[depth]);
  if (rc != 0) return rc;
  const uint8_t* page = levelPages_[depth].data();
  const BtreeHeader header = ReadBtreeHeader(page, index, usableSize_);
  if (header.type == kTableLeafPage) {
    leaves.push_back(index);
    return kOk;
  }
  if (header.type != kTableInteriorPage || depth >= kMaxTreeDepth) return kOk;
  for (uint32_t i = 0; i <= header.cellCount; ++i) {
    uint32_t child;
    if (i < header.cellCount) {
      const uint32_t o = Read16(page + header.pointerArray + 2 * i);
      if (o + kChildPointerSize > usableSize_) continue;
      child = Read32(page + o) - 1;
    } else {
      child = header.rightChild - 1;
    }
    if (noteBeyond(child) || !walkMarks_.mark(child)) continue;
    rc = collectKeyOrder(child, depth + 1, leaves);
    if (rc != 0) return rc;
  }
  return kOk;
}

int PageReader::collectLeavesInKeyOrder(uint32_t index, std::vector<uint32_t>& leaves) {
  walkMarks_.begin(pageCount_);
  if (!walkMarks_.mark(index)) return index < pageCount_ ? kOk : kShortRead;
  return collectKeyOrder(index, 0, leaves);
}

// The schema b-tree is walked once per open file; every lookup parses the records kept here.
// What the walk could not read is kept apart: a schema page cut off costs the reader nothing
// until a table it looks for is missing (see noteSchemaLoss).
const std::vector<std::string>& PageReader::schemaRecords() {
  if (schemaRead_) return schema_;
  schemaRead_ = true;
  const ReadDamage before = damage;
  damage = ReadDamage{};
  readSchema();
  schemaDamage_ = damage;
  damage = before;
  return schema_;
}

void PageReader::noteSchemaLoss() {
  if (!schemaDamage_.Any()) return;
  damage.Merge(schemaDamage_);
  schemaDamage_ = ReadDamage{};
}

void PageReader::readSchema() {
  std::vector<uint32_t> leaves;
  collectLeavesInKeyOrder(0, leaves);
  std::vector<uint32_t> offsets;
  PageBuffer buffer;
  for (const uint32_t leaf : leaves) {
    if (readPage(leaf, buffer) != 0) break;
    const uint8_t* page = buffer.data();
    cellOffsets(page, ReadBtreeHeader(page, leaf, usableSize_), usableSize_, offsets);
    for (const uint32_t o : offsets) {
      CellPayload cell;
      if (cellPayload(page, o, cell) == 0)
        schema_.emplace_back(reinterpret_cast<const char*>(cell.bytes), cell.size);
    }
  }
}

const std::vector<PageReader::DeclaredTable>& PageReader::declaredTables() {
  if (declaredRead_) return declared_;
  declaredRead_ = true;
  std::vector<RawValue> values;
  for (const std::string& record : schemaRecords()) {
    if (!ParseRecord(reinterpret_cast<const uint8_t*>(record.data()),
                     static_cast<uint32_t>(record.size()), values) ||
        values.size() < 5 || !TextEquals(values[0], "table") || values[3].serialType < 1 ||
        values[3].serialType > 4 || !IsText(values[4]))
      continue;
    DeclaredTable table;
    table.name.assign(reinterpret_cast<const char*>(values[1].data), values[1].size);
    const std::string_view sql(reinterpret_cast<const char*>(values[4].data), values[4].size);
    if (!ParseCreateTable(sql, table.declaration) || table.declaration.withoutRowid) continue;
    declared_.push_back(std::move(table));
  }
  return declared_;
}

std::set<uint32_t> PageReader::findRootPages(std::string_view table) {
  std::set<uint32_t> roots;
  const std::string name = Utf8ToDbText(table, textEncoding_);
  std::vector<RawValue> values;
  for (const std::string& record : schemaRecords()) {
    if (!ParseRecord(reinterpret_cast<const uint8_t*>(record.data()),
                     static_cast<uint32_t>(record.size()), values) ||
        values.size() < 4)
      continue;
    const bool match =
        TextEquals(values[0], name) || TextEquals(values[1], name) || TextEquals(values[2], name);
    const RawValue& root = values[3];
    if (match && root.serialType >= 1 && root.serialType <= 4) {
      const uint64_t number = ReadBigEndian(root.data, root.size);
      if (number >= 1) roots.insert(static_cast<uint32_t>(number - 1));
    }
  }
  if (roots.empty()) noteSchemaLoss();
  return roots;
}

bool PageReader::findTable(std::string_view table, uint32_t& root, std::string& sql) {
  const std::string name = Utf8ToDbText(table, textEncoding_);
  const std::string type = Utf8ToDbText("table", textEncoding_);
  std::vector<RawValue> values;
  for (const std::string& record : schemaRecords()) {
    if (!ParseRecord(reinterpret_cast<const uint8_t*>(record.data()),
                     static_cast<uint32_t>(record.size()), values) ||
        values.size() < 5)
      continue;
    if (!TextEquals(values[0], type) || !TextEquals(values[1], name)) continue;
    const RawValue& r = values[3];
    if (r.serialType < 1 || r.serialType > 4) continue;
    root = static_cast<uint32_t>(ReadBigEndian(r.data, r.size) - 1);
    sql = DbTextToUtf8(values[4].data, values[4].size, textEncoding_);
    return true;
  }
  noteSchemaLoss();
  return false;
}

}  // namespace qm
