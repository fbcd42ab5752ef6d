// Index from a record key to the position of the first record (in reading order) that carries
// it: the joins of the extractors take the first match, and this keeps them linear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qm {

class FirstByKey {
 public:
  // Indexes `records` by `keyOf(record)`; records whose key is 0 (no trustworthy key, as for
  // rows recovered from free space) are left out.
  template <typename Record, typename KeyOf>
  FirstByKey(const std::vector<Record>& records, KeyOf keyOf) {
    first_.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      const uint32_t key = keyOf(records[i]);
      if (key != 0) first_.try_emplace(key, i);
    }
  }

  // Position of the first record with `key`, or nullptr when none has it.
  const size_t* find(uint32_t key) const {
    const auto it = first_.find(key);
    return it == first_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<uint32_t, size_t> first_;
};

}  // namespace qm
