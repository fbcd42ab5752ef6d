// Who owns an address: the person of the phone's address book whose number (in any spelling
// the phone writes) or e-mail address it is; the era writers name that person in the records
// the key expects.
#ifndef QM_TOOLS_MKBACKUP_ERA_PEOPLE_H_
#define QM_TOOLS_MKBACKUP_ERA_PEOPLE_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/mkbackup/people.h"

namespace qm::mkbackup {

class AddressOwners {
 public:
  // A person without a name never owns an address another person shares.
  explicit AddressOwners(const std::vector<Person>& people);
  std::optional<size_t> Find(const std::string& address) const;

 private:
  std::map<std::string, size_t> owners_;
};

// The key's reference to a person: {"row_id": ABPerson ROWID, "first", "last"}, or null. The
// answer key adds whether the person's row was deleted.
nlohmann::json ContactRef(const std::vector<Person>& people, std::optional<size_t> person);

// ABPerson ROWID of the person at `index`: the era writers insert the people in order.
inline int64_t PersonRowId(size_t index) {
  return static_cast<int64_t>(index) + 1;
}

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_ERA_PEOPLE_H_
