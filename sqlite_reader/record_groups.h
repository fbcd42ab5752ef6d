// Grouping of category records into conversations: the records of a table, read into one list,
// are moved into one list per conversation, each made exactly as large as it must be, and the
// table's list is released. A large message table is held once, never once read and once
// grouped with room to spare.
#pragma once

#include <map>
#include <utility>
#include <vector>

namespace qm {

// Moves every record of `records` to the end of the list of its key, `keyOf(record)`, in
// `groups`, keeping their order; `records` is left empty with its memory given back.
template <typename Key, typename Record, typename KeyOf>
void MoveIntoGroups(std::vector<Record>& records, std::map<Key, std::vector<Record>>& groups,
                    KeyOf keyOf) {
  std::map<Key, size_t> counts;
  for (const Record& record : records)
    ++counts[keyOf(record)];
  for (const auto& [key, count] : counts) {
    std::vector<Record>& group = groups[key];
    group.reserve(group.size() + count);
  }
  for (Record& record : records)
    groups[keyOf(record)].push_back(std::move(record));
  std::vector<Record>().swap(records);
}

}  // namespace qm
