// NoteStore.sqlite of the eras from iOS 9 on: the Notes app's Core Data store, whose accounts,
// folders, notes and attachments are all rows of ZICCLOUDSYNCINGOBJECT, told apart by the
// columns they fill (a folder its ZTITLE2 and ZFOLDERTYPE, a note its ZTITLE1, ZFOLDER and
// ZNOTEDATA, an attachment its ZTYPEUTI and ZNOTE). A note's text is ZICNOTEDATA.ZDATA: a gzip
// stream of a protocol buffer (note_proto.h has the field numbers); a locked note's ZDATA is
// encrypted (AES-GCM with the ZCRYPTO* columns), so only its title row is readable. The folder
// of ZFOLDERTYPE 1 is Recently Deleted; ZMARKEDFORDELETION marks a note the app has thrown away.
// Dates are REAL seconds since 2001: ZMODIFICATIONDATE1, and the creation in ZCREATIONDATE1 or,
// from iOS 15 on, ZCREATIONDATE3.
//
// The layouts are the device schemas of shared/ios-schemas/device (notestore_older.sql for iOS
// 9-13, notestore_ios14.sql, notestore_ios17.sql); the column meanings and field numbers follow
// public forensic descriptions of the Notes store (the "Apple Cloud Notes Parser" write-ups and
// Ciofeca Forensics' articles on the note protobuf and its tables).
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/note_proto.h"
#include "tools/mkbackup/row_insert.h"
#include "tools/mkbackup/typedstream.h"

namespace qm::mkbackup {

namespace {

// Entity numbers of the store's Z_PRIMARYKEY (the reader does not rely on them).
constexpr int64_t kAccountEntity = 14, kAttachmentEntity = 5, kFolderEntity = 15, kNoteEntity = 12,
                  kNoteDataEntity = 19;

struct FolderIdea {
  const char* name;
  int64_t type;  // ZFOLDERTYPE: 0 a folder, 1 Recently Deleted
};
const FolderIdea kFolders[] = {
    {"Notes", 0}, {"Work", 0}, {"Travel \u2708", 0}, {"Recently Deleted", 1}};
constexpr int64_t kRecentlyDeleted = 3;  // index in kFolders

// A note as the generator plans it: its text, runs and what the reader must make of it.
struct NotePlan {
  std::string text;  // note_text; its first line is the title
  std::vector<NoteRun> runs;
  std::string plain;  // the text a reader shows
  size_t folder = 0;
  bool locked = false;
  bool markedForDeletion = false;
  std::vector<std::vector<std::string>> table;  // the embedded table's cells, row by row
};

std::string TitleOf(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// A run of `text` with no style.
NoteRun Plain(const std::string& text) {
  NoteRun r;
  r.length = static_cast<uint32_t>(Utf16Length(text));
  return r;
}
NoteRun Styled(const std::string& text, int32_t style, int32_t done = -1) {
  NoteRun r = Plain(text);
  r.style = style;
  r.done = done;
  return r;
}

NotePlan Checklist() {
  NotePlan p;
  p.text = "Shopping list\nMilk\nBread & butter\nEggs (6)\n";
  p.runs = {Styled("Shopping list\n", 0), Styled("Milk\n", 103, 1),
            Styled("Bread & butter\n", 103, 0), Styled("Eggs (6)\n", 103, 1)};
  p.plain = "Shopping list\n[x] Milk\n[ ] Bread & butter\n[x] Eggs (6)\n";
  return p;
}

NotePlan Formatted() {
  NotePlan p;
  p.text =
      "Meeting notes\nAgenda\nBudget for Q3 <approved>\nHiring \u2013 two posts\nNext "
      "steps: call Ana, book the \"big\" room.";
  NoteRun bold = Plain("Next steps:");
  bold.bold = true;
  p.runs = {Styled("Meeting notes\n", 0),
            Styled("Agenda\n", 1),
            Styled("Budget for Q3 <approved>\n", 100),
            Styled("Hiring \u2013 two posts\n", 100),
            bold,
            Plain(" call Ana, book the \"big\" room.")};
  p.plain =
      "Meeting notes\nAgenda\n\u2022 Budget for Q3 <approved>\n\u2022 Hiring \u2013 two "
      "posts\nNext steps: call Ana, book the \"big\" room.";
  p.folder = 1;
  return p;
}

NotePlan WithTable() {
  NotePlan p;
  const std::string head = "Packing for Lisbon\nWhat to take:\n";
  const std::string tail = "\nDon't forget the charger!";
  p.text = head + "\xEF\xBF\xBC" + tail;
  NoteRun table = Plain("\xEF\xBF\xBC");
  table.attachmentUti = "com.apple.notes.table";
  p.runs = {Styled("Packing for Lisbon\n", 0), Plain("What to take:\n"), table, Plain(tail)};
  p.table = {{"Item", "Count"}, {"Shirts", "4"}, {"Socks \u00e0 pois", "6"}};
  p.plain = head + "Item | Count\nShirts | 4\nSocks \u00e0 pois | 6" + tail;
  p.folder = 2;
  return p;
}

NotePlan Locked() {
  NotePlan p;
  p.text = "Bank PINs\nCard 1234, safe 0815";
  p.runs = {Plain(p.text)};
  p.locked = true;
  return p;
}

// Plain notes of everyday text, the first line their title.
const char* const kPlainNotes[] = {
    "Ideas for the garden\nTomatoes by the wall, herbs in pots, a bench under the apple tree.",
    "Books to read\nDer Zauberberg, \u00c9mile, \u65e5\u672c\u8a9e\u306e\u672c \u2013 ask Jo.",
    "Wi-Fi at the cabin\nNetwork \"Hut-5G\", password on the fridge.",
    "Recipe: pancakes\n250 g flour, 3 eggs, 500 ml milk, pinch of salt.",
    "Car\nNext service at 90 000 km; tyres < 3 mm change.",
    "Gift ideas\nScarf for Mum, puzzle for Leo \U0001F9E9",
    "Quotes\n\"Simplicity is the ultimate sophistication.\"",
    "Running log\nMon 5 km, Wed 7 km, Sat 12 km.",
};

NotePlan PlainNote(int i) {
  NotePlan p;
  p.text = kPlainNotes[static_cast<size_t>(i) % std::size(kPlainNotes)];
  if (i >= static_cast<int>(std::size(kPlainNotes)))
    p.text.insert(p.text.find('\n'), " " + std::to_string(i));
  p.runs = {Styled(TitleOf(p.text) + "\n", 0), Plain(p.text.substr(p.text.find('\n') + 1))};
  p.plain = p.text;
  p.folder = static_cast<size_t>(i) % 3;
  return p;
}

std::vector<NotePlan> PlanNotes(int plainCount) {
  std::vector<NotePlan> plans = {Checklist(), Formatted(), WithTable(), Locked()};
  NotePlan trashed = PlainNote(0);
  trashed.text = "Old idea\nA shop for second-hand bikes.";
  trashed.runs = {Plain(trashed.text)};
  trashed.plain = trashed.text;
  trashed.folder = kRecentlyDeleted;
  plans.push_back(trashed);
  NotePlan thrown = PlainNote(1);
  thrown.text = "Draft letter\nDear landlord, the heating ...";
  thrown.runs = {Plain(thrown.text)};
  thrown.plain = thrown.text;
  thrown.markedForDeletion = true;
  plans.push_back(thrown);
  for (int i = 0; i < plainCount; ++i)
    plans.push_back(PlainNote(i));
  return plans;
}

Blob RandomBytes(Rng& rng, size_t n) {
  Blob b(n);
  for (auto& v : b)
    v = static_cast<uint8_t>(rng.Next());
  return b;
}

}  // namespace

void WriteEraNoteStore(Context& ctx) {
  if (ctx.era == nullptr || ctx.era->noteStoreSchema.empty()) return;
  // Its own sequence, so the other databases come out as they did before it existed.
  Rng rng(ctx.options.seed ^ 0x4E07E570ull);
  KeyDatabase key;
  key.name = "notestore";
  key.domain = ctx.era->noteStoreDomain;
  key.relativePath = ctx.era->noteStorePath;
  key.stagingPath = (ctx.staging / "NoteStore.sqlite").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(ctx.era->noteStoreSchema));
  db.Exec("BEGIN");
  RowInserter objects(db, "ZICCLOUDSYNCINGOBJECT");
  RowInserter datas(db, "ZICNOTEDATA");
  const int64_t account = objects.Insert({{"Z_ENT", kAccountEntity},
                                          {"Z_OPT", int64_t{4}},
                                          {"ZACCOUNTTYPE", int64_t{3}},
                                          {"ZIDENTIFIER", std::string("LocalAccount")},
                                          {"ZNAME", std::string("On My iPhone")}});
  std::vector<int64_t> folders;
  for (const FolderIdea& f : kFolders) {
    folders.push_back(objects.Insert({{"Z_ENT", kFolderEntity},
                                      {"Z_OPT", int64_t{2}},
                                      {"ZFOLDERTYPE", f.type},
                                      {"ZOWNER", account},
                                      {"ZIDENTIFIER", rng.Uuid()},
                                      {"ZTITLE2", std::string(f.name)}}));
  }
  const std::vector<NotePlan> plans = PlanNotes(ctx.profile.notes);
  struct Made {
    int64_t pk, dataPk;
    const NotePlan* plan;
    double created, modified;
  };
  std::vector<Made> made;
  const double start = static_cast<double>(ctx.backupTime - kSeconds1970To2001 - 500LL * 86400);
  const std::string created = ctx.era->creationDate3 ? "ZCREATIONDATE3" : "ZCREATIONDATE1";
  for (const NotePlan& plan : plans) {
    const double createdAt = start + static_cast<double>(rng.Between(0, 450LL * 86400)) + 0.25;
    const double modifiedAt =
        createdAt + static_cast<double>(rng.Between(0, 40LL * 86400)) + rng.Fraction();
    NamedValues note = {{"Z_ENT", kNoteEntity},
                        {"Z_OPT", int64_t{7}},
                        {"ZISPASSWORDPROTECTED", int64_t{plan.locked ? 1 : 0}},
                        {"ZMARKEDFORDELETION", int64_t{plan.markedForDeletion ? 1 : 0}},
                        {"ZFOLDER", folders[plan.folder]},
                        {"ZACCOUNT2", account},
                        {created, createdAt},
                        {"ZMODIFICATIONDATE1", modifiedAt},
                        {"ZIDENTIFIER", rng.Uuid()},
                        {"ZSNIPPET", plan.locked ? std::string() : plan.plain.substr(0, 40)},
                        {"ZTITLE1", TitleOf(plan.text)}};
    if (plan.locked) {
      note.push_back({"ZCRYPTOITERATIONCOUNT", int64_t{20000}});
      note.push_back({"ZCRYPTOSALT", RandomBytes(rng, 16)});
      note.push_back({"ZCRYPTOWRAPPEDKEY", RandomBytes(rng, 24)});
      note.push_back({"ZPASSWORDHINT", std::string("the usual")});
    }
    const int64_t pk = objects.Insert(note);
    std::vector<NoteRun> runs = plan.runs;
    if (!plan.table.empty()) {
      const std::string id = rng.Uuid();
      for (NoteRun& r : runs) {
        if (!r.attachmentUti.empty()) r.attachmentId = id;
      }
      objects.Insert({{"Z_ENT", kAttachmentEntity},
                      {"Z_OPT", int64_t{3}},
                      {"ZNOTE", pk},
                      {"ZIDENTIFIER", id},
                      {"ZTYPEUTI", std::string("com.apple.notes.table")},
                      {"ZMERGEABLEDATA1", Gzip(TableProto(plan.table))}});
    }
    NamedValues data = {{"Z_ENT", kNoteDataEntity}, {"Z_OPT", int64_t{1}}, {"ZNOTE", pk}};
    if (plan.locked) {
      // Encrypted bytes: as random as the cipher's output.
      data.push_back({"ZDATA", RandomBytes(rng, 96)});
      data.push_back({"ZCRYPTOINITIALIZATIONVECTOR", RandomBytes(rng, 16)});
      data.push_back({"ZCRYPTOTAG", RandomBytes(rng, 16)});
    } else {
      data.push_back({"ZDATA", Gzip(NoteProto(plan.text, runs))});
    }
    const int64_t dataPk = datas.Insert(data);
    Statement(db.handle(), "UPDATE ZICCLOUDSYNCINGOBJECT SET ZNOTEDATA=? WHERE Z_PK=?")
        .Run({dataPk, pk});
    made.push_back({pk, dataPk, &plan, createdAt, modifiedAt});
  }
  Statement(db.handle(),
            "INSERT INTO Z_PRIMARYKEY VALUES (?, 'ICAccount', 0, 1), (?, 'ICAttachment', 0, 1), "
            "(?, 'ICNote', 0, ?), (?, 'ICFolder', 0, ?), (?, 'ICNoteData', 0, ?)")
      .Run({kAccountEntity, kAttachmentEntity, kNoteEntity, int64_t(plans.size()), kFolderEntity,
            int64_t(std::size(kFolders)), kNoteDataEntity, int64_t(plans.size())});
  db.Exec("COMMIT");

  RecordTable(db, key, "ZICCLOUDSYNCINGOBJECT", {"ZTITLE1", "ZTITLE2", "ZFOLDER", "ZNOTEDATA"});
  RecordTable(db, key, "ZICNOTEDATA", {"ZNOTE"});

  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    // Only plain notes are deleted; the special ones stay for the views to show.
    std::set<int64_t> keep;
    for (const KeyRow& row : key.Table("ZICCLOUDSYNCINGOBJECT").rows)
      keep.insert(row.rowId);
    const size_t specials = plans.size() - static_cast<size_t>(ctx.profile.notes);
    for (size_t i = specials; i < made.size(); ++i)
      keep.erase(made[i].pk);
    auto doomed = ChooseDeletions(db, key.Table("ZICCLOUDSYNCINGOBJECT"), ctx.profile.noteDeletes,
                                  {}, keep, rng);
    // However few rows the pattern takes, two plain notes are always deleted.
    if (made.size() > specials + 1) doomed.insert(made[specials + 1].pk);
    if (made.size() > specials + 4) doomed.insert(made[specials + 4].pk);
    std::set<int64_t> doomedData;
    for (const Made& m : made) {
      if (doomed.count(m.pk)) doomedData.insert(m.dataPk);
    }
    DeleteRows(db, key.Table("ZICNOTEDATA"), doomedData, "ZICNOTEDATA");
    DeleteRows(db, key.Table("ZICCLOUDSYNCINGOBJECT"), doomed, "ZICCLOUDSYNCINGOBJECT");
    db.Exec("COMMIT");
  }
  db.Close();
  for (const Made& m : made) {
    const NotePlan& plan = *m.plan;
    nlohmann::json f;
    f["title"] = TitleOf(plan.text);
    AddDate(f, m.modified, DateBase::kSince2001);
    f["created_unix"] = static_cast<int64_t>(m.created) + kSeconds1970To2001;
    f["folder"] = kFolders[plan.folder].name;
    f["text"] = plan.locked ? std::string() : plan.plain;
    f["locked"] = plan.locked;
    f["recently_deleted"] = plan.folder == kRecentlyDeleted || plan.markedForDeletion;
    f["data"] = {{"row_id", m.dataPk}};
    ctx.expected["notestore"].push_back({"notestore", "ZICCLOUDSYNCINGOBJECT", m.pk, std::move(f)});
  }
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
