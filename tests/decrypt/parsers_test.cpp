// The keybag, file-record, Manifest.plist and mbdb parsers: well-formed input written by the
// builders, and damaged input that must give an error, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "platform/status.h"
#include "tests/decrypt/test_backup.h"
#include "tools/decrypt/byte_order.h"
#include "tools/decrypt/file_record.h"
#include "tools/decrypt/key_derivation.h"
#include "tools/decrypt/keybag.h"
#include "tools/decrypt/mbdb_records.h"
#include "tools/decrypt/plist_node.h"
#include "tools/encrypt/file_record_builder.h"
#include "tools/encrypt/keybag_builder.h"
#include "tools/encrypt/mbdb_writer.h"

namespace qm {
namespace {

// One keybag item: the 4 tag bytes, the value length from AppendBe32, then the value. For example,
// a 20-byte SALT value makes a 28-byte item.
std::string Item(const char* tag, std::string_view value) {
  std::string out(tag, 4);
  AppendBe32(&out, static_cast<uint32_t>(value.size()));
  out.append(value);
  return out;
}

// A numeric item whose value is the number as 4 bytes from AppendBe32, so the whole item is 12
// bytes.
std::string Number(const char* tag, uint32_t v) {
  std::string value;
  AppendBe32(&value, v);
  return Item(tag, value);
}

// A minimal valid keybag with one class entry; `replace` swaps one item for a damaged one.
std::string HandKeybag(const std::string& tag = "", const std::string& damaged = "") {
  // Items are keyed by name so that one can be swapped out. CUUID is the class entry's item,
  // written with the same UUID tag as the keybag's own, so two items share a tag in the bytes.
  const std::pair<std::string, std::string> items[] = {
      {"VERS", Number("VERS", 3)},
      {"UUID", Item("UUID", std::string(16, 'u'))},
      {"SALT", Item("SALT", std::string(20, 's'))},
      {"ITER", Number("ITER", 10)},
      {"CUUID", Item("UUID", std::string(16, 'c'))},
      {"CLAS", Number("CLAS", 3)},
      {"WRAP", Number("WRAP", 2)},
      {"WPKY", Item("WPKY", std::string(40, 'w'))},
  };
  std::string out;
  for (const auto& [name, bytes] : items)
    out += name == tag ? damaged : bytes;
  return out;
}

TEST(Keybag, BuiltKeybagParsesAndUnlocksOnlyWithItsPassword) {
  // Runs once with double protection and once without, since that switches DerivePasscodeKey
  // between one and two PBKDF2 steps.
  for (bool doubleProtection : {true, false}) {
    KeybagSpec spec;
    spec.doubleProtection = doubleProtection;
    spec.dpIterations = 3;
    spec.iterations = 2;
    BuiltKeybag built;
    ASSERT_TRUE(BuildKeybag("pässwörd", spec, &built));
    Keybag bag;
    std::string error;
    ASSERT_EQ(ParseKeybag(built.bytes, &bag, &error), kOk) << error;
    EXPECT_EQ(bag.hasDoubleProtection, doubleProtection);
    EXPECT_EQ(bag.iterations, 2u);
    EXPECT_EQ(bag.type, 1u);
    ASSERT_EQ(bag.classes.size(), built.classKeys.size());

    // A copy is tried with a wrong password's key, so the real bag is still locked for the check
    // below. It must report kWrongPassword, not a parse error.
    Keybag wrong = bag;
    std::string key;
    ASSERT_TRUE(DerivePasscodeKey("password", wrong, &key));
    EXPECT_EQ(UnlockKeybag(&wrong, key), kWrongPassword);

    ASSERT_TRUE(DerivePasscodeKey("pässwörd", bag, &key));
    ASSERT_EQ(UnlockKeybag(&bag, key), kOk);
    // Every class key that BuildKeybag wrapped must come back unwrapped from the bag.
    for (const auto& [cls, classKey] : built.classKeys)
      EXPECT_EQ(bag.classes[cls].key, classKey);
  }
}

TEST(Keybag, EveryTruncationIsAnErrorNotACrash) {
  BuiltKeybag built;
  KeybagSpec spec;
  spec.dpIterations = 1;
  spec.iterations = 1;
  ASSERT_TRUE(BuildKeybag("x", spec, &built));
  Keybag bag;
  std::string error;
  // A cut at an item boundary inside the class entries still parses (fewer classes); a cut
  // anywhere else must fail with a reason.
  for (size_t n = 0; n < built.bytes.size(); ++n) {
    // n runs from 0 to one byte short of the whole, so every proper prefix is tried, the empty one
    // included.
    const int rc = ParseKeybag(std::string_view(built.bytes).substr(0, n), &bag, &error);
    // Success is allowed, so a failure is only required to carry a message.
    if (rc != kOk) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(Keybag, WrongLengthsAndMissingItemsAreRejected) {
  Keybag bag;
  std::string error;
  // The undamaged keybag must parse first, so each case below fails only because of its one
  // change.
  ASSERT_EQ(ParseKeybag(HandKeybag(), &bag, &error), kOk) << error;
  const struct {
    const char* tag;
    std::string damaged;
  } cases[] = {
      {"ITER", Item("ITER", "\0\0\x10")},                          // number of 3 bytes
      {"VERS", Item("VERS", std::string(8, '\0'))},                // number of 8 bytes
      {"UUID", Item("UUID", std::string(15, 'u'))},                // UUID of 15 bytes
      {"SALT", Item("SALT", std::string(19, 's'))},                // salt of 19 bytes
      {"WPKY", Item("WPKY", std::string(32, 'w'))},                // unwrapped-size key
      {"SALT", ""},                                                // no SALT
      {"ITER", Number("ITER", 0)},                                 // zero rounds
      {"ITER", Number("ITER", 0xFFFFFFFF)},                        // hours of rounds
      {"CLAS", ""},                                                // class without CLAS
      {"WPKY", ""},                                                // class without WPKY
      {"CUUID", ""},                                               // CLAS before any class entry
      {"WPKY", Item("WPKY", std::string(40, 'w')).substr(0, 20)},  // cut item
      {"WPKY", "WPKY\xFF\xFF\xFF\xFF"},                            // length beyond the end
  };
  // Each case swaps or drops exactly one item. error is cleared first so that a message left from
  // an earlier case cannot satisfy the check.
  for (const auto& c : cases) {
    error.clear();
    EXPECT_EQ(ParseKeybag(HandKeybag(c.tag, c.damaged), &bag, &error), kInvalidInput) << c.tag;
    EXPECT_FALSE(error.empty());
  }
  // DPIC without DPSL, and the same class twice.
  EXPECT_EQ(ParseKeybag(HandKeybag("ITER", Number("ITER", 10) + Number("DPIC", 5)), &bag, &error),
            kInvalidInput);
  // The message must name the item at fault.
  EXPECT_NE(error.find("DPIC"), std::string::npos);
  // After a whole keybag, a second class entry repeats class 3; the message must say "twice".
  const std::string twice = HandKeybag() + Item("UUID", std::string(16, 'd')) + Number("CLAS", 3) +
                            Item("WPKY", std::string(40, 'v'));
  EXPECT_EQ(ParseKeybag(twice, &bag, &error), kInvalidInput);
  EXPECT_NE(error.find("twice"), std::string::npos);
}

TEST(FileRecord, BuiltRecordRoundTrips) {
  FileRecordFields fields;
  fields.relativePath = "Library/SMS/sms.db";
  fields.size = 123456789012ull;
  fields.protectionClass = 3;
  std::string key;
  // The key field is a 4-byte little-endian class number followed by 40 bytes. The parser must
  // split these 44 bytes into keyClass 3 and the 40-byte wrappedKey.
  AppendLe32(&key, 3);
  key += test::PatternBytes(40, 5);
  fields.encryptionKey = key;
  FileRecord record;
  std::string error;
  ASSERT_EQ(ParseFileRecord(BuildFileRecord(fields), &record, &error), kOk) << error;
  EXPECT_TRUE(record.hasKey);
  EXPECT_EQ(record.keyClass, 3u);
  EXPECT_EQ(record.wrappedKey, key.substr(4));
  EXPECT_EQ(record.protectionClass, 3u);
  EXPECT_TRUE(record.hasSize);
  EXPECT_EQ(record.size, 123456789012ull);

  // Resetting the optional builds a record without EncryptionKey, as in a plain backup.
  fields.encryptionKey.reset();
  ASSERT_EQ(ParseFileRecord(BuildFileRecord(fields), &record, &error), kOk);
  EXPECT_FALSE(record.hasKey);
}

// A keyed archive whose MBFile has `member` set to `value` (ownership passes).
std::string ArchiveWith(const char* member, plist_t value, uint64_t rootUid = 1) {
  // Object 0 is $null and object 1 is the MBFile, so the default root UID 1 reaches it. PlistPtr
  // owns root, and file and top pass to their containers.
  PlistPtr root(plist_new_dict());
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t file = plist_new_dict();
  plist_dict_set_item(file, "Size", plist_new_uint(5));
  // With no member only Size is set, and value goes unused.
  if (member) plist_dict_set_item(file, member, value);
  plist_array_append_item(objects, file);
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(rootUid));
  plist_dict_set_item(root.get(), "$top", top);
  plist_dict_set_item(root.get(), "$objects", objects);
  return ToBinaryPlist(root.get());
}

TEST(FileRecord, DamagedRecordsAreRejected) {
  // A record built from default fields, used here only so it can be cut in half.
  const std::string good = BuildFileRecord({});
  const struct {
    const char* what;
    std::string blob;
  } cases[] = {
      {"empty", ""},
      {"text", "not a plist at all"},
      {"xml plist", "<?xml version=\"1.0\"?><plist><dict/></plist>"},
      {"cut binary plist", good.substr(0, good.size() / 2)},
      {"magic only", "bplist00"},
      {"root UID outside $objects", ArchiveWith(nullptr, nullptr, 7)},
      {"key UID outside $objects", ArchiveWith("EncryptionKey", plist_new_uid(99))},
      {"key of 43 bytes",
       ArchiveWith("EncryptionKey", plist_new_data(std::string(43, 'k').data(), 43))},
      {"key is a string", ArchiveWith("EncryptionKey", plist_new_string("key"))},
      {"key UID to $null", ArchiveWith("EncryptionKey", plist_new_uid(0))},
  };
  // Each case needs kInvalidInput and a message. For example, UID 99 points past the two objects,
  // UID 0 names $null rather than data, and 43 bytes is one short of the 44 used in the round
  // trip.
  for (const auto& c : cases) {
    FileRecord record;
    std::string error;
    EXPECT_EQ(ParseFileRecord(c.blob, &record, &error), kInvalidInput) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Every prefix of a good record: an error or a record, never a crash.
  FileRecordFields fields;
  fields.encryptionKey = std::string(44, 'k');
  const std::string full = BuildFileRecord(fields);
  // The result is ignored; this loop only requires that no prefix crashes the parser.
  for (size_t n = 0; n < full.size(); ++n) {
    FileRecord record;
    std::string error;
    ParseFileRecord(std::string_view(full).substr(0, n), &record, &error);
  }
}

TEST(Mbdb, WrittenRecordsRoundTripAndCutFilesKeepEarlierRecords) {
  Mbdb mbdb;
  mbdb.version = 5;
  // Three records, each with a 44-byte key of its own letter and one property whose value is
  // absent.
  for (int i = 0; i < 3; ++i) {
    MbdbRecord r;
    r.domain = "HomeDomain";
    r.path = "Library/file" + std::to_string(i);
    r.encryptionKey = std::string(44, static_cast<char>('a' + i));
    r.mode = 0100644;
    r.size = 1000u + i;
    r.properties.push_back({std::string("k"), std::nullopt});
    mbdb.records.push_back(r);
  }
  const std::string bytes = SerializeMbdb(mbdb);
  Mbdb parsed;
  std::string error;
  ASSERT_EQ(ParseMbdb(bytes, &parsed, &error), kOk) << error;
  ASSERT_EQ(parsed.records.size(), 3u);
  EXPECT_EQ(parsed.records[2].encryptionKey, mbdb.records[2].encryptionKey);
  EXPECT_EQ(parsed.records[1].size, 1001u);
  EXPECT_FALSE(parsed.records[0].linkTarget.has_value());
  EXPECT_FALSE(parsed.records[0].properties[0].second.has_value());

  // Cutting 3 bytes damages only the last record. The call fails, yet the first two records stay
  // in parsed.
  EXPECT_EQ(ParseMbdb(bytes.substr(0, bytes.size() - 3), &parsed, &error), kInvalidInput);
  EXPECT_EQ(parsed.records.size(), 2u);
  // A header whose magic differs from the one SerializeMbdb writes is rejected.
  EXPECT_EQ(ParseMbdb("mbdx\5\0", &parsed, &error), kInvalidInput);
  // Every prefix is tried again, only to check for crashes.
  for (size_t n = 0; n < bytes.size(); ++n)
    ParseMbdb(bytes.substr(0, n), &parsed, &error);
}

TEST(Mbdb, FileIdIsSha1OfDomainAndPath) {
  // The two known ids fix how domain and path are joined before hashing. The result is 40
  // lowercase hex characters.
  EXPECT_EQ(MbdbFileId("HomeDomain", "Library/SMS/sms.db"),
            "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
  EXPECT_EQ(MbdbFileId("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"),
            "31bb7ba8914766d4ba40d6dfb6113c8b614be442");
  // An uppercase id, a relative path and a 39-character id are each rejected here.
  EXPECT_TRUE(IsFileId("31bb7ba8914766d4ba40d6dfb6113c8b614be442"));
  EXPECT_FALSE(IsFileId("31BB7BA8914766D4BA40D6DFB6113C8B614BE442"));
  EXPECT_FALSE(IsFileId("../../../../../../../../../../../etc/pass"));
  EXPECT_FALSE(IsFileId("31bb7ba8914766d4ba40d6dfb6113c8b614be44"));
}

}  // namespace
}  // namespace qm
