// The modification times of Manifest.db file records, read with libplist from archives that the
// test builds with libplist: good records, damaged ones and every prefix of a good one.
#include "engine/manifest_times.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <memory>
#include <optional>
#include <string>

namespace qm {
namespace {

struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::string Binary(plist_t node) {
  char* buf = nullptr;
  uint32_t length = 0;
  plist_to_bin(node, &buf, &length);
  std::string out(buf, length);
  plist_to_bin_free(buf);
  return out;
}

// A keyed archive whose MBFile has LastModified = `value` (null: none; ownership passes) and
// whose root names object `rootUid`.
std::string Archive(plist_t value, uint64_t rootUid = 1) {
  PlistPtr root(plist_new_dict());
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t file = plist_new_dict();
  plist_dict_set_item(file, "Size", plist_new_uint(5));
  if (value != nullptr) plist_dict_set_item(file, "LastModified", value);
  plist_array_append_item(objects, file);
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(rootUid));
  plist_dict_set_item(static_cast<plist_t>(root.get()), "$top", top);
  plist_dict_set_item(static_cast<plist_t>(root.get()), "$objects", objects);
  return Binary(static_cast<plist_t>(root.get()));
}

TEST(ManifestTimes, LastModifiedOfAFileRecord) {
  const struct {
    const char* what;
    std::string record;
    std::optional<int64_t> modified;
  } cases[] = {
      {"whole seconds", Archive(plist_new_uint(1455444753)), 1455444753},
      {"seconds as a real", Archive(plist_new_real(1455444753.75)), 1455444753},
      {"zero", Archive(plist_new_uint(0)), 0},
      {"negative (stored as a huge unsigned)", Archive(plist_new_uint(UINT64_MAX - 5)),
       std::nullopt},
      {"negative real", Archive(plist_new_real(-1.0)), std::nullopt},
      {"a string", Archive(plist_new_string("1455444753")), std::nullopt},
      {"missing", Archive(nullptr), std::nullopt},
      {"root UID outside $objects", Archive(plist_new_uint(7), 9), std::nullopt},
      {"root UID to $null", Archive(plist_new_uint(7), 0), std::nullopt},
      {"empty", "", std::nullopt},
      {"text", "LastModified 1455444753", std::nullopt},
      {"magic only", "bplist00", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileRecordModified(c.record), c.modified) << c.what;
  // Every prefix of a good record: a time or none, never a crash.
  const std::string good = Archive(plist_new_uint(1455444753));
  for (size_t n = 0; n < good.size(); ++n)
    (void)FileRecordModified(good.substr(0, n));
}

}  // namespace
}  // namespace qm
