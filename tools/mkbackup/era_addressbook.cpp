// The address book of an era: ABPerson and ABMultiValue filled by column name, and, where the
// layout has it, the full-text table whose _content shadow holds each person's fields as text
// (25 columns up to iOS 9, 26 from iOS 10). The iOS 4-5 book has no full-text table at all.
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/era_people.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/row_insert.h"
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

namespace {

enum Property { kPhone = 3, kEmail = 4, kAddress = 5, kUrl = 22 };

Value TextOrNull(const std::string& s) {
  return s.empty() ? Value(Null{}) : Value(s);
}

// The _content columns the key lists: the same fields under the layout's own names.
std::vector<std::string> ContentColumns(int contentColumns) {
  if (contentColumns == 26) {
    return {"c0First",  "c1Last",     "c6Organization",   "c16Phone",
            "c17Email", "c18Address", "c19SocialProfile", "c20URL"};
  }
  return {"c0First",  "c1Last",     "c6Organization",   "c15Phone",
          "c16Email", "c17Address", "c18SocialProfile", "c19URL"};
}

std::string LastFour(const PhoneNumber& n) {
  return n.e164.size() >= 4 ? n.e164.substr(n.e164.size() - 4) : n.e164;
}

// The book's fixed rows: its properties, its store, the labels and the address parts.
void AddBookRows(Database& db, Rng& rng, Rng& guids) {
  RowInserter props(db, "_SqliteDatabaseProperties");
  props.Insert({{"key", std::string("__CPRecordSequenceNumber")}, {"value", std::string("1204")}});
  props.Insert({{"key", std::string("AddressBookUUID")}, {"value", rng.Uuid()}});
  RowInserter(db, "ABStore")
      .Insert({{"Name", std::string("Local")},
               {"Type", int64_t{0}},
               {"StoreInternalIdentifier", std::string("Local")},
               {"Enabled", int64_t{1}},
               {"guid", guids.Uuid()}});
  for (const char* l :
       {"_$!<Mobile>!$_", "_$!<Home>!$_", "_$!<Work>!$_", "iPhone", "_$!<HomePage>!$_"}) {
    Statement(db.handle(), "INSERT INTO ABMultiValueLabel VALUES (?)").Run({std::string(l)});
  }
  for (const char* k : {"Street", "City", "Country", "CountryCode"}) {
    Statement(db.handle(), "INSERT INTO ABMultiValueEntryKey VALUES (?)").Run({std::string(k)});
  }
}

// Writes people: ABPerson, their values in ABMultiValue (and the parts of an address in
// ABMultiValueEntry, the last four digits of each number where the layout keeps them), and the
// search row whose phone text holds every spelling of every number.
class BookWriter {
 public:
  BookWriter(Database& db, bool search, Rng& rng, Rng& guids)
      : persons_(db, "ABPerson"),
        values_(db, "ABMultiValue"),
        entries_(db, "ABMultiValueEntry"),
        rng_(rng),
        guids_(guids) {
    if (HasTable(db, "ABPhoneLastFour")) lastFour_.emplace(db, "ABPhoneLastFour");
    if (search) {
      search_.emplace(db.handle(),
                      "INSERT INTO ABPersonFullTextSearch (docid, First, Last, Organization, "
                      "Note, Phone, Email, Address, SocialProfile, URL) VALUES "
                      "(?,?,?,?,?,?,?,?,?,?)");
    }
  }

  int64_t Add(const Person& p, int64_t created) {
    const int64_t when = created + rng_.Between(0, 800LL * 86400);
    const int64_t person = persons_.Insert(
        {{"First", TextOrNull(p.first)},
         {"Last", TextOrNull(p.last)},
         {"Organization", TextOrNull(p.organization)},
         {"Note", TextOrNull(p.note)},
         {"Kind", int64_t{0}},
         {"CreationDate", when},
         {"ModificationDate", when + rng_.Between(0, 86400 * 30)},
         {"FirstSort", p.first + " " + p.last},
         {"LastSort", p.last + " " + p.first},
         {"StoreID", int64_t{0}},
         {"ExternalUUID", rng_.Uuid()},
         {"FirstSortSection", std::string(p.first.empty() ? "#" : FirstCharacter(p.first))},
         {"LastSortSection", std::string(p.last.empty() ? "#" : FirstCharacter(p.last))},
         {"FirstSortLanguageIndex", int64_t{0}},
         {"LastSortLanguageIndex", int64_t{0}},
         {"guid", guids_.Uuid()}});
    identifier_ = 0;
    std::string phoneText;
    for (const auto& n : p.phones) {
      const int64_t uid = AddValue(person, kPhone, identifier_ == 0 ? 1 : 4, n.display);
      if (lastFour_) lastFour_->Insert({{"multivalue_id", uid}, {"value", LastFour(n)}});
      phoneText += n.Spellings();
    }
    if (!p.email.empty()) AddValue(person, kEmail, 2, p.email);
    if (!p.address.empty()) AddAddress(person, p.address);
    if (!p.url.empty()) AddValue(person, kUrl, 5, p.url);
    if (search_) {
      search_->Run({person, TextOrNull(p.first), TextOrNull(p.last), TextOrNull(p.organization),
                    TextOrNull(p.note), TextOrNull(phoneText), TextOrNull(p.email),
                    TextOrNull(p.address), TextOrNull(p.social), TextOrNull(p.url)});
    }
    return person;
  }

 private:
  int64_t AddValue(int64_t person, int64_t property, int64_t label, const Value& value) {
    return values_.Insert({{"record_id", person},
                           {"property", property},
                           {"identifier", identifier_++},
                           {"label", label},
                           {"value", value},
                           {"guid", guids_.Uuid()}});
  }

  void AddAddress(int64_t person, const std::string& address) {
    const int64_t parent = AddValue(person, kAddress, 2, Null{});
    const auto comma = address.find(", ");
    entries_.Insert(
        {{"parent_id", parent}, {"key", int64_t{1}}, {"value", address.substr(0, comma)}});
    if (comma != std::string::npos) {
      entries_.Insert(
          {{"parent_id", parent}, {"key", int64_t{2}}, {"value", address.substr(comma + 2)}});
    }
  }

  RowInserter persons_, values_, entries_;
  std::optional<RowInserter> lastFour_;
  std::optional<Statement> search_;
  Rng& rng_;
  Rng& guids_;
  int64_t identifier_ = 0;
};

}  // namespace

void WriteEraAddressBook(Context& ctx) {
  Rng rng = ctx.rng.Fork(2);
  Rng guids = rng.Fork(12);
  const bool search = ctx.options.addressBook != "abperson";
  KeyDatabase key;
  key.name = "addressbook";
  key.domain = "HomeDomain";
  key.relativePath = "Library/AddressBook/AddressBook.sqlitedb";
  key.stagingPath = (ctx.staging / "AddressBook.sqlitedb").string();
  Database db(key.stagingPath);
  AddPhoneFunctions(db, &guids);
  db.Exec(EmbeddedSchema(search ? ctx.era->addressBookSchema : kAddressBookWithoutSearch));
  if (ctx.options.wal) db.StartLog();
  const std::string content = "ABPersonFullTextSearch_content";
  db.Exec("BEGIN");
  AddBookRows(db, rng, guids);
  {
    BookWriter w(db, search, rng, guids);
    const int64_t created = ctx.backupTime - kSeconds1970To2001 - 900LL * 86400;
    for (size_t i = 0; i < ctx.people.size(); ++i) {
      if (w.Add(ctx.people[i], created) != PersonRowId(i))
        throw std::logic_error("address book rows out of order");
    }
  }
  db.Exec("COMMIT");

  if (search) RecordTable(db, key, content, ContentColumns(ctx.era->contentColumns));
  RecordTable(db, key, "ABPerson", {"First", "Last", "Organization", "CreationDate"});
  RecordTable(db, key, "ABMultiValue", {"record_id", "property", "identifier", "label", "value"});

  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    std::set<int64_t> keep;
    for (int64_t id = 1; id <= 9; ++id)
      keep.insert(id);
    auto doomed = ChooseDeletions(db, key.Table(search ? content : "ABPerson"),
                                  ctx.profile.contactDeletes, {}, keep, rng);
    // Every book holds at least one deleted person.
    if (doomed.empty() && ctx.people.size() > keep.size())
      doomed.insert(PersonRowId(ctx.people.size() - 1));
    std::set<int64_t> uids;
    {
      Statement st(db.handle(), "SELECT UID FROM ABMultiValue WHERE record_id=?");
      for (int64_t id : doomed) {
        st.Bind({id});
        while (st.Step())
          uids.insert(std::get<int64_t>(st.Column(0)));
      }
    }
    // The phone removes the person, its search row, its values and their parts together.
    if (search) DeleteRows(db, key.Table(content), doomed, "ABPersonFullTextSearch", "docid");
    DeleteRows(db, key.Table("ABPerson"), doomed, "ABPerson");
    Statement delEntries(db.handle(), "DELETE FROM ABMultiValueEntry WHERE parent_id=?");
    for (int64_t uid : uids)
      delEntries.Run({uid});
    DeleteRows(db, key.Table("ABMultiValue"), uids, "ABMultiValue");
    db.Exec("COMMIT");
  }
  if (ctx.options.wal) UpdateInLog(ctx, db, key, search ? content : std::string());
  db.Close();

  for (size_t i = 0; i < ctx.people.size(); ++i) {
    const Person& p = ctx.people[i];
    nlohmann::json f;
    f["first"] = p.first;
    f["last"] = p.last;
    f["company"] = p.organization;
    std::vector<std::string> phones;
    for (const auto& n : p.phones)
      phones.push_back(n.display);
    f["phones"] = phones;
    f["email"] = p.email;
    f["address"] = p.address;
    f["social"] = p.social;
    f["url"] = p.url;
    ctx.expected["contacts"].push_back(
        {"addressbook", search ? content : "ABPerson", PersonRowId(i), std::move(f)});
  }
  if (ctx.options.wal) {
    for (ExpectedRecord& r : ctx.expected["contacts"])
      if (r.rowId == ctx.wal["updated"]["row_id"]) r.fields["company"] = ctx.wal["updated"]["new"];
  }
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
