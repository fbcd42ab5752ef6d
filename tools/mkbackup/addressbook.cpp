// The address book, Library/AddressBook/AddressBook.sqlitedb: ABPerson, its multi-values and
// the full-text table the SQLite library maintains (FTS4), whose _content table holds each
// person's fields as text.
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

namespace {

// Values stored in ABMultiValue.property for each kind of multi-value this writer inserts.
enum Property { kPhone = 3, kEmail = 4, kAddress = 5, kUrl = 22 };

}  // namespace

void WriteAddressBook(Context& ctx) {
  Rng rng = ctx.rng.Fork(2);
  KeyDatabase key;
  key.name = "addressbook";
  key.domain = "HomeDomain";
  key.relativePath = "Library/AddressBook/AddressBook.sqlitedb";
  key.stagingPath = (ctx.staging / "AddressBook.sqlitedb").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema("addressbook"));
  if (ctx.options.wal) db.StartLog();
  db.Exec("BEGIN");
  db.Exec(
      "INSERT INTO _SqliteDatabaseProperties VALUES ('__CPRecordSequenceNumber', '1204');"
      "INSERT INTO _SqliteDatabaseProperties VALUES ('AddressBookUUID', "
      "'5B2B3E6C-2F59-4C1A-9E0E-3B9D9B6C1F20');"
      "INSERT INTO ABStore (Name, Type, StoreInternalIdentifier) VALUES ('Local', 0, 'Local');");
  // The labels are inserted into a fresh table in this order, giving label rowids 1 Mobile, 2
  // Home, 3 Work, 4 iPhone, 5 HomePage. The multi-value inserts below refer to these numbers.
  const char* labels[] = {"_$!<Mobile>!$_", "_$!<Home>!$_", "_$!<Work>!$_", "iPhone",
                          "_$!<HomePage>!$_"};
  for (const char* l : labels) {
    Statement(db.handle(), "INSERT INTO ABMultiValueLabel VALUES (?)").Run({std::string(l)});
  }
  // In the same way, entry key 1 is Street and 2 is City; the address split below uses exactly
  // these two.
  const char* entryKeys[] = {"Street", "City", "Country", "CountryCode"};
  for (const char* k : entryKeys) {
    Statement(db.handle(), "INSERT INTO ABMultiValueEntryKey VALUES (?)").Run({std::string(k)});
  }

  Statement insPerson(db.handle(),
                      "INSERT INTO ABPerson (First, Last, Organization, Note, Kind, CreationDate, "
                      "ModificationDate, FirstSort, LastSort, StoreID, ExternalUUID, "
                      "FirstSortSection, LastSortSection) VALUES (?,?,?,?,0,?,?,?,?,0,?,?,?)");
  Statement insValue(db.handle(),
                     "INSERT INTO ABMultiValue (record_id, property, identifier, label, value) "
                     "VALUES (?,?,?,?,?)");
  Statement insEntry(db.handle(), "INSERT INTO ABMultiValueEntry VALUES (?,?,?)");
  Statement insSearch(
      db.handle(),
      "INSERT INTO ABPersonFullTextSearch (docid, First, Last, Organization, "
      "Note, Phone, Email, Address, SocialProfile, URL) VALUES (?,?,?,?,?,?,?,?,?,?)");
  // Empty strings are stored as NULL rather than as empty text.
  auto text = [](const std::string& s) { return s.empty() ? Value(Null{}) : Value(s); };
  // Dates are seconds since 2001. Creation dates fall in the first 800 days of a window starting
  // 900 days before the backup, so each person is created at least 100 days before backupTime.
  // Modification follows within 30 days.
  const int64_t created = ctx.backupTime - kSeconds1970To2001 - 900LL * 86400;
  for (const auto& p : ctx.people) {
    const int64_t when = created + rng.Between(0, 800LL * 86400);
    // FirstSort is "First Last" and LastSort is "Last First". The section letters fall back to "#"
    // for an empty name.
    const std::string sortFirst = p.first + " " + p.last;
    insPerson.Run({text(p.first), text(p.last), text(p.organization), text(p.note), when,
                   when + rng.Between(0, 86400 * 30), sortFirst, p.last + " " + p.first, rng.Uuid(),
                   std::string(p.first.empty() ? "#" : FirstCharacter(p.first)),
                   std::string(p.last.empty() ? "#" : FirstCharacter(p.last))});
    const int64_t person = db.LastRowId();
    std::string phoneText;
    int identifier = 0;
    // identifier counts across every value of one person, starting at 0. After the post-increment,
    // identifier == 1 only for the first phone, which gets Mobile (1); later phones get iPhone
    // (4). With two phones and an email, the identifiers are 0, 1 and 2.
    for (const auto& n : p.phones) {
      insValue.Run({person, int64_t{kPhone}, int64_t{identifier++},
                    int64_t{identifier == 1 ? 1 : 4}, n.display});
      // The full-text Phone column gathers every spelling of every number, so a search can match
      // any form.
      phoneText += n.Spellings();
    }
    if (!p.email.empty()) {
      insValue.Run({person, int64_t{kEmail}, int64_t{identifier++}, int64_t{2}, p.email});
    }
    if (!p.address.empty()) {
      // An address value holds NULL and keeps its parts as ABMultiValueEntry rows under its rowid.
      // "1 Main St, Springfield" gives Street "1 Main St" and City "Springfield". Without ", ",
      // the whole text goes to Street.
      insValue.Run({person, int64_t{kAddress}, int64_t{identifier++}, int64_t{2}, Null{}});
      const int64_t parent = db.LastRowId();
      const auto comma = p.address.find(", ");
      insEntry.Run({parent, int64_t{1}, p.address.substr(0, comma)});
      if (comma != std::string::npos)
        insEntry.Run({parent, int64_t{2}, p.address.substr(comma + 2)});
    }
    if (!p.url.empty()) {
      insValue.Run({person, int64_t{kUrl}, int64_t{identifier++}, int64_t{5}, p.url});
    }
    // The search row's docid is the person's rowid, which lets deletions match the two tables by
    // id.
    insSearch.Run({person, text(p.first), text(p.last), text(p.organization), text(p.note),
                   text(phoneText), text(p.email), text(p.address), text(p.social), text(p.url)});
  }
  db.Exec("COMMIT");

  // Recorded after the commit, so the key holds the stored values of every row before any
  // deletion. These are the FTS4 _content table's own column names.
  RecordTable(db, key, "ABPersonFullTextSearch_content",
              {"c0First", "c1Last", "c6Organization", "c15Phone", "c16Email", "c17Address",
               "c18SocialProfile", "c19URL"});
  RecordTable(db, key, "ABPerson", {"First", "Last", "Organization", "CreationDate"});

  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    // Persons 1 to 6 are passed as the keep set for ChooseDeletions.
    std::set<int64_t> keep;
    for (int64_t id = 1; id <= 6; ++id)
      keep.insert(id);
    // The candidates are content-table rowids, which equal person rowids through docid, so the
    // same ids serve every table below.
    const auto doomed = ChooseDeletions(db, key.Table("ABPersonFullTextSearch_content"),
                                        ctx.profile.contactDeletes, {}, keep, rng);
    // The phone removes the person, its values and its search row together.
    DeleteRows(db, key.Table("ABPersonFullTextSearch_content"), doomed, "ABPersonFullTextSearch",
               "docid");
    DeleteRows(db, key.Table("ABPerson"), doomed, "ABPerson");
    // Entries are deleted before their ABMultiValue rows. The subquery finds them through
    // record_id, which would match nothing once the parent rows were gone.
    Statement delValues(db.handle(),
                        "DELETE FROM ABMultiValueEntry WHERE parent_id IN "
                        "(SELECT UID FROM ABMultiValue WHERE record_id=?)");
    Statement delMulti(db.handle(), "DELETE FROM ABMultiValue WHERE record_id=?");
    for (int64_t id : doomed) {
      delValues.Run({id});
      delMulti.Run({id});
    }
    db.Exec("COMMIT");
  }
  if (ctx.options.wal) UpdateInLog(ctx, db, key, "ABPersonFullTextSearch_content");
  db.Close();
  // Pushed before FinishDatabase so it works on the element stored in ctx.databases, not on the
  // moved-from local.
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
