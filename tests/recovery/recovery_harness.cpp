/*
 * Measures how many deleted rows the recovering table read brings back. RunRecoveryHarness
 * generates two backups, classic and modern, and finds each database through the answer key's
 * backup_path. It then calls RunOne once per table case and pattern, each time on a fresh copy of
 * that database. RunOne decodes every live row, picks and deletes rows with the generator's
 * deletion code, searches the raw file for each deleted row's record bytes, then reads again with
 * recovery on and sorts every record that carries the deleted marker. FormatResults turns the
 * collected results into one fixed-width text table.
 */
#include "tests/recovery/recovery_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/utf.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "sqlite_reader/varint.h"
#include "tools/mkbackup/answer_key.h"
#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/record_encoding.h"
#include "tools/mkbackup/rng.h"
#include "tools/mkbackup/sqlite_db.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
namespace mk = qm::mkbackup;

// The byte arithmetic below relies on the generated databases using this page size: the
// local-payload split in Needles, the overflow threshold in RunOne and the page indexing of the
// raw file.
constexpr uint32_t kPageSize = 4096;

std::string U8(const std::u16string& s) {
  return Utf16ToUtf8(s);
}

// What a record shows, without its row key and deleted marker.
std::string Describe(const SmsMessage& r) {
  // The text is the match key in RunOne: a recovered record counts as matched when its text equals
  // a doomed row's live text, so fields that change on deletion must stay out.
  return std::to_string(r.isFromMe) + "|" + std::to_string(r.handleId) + "|" + U8(r.date) + "|" +
         U8(r.text);
}
std::string Describe(const SmsHandle& r) {
  return U8(r.id);
}
std::string Describe(const SmsAttachment& r) {
  return U8(r.fileName);
}
std::string Describe(const AttachmentLink& r) {
  return std::to_string(r.messageId) + "|" + std::to_string(r.attachmentId);
}
std::string Describe(const ContactEntry& r) {
  return U8(r.name) + "|" + U8(r.company) + "|" + U8(r.phones) + "|" + U8(r.email) + "|" +
         U8(r.postalAddress) + "|" + U8(r.socialProfile) + "|" + U8(r.homePage);
}
std::string Describe(const CallEntry& r) {
  return std::to_string(r.isIncoming) + "|" + std::to_string(r.duration) + "|" + U8(r.date) + "|" +
         U8(r.address);
}
std::string Describe(const NoteEntry& r) {
  return std::to_string(r.noteId) + "|" + U8(r.date) + "|" + U8(r.title) + "|" + U8(r.body);
}
std::string Describe(const WaMessage& r) {
  return std::to_string(r.isFromMe) + "|" + std::to_string(r.sessionId) + "|" +
         std::to_string(r.memberId) + "|" + std::to_string(r.mediaId) + "|" + U8(r.date) + "|" +
         U8(r.text);
}
std::string Describe(const WaSession& r) {
  return U8(r.partnerId) + "|" + U8(r.title);
}
std::string Describe(const WaMember& r) {
  return std::to_string(r.sessionId) + "|" + U8(r.memberId) + "|" + U8(r.memberName);
}
std::string Describe(const WaMediaItem& r) {
  return U8(r.mediaPath);
}

// One row as RunOne compares it; rowKey stays 0 for anything but a live leaf cell, so only the
// live read can key rows by it.
struct Decoded {
  int64_t rowKey = 0;  // live cells only
  bool deleted = false;
  std::string text;
  std::string where;  // source and page offset, for reports
};

using TableReader = std::function<int(PageReader&, bool, std::vector<Decoded>&)>;

// Wraps a typed decoder into the type-erased TableReader, so TableCase can hold tables of
// different record types in one vector.
template <typename Record>
TableReader ReaderFor(std::string table, RowDecoder<Record> decode) {
  return [table, decode](PageReader& reader, bool recover, std::vector<Decoded>& out) {
    TableContext context(reader, table);
    struct Visitor : RowVisitor {
      TableContext& table;
      RowDecoder<Record> decode;
      std::vector<Decoded>& out;
      Visitor(TableContext& t, RowDecoder<Record> d, std::vector<Decoded>& o)
          : table(t), decode(d), out(o) {}
      bool visit(const RowInput& in) override {
        Record record;
        // A row the decoder rejects adds nothing to out, and false goes back to readTableRows.
        if (decode(table, in, record) != 0) return false;
        Decoded d;
        // A live table-leaf cell starts with the payload-length varint and then the rowid varint,
        // e.g. bytes 2A 05 give payload 42 and key 5; a freed cell's start is overwritten, so
        // deleted rows keep key 0.
        if (in.mode == RowMode::kCell && in.deleted == 0) {
          uint64_t payload, key;
          // a is the length of the first varint, so the rowid read starts right after it.
          const uint32_t a = ReadVarint(in.bytes, in.pageSpace, payload);
          ReadVarint(in.bytes + a, in.pageSpace - a, key);
          d.rowKey = static_cast<int64_t>(key);
        }
        d.deleted = record.deleted != 0;
        d.where = std::string(RowSourceName(in.source)) + " @" + std::to_string(in.offset);
        d.text = Describe(record);
        out.push_back(std::move(d));
        return true;
      }
    } visitor(context, decode, out);
    return readTableRows(context, visitor, recover);
  };
}

// database is the key under "databases" in the answer key; table is the table read and whose rows
// are chosen; deleteFrom and keyColumn are handed to DeleteRows, which lets the contacts case read
// ABPersonFullTextSearch_content but delete from ABPersonFullTextSearch by docid.
struct TableCase {
  std::string database;
  std::string table;
  std::string deleteFrom;
  std::string keyColumn;
  TableReader read;
};

std::vector<TableCase> CasesOf(bool classic) {
  std::vector<TableCase> cases = {
      {"sms", "message", "message", "rowid", ReaderFor<SmsMessage>("message", decodeMessageRow)},
  };
  // The modern backup adds only the call table, giving two cases; the classic one gets message
  // plus the eleven below.
  if (!classic) {
    cases.push_back(
        {"callhistory", "call", "call", "rowid", ReaderFor<CallEntry>("call", decodeCallRow)});
    return cases;
  }
  const std::vector<TableCase> more = {
      {"sms", "handle", "handle", "rowid", ReaderFor<SmsHandle>("handle", decodeHandleRow)},
      {"sms", "attachment", "attachment", "rowid",
       ReaderFor<SmsAttachment>("attachment", decodeAttachmentRow)},
      {"sms", "message_attachment_join", "message_attachment_join", "rowid",
       ReaderFor<AttachmentLink>("message_attachment_join", decodeAttachmentLinkRow)},
      {"addressbook", "ABPersonFullTextSearch_content", "ABPersonFullTextSearch", "docid",
       ReaderFor<ContactEntry>("ABPersonFullTextSearch_content", decodeContactRow)},
      {"callhistory", "ZCALLRECORD", "ZCALLRECORD", "rowid",
       ReaderFor<CallEntry>("ZCALLRECORD", decodeCallRecordRow)},
      {"notes", "ZNOTE", "ZNOTE", "rowid", ReaderFor<NoteEntry>("ZNOTE", decodeNoteRow)},
      {"notes", "ZNOTEBODY", "ZNOTEBODY", "rowid",
       ReaderFor<NoteEntry>("ZNOTEBODY", decodeNoteBodyRow)},
      {"whatsapp", "ZWAMESSAGE", "ZWAMESSAGE", "rowid",
       ReaderFor<WaMessage>("ZWAMESSAGE", decodeWaMessageRow)},
      {"whatsapp", "ZWACHATSESSION", "ZWACHATSESSION", "rowid",
       ReaderFor<WaSession>("ZWACHATSESSION", decodeWaSessionRow)},
      {"whatsapp", "ZWAGROUPMEMBER", "ZWAGROUPMEMBER", "rowid",
       ReaderFor<WaMember>("ZWAGROUPMEMBER", decodeWaMemberRow)},
      {"whatsapp", "ZWAMEDIAITEM", "ZWAMEDIAITEM", "rowid",
       ReaderFor<WaMediaItem>("ZWAMEDIAITEM", decodeWaMediaItemRow)},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// Worked numbers for 100 rows: ranges gives {0, 3, 4, 0, 0}, pages {0, 1, 40, 0, 0}, mixed {3, 2,
// 5, 2, 2}; for 30 rows ranges floors 30/25 = 1 up to 2. Any unlisted name gets the mixed pattern.
mk::DeletionPattern PatternFor(const std::string& name, size_t rows, size_t overflowRows) {
  const auto n = static_cast<unsigned>(rows);
  if (name == "scattered") return {5, 0, 0, 0, 0};
  if (name == "ranges") return {0, 3, std::max(2u, n / 25), 0, 0};
  if (name == "pages") return {0, 1, std::max(2u, n * 2 / 5), 0, 0};
  if (name == "first_of_page") return {0, 0, 0, 1000, 0};
  if (name == "overflow") return {0, 0, 0, 0, static_cast<unsigned>(overflowRows)};
  return {3, 2, std::max(2u, n / 20), 2, 2};  // mixed
}

// The row's record as it lay in the file, from its second serial type on (the first bytes of a
// freed cell are overwritten by the freeblock header): the part on the leaf, then each overflow
// page's share. Empty when the leaf part is too short to be told apart.
std::vector<mk::Blob> Needles(const mk::RecordImage& image) {
  mk::Blob payload = image.header;
  payload.insert(payload.end(), image.body.begin(), image.body.end());
  const size_t p = payload.size();
  // SQLite's table-leaf limits for usable size U: maxLocal = U-35 = 4061, minLocal =
  // (U-12)*32/255-23 = 489. For a 5000-byte payload: (5000-489) % 4092 = 419, so k = 908 ≤ 4061
  // and 908 bytes stay on the leaf, while one overflow page carries the remaining 4092.
  const size_t maxLocal = kPageSize - 35, minLocal = (kPageSize - 12) * 32 / 255 - 23;
  size_t local = p;
  if (p > maxLocal) {
    const size_t k = minLocal + (p - minLocal) % (kPageSize - 4);
    local = k <= maxLocal ? k : minLocal;
  }
  uint64_t hs;
  // The header-size varint's length plus one byte skips the first serial type, which this takes to
  // be a single byte.
  const size_t skip = ReadVarint(payload.data(), payload.size(), hs) + 1;
  std::vector<mk::Blob> needles;
  // An empty result means RunOne never counts this row intact.
  if (local < skip + 8) return needles;
  needles.emplace_back(payload.begin() + static_cast<ptrdiff_t>(skip),
                       payload.begin() + static_cast<ptrdiff_t>(local));
  // Each overflow page holds U-4 = 4092 payload bytes after its 4-byte next-page number; a final
  // piece under 8 bytes is not searched for.
  for (size_t at = local; at < p; at += kPageSize - 4) {
    const size_t to = std::min(p, at + kPageSize - 4);
    if (to - at >= 8)
      needles.emplace_back(payload.begin() + static_cast<ptrdiff_t>(at),
                           payload.begin() + static_cast<ptrdiff_t>(to));
  }
  return needles;
}

// Plain byte search over the whole file, so a match on any page, live or free, counts.
bool InFile(const std::string& file, const mk::Blob& needle) {
  const std::string_view n(reinterpret_cast<const char*>(needle.data()), needle.size());
  return file.find(n) != std::string::npos;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Early returns leave deleted at 0, which makes RunRecoveryHarness drop the result.
PatternResult RunOne(const TableCase& c, const std::string& variant, const fs::path& source,
                     const std::string& pattern, const fs::path& work, uint64_t seed) {
  PatternResult result;
  result.database = c.database + (variant.empty() ? "" : " (" + variant + ")");
  result.table = c.table;
  result.pattern = pattern;
  // Each table and pattern deletes from its own copy, so the generated source stays untouched for
  // the next pattern.
  const fs::path copy = work / (variant + "_" + c.table + "_" + pattern + ".db");
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing);

  // Every row decoded live, before the delete.
  std::map<int64_t, std::string> before;
  {
    PageReader reader;
    if (reader.open(copy.string()) != 0) return result;
    std::vector<Decoded> rows;
    // Live read only; rows are keyed by rowid, the same key DeleteRows and the doomed set use.
    c.read(reader, false, rows);
    for (const Decoded& d : rows)
      before[d.rowKey] = d.text;
  }

  std::map<int64_t, std::vector<mk::Blob>> needles;
  std::set<int64_t> doomed;
  {
    mk::Database db(copy.string());
    mk::KeyDatabase key;
    mk::KeyTable& table = mk::RecordTable(db, key, c.table, {});
    const auto shape = mk::TableShape(db, c.table);
    std::string columns;
    // Columns come in TableShape order, e.g. "a", "b", so the selected values line up with the
    // shape EncodeRecord encodes against.
    for (const auto& s : shape)
      columns += (columns.empty() ? "\"" : ", \"") + s.name + "\"";
    mk::Statement read(db.handle(),
                       "SELECT " + columns + " FROM \"" + c.table + "\" WHERE rowid=?");
    // Rebuilds the row's record bytes from the library's values; a rowid with no row gives
    // EncodeRecord an empty value list. Reset lets the same statement be rebound for the next id.
    const auto image = [&](int64_t id) {
      read.Bind({id});
      std::vector<mk::Value> values;
      if (read.Step()) {
        for (int i = 0; i < read.ColumnCount(); ++i)
          values.push_back(read.Column(i));
      }
      read.Reset();
      return mk::EncodeRecord(shape, values);
    };
    std::vector<int64_t> overflowRows;
    for (const mk::KeyRow& row : table.rows) {
      const mk::RecordImage img = image(row.rowId);
      // A payload above maxLocal (4061 bytes) spills onto overflow pages; these rows are what the
      // overflow pattern deletes.
      if (img.header.size() + img.body.size() > kPageSize - 35) overflowRows.push_back(row.rowId);
    }
    // The overflow pattern on a table without any spilling row returns with nothing deleted.
    if (pattern == "overflow" && overflowRows.empty()) return result;
    mk::Rng rng(seed);
    doomed =
        mk::ChooseDeletions(db, table, PatternFor(pattern, table.rows.size(), overflowRows.size()),
                            overflowRows, {}, rng);
    // Needles must be taken before DeleteRows, since afterwards the row can no longer be selected.
    for (const int64_t id : doomed)
      needles[id] = Needles(image(id));
    db.Exec("BEGIN");
    mk::DeleteRows(db, table, doomed, c.deleteFrom, c.keyColumn);
    db.Exec("COMMIT");
    db.Close();
  }
  result.deleted = doomed.size();

  // Which doomed rows still lie intact, and what each looked like live.
  const std::string file = ReadAll(copy);
  std::set<size_t> trunks;  // zero-based page indices of the free-list trunk pages
  // Walks the free-list trunk chain: the file header's 4 bytes at offset 32 give the first trunk
  // page, and each trunk's first 4 bytes give the next. Pages are 1-based, stored zero-based. The
  // walk stops at 0, at a page beyond the file, or when insert fails on a page already seen, so a
  // cycle cannot loop forever.
  for (uint32_t t = file.size() >= 36 ? Read32(reinterpret_cast<const uint8_t*>(file.data()) + 32)
                                      : 0;
       t != 0 && uint64_t{t} * kPageSize <= file.size() && trunks.insert(t - 1).second;
       t = Read32(reinterpret_cast<const uint8_t*>(file.data()) + uint64_t{t - 1} * kPageSize)) {
  }
  // True when every occurrence of the needle lies on a trunk page; only the first needle is
  // checked, and only for rows already found intact.
  const auto onlyOnTrunks = [&](const mk::Blob& needle) {
    const std::string_view n(reinterpret_cast<const char*>(needle.data()), needle.size());
    for (size_t at = file.find(n); at != std::string::npos; at = file.find(n, at + 1)) {
      if (!trunks.count(at / kPageSize)) return false;
    }
    return true;
  };
  std::map<std::string, std::vector<int64_t>> doomedByText;
  std::map<int64_t, std::string> whereFound;
  std::set<std::string> liveTexts;
  std::set<int64_t> intact;
  // Rows missing from before, because the decoder rejected them live, never count as decodable.
  // Equal texts group their ids, so two identical doomed rows can each be matched once.
  for (const auto& [id, text] : before) {
    if (!doomed.count(id)) {
      liveTexts.insert(text);
      continue;
    }
    ++result.decodable;
    doomedByText[text].push_back(id);
    const auto& n = needles[id];
    // Every piece must appear somewhere in the file, though not necessarily together or in order.
    if (!n.empty() &&
        std::all_of(n.begin(), n.end(), [&](const mk::Blob& b) { return InFile(file, b); })) {
      intact.insert(id);
      ++result.intact;
      if (onlyOnTrunks(n.front())) ++result.onTrunk;
    }
  }

  PageReader reader;
  if (reader.open(copy.string()) != 0) return result;
  std::vector<Decoded> rows;
  c.read(reader, true, rows);
  std::set<int64_t> found;
  for (const Decoded& d : rows) {
    if (!d.deleted) continue;
    ++result.recovered;
    // Sorting order: first a not-yet-found doomed id with equal text, else a duplicate, else a
    // live copy, else garbled. Two doomed rows with text T and three recovered T give 2 matched
    // and 1 duplicate. Duplicates and garbled records share the cap of three examples.
    auto it = doomedByText.find(d.text);
    if (it != doomedByText.end()) {
      auto& ids = it->second;
      const auto fresh =
          std::find_if(ids.begin(), ids.end(), [&](int64_t id) { return !found.count(id); });
      if (fresh != ids.end()) {
        found.insert(*fresh);
        whereFound[*fresh] = d.where;
        ++result.matched;
      } else {
        ++result.duplicates;
        if (result.garbledExamples.size() < 3)
          result.garbledExamples.push_back("duplicate " + d.where + " of " +
                                           whereFound[ids.front()] + ": " + d.text.substr(0, 100));
      }
    } else if (liveTexts.count(d.text)) {
      ++result.liveCopies;
    } else {
      ++result.garbled;
      if (result.garbledExamples.size() < 3)
        result.garbledExamples.push_back(d.where + ": " + d.text.substr(0, 160));
    }
  }
  // Lists each intact row that recovery missed, with the 1-based page and in-page offset of every
  // occurrence of each needle, needles separated by '|'.
  if (std::getenv("QM_RECOVERY_REPORT_MISSES") != nullptr) {
    for (const int64_t id : intact) {
      if (found.count(id)) continue;
      std::fprintf(stderr, "missed %s/%s row %lld at", c.table.c_str(), pattern.c_str(),
                   static_cast<long long>(id));
      for (const mk::Blob& b : needles[id]) {
        const std::string_view n(reinterpret_cast<const char*>(b.data()), b.size());
        for (size_t at = file.find(n); at != std::string::npos; at = file.find(n, at + 1))
          std::fprintf(stderr, " page %zu+%zu", at / kPageSize + 1, at % kPageSize);
        std::fprintf(stderr, " |");
      }
      std::fprintf(stderr, "\n");
    }
  }
  // A recovered row whose needles were not all in the file counts as foundOther, outside recall.
  for (const int64_t id : found) {
    if (intact.count(id))
      ++result.found;
    else
      ++result.foundOther;
  }
  return result;
}

}  // namespace

// RunRecoveryHarness runs the patterns in this order for every table case.
const std::vector<std::string>& HarnessPatterns() {
  static const std::vector<std::string> patterns = {"scattered",     "ranges",   "pages",
                                                    "first_of_page", "overflow", "mixed"};
  return patterns;
}

std::vector<PatternResult> RunRecoveryHarness(const HarnessOptions& options) {
  std::vector<PatternResult> results;
  fs::create_directories(options.workDir);
  // Classic first; label names the backup folder and copies, while variant, the message column
  // count and call table, ends up in each result's database.
  for (const bool classic : {true, false}) {
    const std::string variant = classic ? "51, ZCALLRECORD" : "38, call";
    const std::string label = classic ? "classic" : "modern";
    mk::Options o;
    o.out = options.workDir / ("backup_" + label);
    o.answerKey = options.workDir / ("backup_" + label + ".json");
    fs::remove_all(o.out);
    o.profile = options.profile;
    o.seed = options.seed;
    o.messageColumns = classic ? 51 : 38;
    o.calls = classic ? mk::CallStore::kCallRecord : mk::CallStore::kCall;
    o.deletions = false;
    mk::Generate(o);
    nlohmann::json key;
    std::ifstream(o.answerKey) >> key;
    for (const TableCase& c : CasesOf(classic)) {
      // backup_path in the answer key is relative to the generated backup folder.
      const fs::path source =
          o.out / key["databases"][c.database]["backup_path"].get<std::string>();
      for (const std::string& pattern : HarnessPatterns()) {
        PatternResult r = RunOne(c, label, source, pattern, options.workDir, options.seed);
        r.database = c.database + " (" + variant + ")";
        // Runs that deleted nothing are dropped: a failed open, an overflow pattern without
        // spilling rows, or a pattern choosing no rows.
        if (r.deleted > 0) results.push_back(std::move(r));
      }
    }
  }
  return results;
}

// Tables whose name alone does not tell the variant get the two characters after '(' appended,
// e.g. "message [51]", cut to 34 characters. Totals are kept per pattern name, so they print in
// alphabetical order; the overall line sums only the counts recall and precision need. With
// nothing intact or nothing recovered, recall or precision shows 100%.
std::string FormatResults(const std::vector<PatternResult>& results) {
  std::string out;
  char line[400];
  std::snprintf(line, sizeof line,
                "%-34s %-14s %7s %7s %7s %5s %7s %8s %8s %7s %5s %5s %5s %7s %9s\n", "table",
                "pattern", "deleted", "decodab", "intact", "trunk", "found", "+damaged", "recovrd",
                "matched", "dup", "live", "garbl", "recall", "precision");
  out += line;
  std::map<std::string, PatternResult> totals;
  for (const PatternResult& r : results) {
    std::snprintf(
        line, sizeof line,
        "%-34s %-14s %7zu %7zu %7zu %5zu %7zu %8zu %8zu %7zu %5zu %5zu %5zu %6.1f%% %8.1f%%\n",
        (r.table + (r.table == "message" || r.table == "call" || r.table == "ZCALLRECORD"
                        ? " [" + r.database.substr(r.database.find('(') + 1, 2) + "]"
                        : ""))
            .substr(0, 34)
            .c_str(),
        r.pattern.c_str(), r.deleted, r.decodable, r.intact, r.onTrunk, r.found, r.foundOther,
        r.recovered, r.matched, r.duplicates, r.liveCopies, r.garbled, 100 * r.recall(),
        100 * r.precision());
    out += line;
    PatternResult& t = totals[r.pattern];
    t.pattern = r.pattern;
    t.deleted += r.deleted, t.decodable += r.decodable, t.intact += r.intact, t.found += r.found;
    t.onTrunk += r.onTrunk;
    t.foundOther += r.foundOther, t.recovered += r.recovered, t.matched += r.matched;
    t.duplicates += r.duplicates, t.liveCopies += r.liveCopies, t.garbled += r.garbled;
  }
  PatternResult all;
  for (const auto& [name, t] : totals) {
    std::snprintf(
        line, sizeof line,
        "%-34s %-14s %7zu %7zu %7zu %5zu %7zu %8zu %8zu %7zu %5zu %5zu %5zu %6.1f%% %8.1f%%\n",
        "all tables", name.c_str(), t.deleted, t.decodable, t.intact, t.onTrunk, t.found,
        t.foundOther, t.recovered, t.matched, t.duplicates, t.liveCopies, t.garbled,
        100 * t.recall(), 100 * t.precision());
    out += line;
    all.intact += t.intact, all.found += t.found, all.recovered += t.recovered;
    all.onTrunk += t.onTrunk;
    all.matched += t.matched;
  }
  std::snprintf(line, sizeof line,
                "overall: recall %.2f%% (%zu of %zu intact), precision %.2f%% (%zu of %zu)\n",
                100 * all.recall(), all.found, all.intact, 100 * all.precision(), all.matched,
                all.recovered);
  out += line;
  for (const PatternResult& r : results) {
    for (const std::string& g : r.garbledExamples)
      out += "garbled " + r.table + "/" + r.pattern + ": " + g + "\n";
  }
  return out;
}

}  // namespace qm::test
