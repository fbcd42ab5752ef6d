/*
 * Keeps the answer key for generated databases. Tables are recorded in rowid order and looked up
 * by name or rowid. After a database file is closed, one scan of its bytes decides for every
 * deleted row whether all of its needles still appear there. JSON helpers turn stored values into
 * key entries.
 */
#include "tools/mkbackup/answer_key.h"

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace qm::mkbackup {

// Lower-bound binary search, which depends on RecordTable's ORDER BY rowid; returns null when the
// rowid is absent.
KeyRow* KeyTable::Find(int64_t rowId) {
  // Rows are kept in rowid order.
  size_t lo = 0, hi = rows.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (rows[mid].rowId < rowId) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < rows.size() && rows[lo].rowId == rowId ? &rows[lo] : nullptr;
}

KeyTable& KeyDatabase::Table(const std::string& table) {
  for (auto& t : tables) {
    if (t.name == table) return t;
  }
  // An unknown table is a caller error and throws rather than returning.
  throw std::logic_error("table not in the key: " + table);
}

KeyTable& RecordTable(Database& db, KeyDatabase& key, const std::string& table,
                      const std::vector<std::string>& columns) {
  KeyTable t;
  t.name = table;
  t.columns = columns;
  // Names are double-quoted. For example, columns {"First"} of ABPerson give: SELECT rowid,
  // "First" FROM "ABPerson" ORDER BY rowid.
  std::string sql = "SELECT rowid";
  for (const auto& c : columns)
    sql += ", \"" + c + "\"";
  sql += " FROM \"" + table + "\" ORDER BY rowid";
  Statement st(db.handle(), sql);
  st.Bind({});
  while (st.Step()) {
    KeyRow row;
    row.rowId = std::get<int64_t>(st.Column(0));
    for (size_t i = 0; i < columns.size(); ++i)
      row.values.push_back(st.Column(int(i) + 1));
    t.rows.push_back(std::move(row));
  }
  key.tables.push_back(std::move(t));
  // The returned reference lives in key.tables, so pushing another table into the same key can
  // invalidate it.
  return key.tables.back();
}

void ResolveIntact(KeyDatabase& key, const Blob& fileBytes) {
  // Index every needle by its first eight bytes, then walk the file once.
  struct Ref {
    const Blob* needle;
    bool found = false;
  };
  // One Ref per needle of each deleted row, in table, row and needle order; the final loop replays
  // that order to pair results with rows.
  std::vector<Ref> refs;
  for (auto& t : key.tables) {
    for (auto& r : t.rows) {
      if (!r.deleted) continue;
      for (const auto& n : r.needles)
        refs.push_back({&n});
    }
  }
  std::unordered_multimap<uint64_t, size_t> byPrefix;
  byPrefix.reserve(refs.size());
  // A first filter on three bytes keeps most file positions away from the hash map.
  std::vector<bool> maybe(1u << 24);
  auto three = [](const uint8_t* p) { return (p[0] << 16) | (p[1] << 8) | p[2]; };
  for (size_t i = 0; i < refs.size(); ++i) {
    uint64_t prefix;
    // Each needle must hold at least eight bytes, because its first eight are read as the map key.
    std::memcpy(&prefix, refs[i].needle->data(), 8);
    byPrefix.emplace(prefix, i);
    maybe[three(refs[i].needle->data())] = true;
  }
  if (!refs.empty() && fileBytes.size() >= 8) {
    for (size_t at = 0; at + 8 <= fileBytes.size(); ++at) {
      if (!maybe[three(fileBytes.data() + at)]) continue;
      uint64_t prefix;
      std::memcpy(&prefix, fileBytes.data() + at, 8);
      auto [first, last] = byPrefix.equal_range(prefix);
      for (auto it = first; it != last; ++it) {
        Ref& ref = refs[it->second];
        const Blob& n = *ref.needle;
        // A needle already found is not compared again. The size check stops long needles from
        // running past the file's end.
        if (!ref.found && at + n.size() <= fileBytes.size() &&
            std::memcmp(fileBytes.data() + at, n.data(), n.size()) == 0) {
          ref.found = true;
        }
      }
    }
  }
  // next walks refs in the same order they were filled, so each row takes its own needles'
  // results.
  size_t next = 0;
  for (auto& t : key.tables) {
    for (auto& r : t.rows) {
      if (!r.deleted) continue;
      // A deleted row with no needles gets an empty intact, meaning undetermined.
      if (r.needles.empty()) {
        r.intact.reset();
        continue;
      }
      bool all = true;
      for (size_t i = 0; i < r.needles.size(); ++i)
        all = refs[next++].found && all;
      r.intact = all;
    }
  }
}

std::string HexOf(const Blob& bytes) {
  // Lowercase hex, two digits per byte. For example, bytes 0a ff give "0aff".
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

nlohmann::json ValueToJson(const Value& v) {
  if (std::holds_alternative<int64_t>(v)) return std::get<int64_t>(v);
  if (std::holds_alternative<double>(v)) return std::get<double>(v);
  if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
  // A blob becomes an object {"hex": ...}. Any other alternative, such as Null, becomes JSON null.
  if (std::holds_alternative<Blob>(v)) return nlohmann::json{{"hex", HexOf(std::get<Blob>(v))}};
  return nullptr;
}

}  // namespace qm::mkbackup
