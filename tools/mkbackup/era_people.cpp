#include "tools/mkbackup/era_people.h"

namespace qm::mkbackup {

AddressOwners::AddressOwners(const std::vector<Person>& people) {
  // Named people first, so that a nameless row sharing a number loses to the named one.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < people.size(); ++i) {
      const Person& p = people[i];
      const bool named = !p.first.empty() || !p.last.empty();
      if (named != (pass == 0)) continue;
      for (const auto& n : p.phones) {
        for (const std::string& s : {n.display, n.e164, n.e164.substr(1), n.national})
          owners_.emplace(s, i);
      }
      if (!p.email.empty()) owners_.emplace(p.email, i);
    }
  }
}

std::optional<size_t> AddressOwners::Find(const std::string& address) const {
  auto it = owners_.find(address);
  if (it == owners_.end()) return std::nullopt;
  return it->second;
}

nlohmann::json ContactRef(const std::vector<Person>& people, std::optional<size_t> person) {
  if (!person) return nullptr;
  const Person& p = people[*person];
  return {{"row_id", PersonRowId(*person)}, {"first", p.first}, {"last", p.last}};
}

}  // namespace qm::mkbackup
