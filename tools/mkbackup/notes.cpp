// The notes database, Library/Notes/notes.sqlite: ZNOTE (title, dates, key) and ZNOTEBODY
// (the HTML body, owned by the note's key).
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

namespace {

constexpr int64_t kNoteEntity = 5;
constexpr int64_t kBodyEntity = 6;

std::string SummaryOf(const std::string& html) {
  std::string s;
  for (size_t i = 0; i < html.size() && s.size() < 64; ++i) {
    if (html[i] == '<') {
      const auto close = html.find('>', i);
      if (close == std::string::npos) break;
      if (!s.empty() && s.back() != ' ') s.push_back(' ');
      i = close;
    } else {
      s.push_back(html[i]);
    }
  }
  s = Utf8Prefix(s, 60);
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

}  // namespace

void WriteNotes(Context& ctx) {
  Rng rng = ctx.rng.Fork(4);
  KeyDatabase key;
  key.name = "notes";
  key.domain = "HomeDomain";
  key.relativePath = "Library/Notes/notes.sqlite";
  key.stagingPath = (ctx.staging / "notes.sqlite").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema("notes"));
  db.Exec("BEGIN");
  db.Exec(
      "INSERT INTO ZACCOUNT VALUES (1, 2, 1, 0, 1, 'local', NULL, 'On My iPhone');"
      "INSERT INTO ZSTORE VALUES (1, 4, 1, 1, 'LocalNoteStore', 'Notes', NULL);");
  Statement insNote(db.handle(),
                    "INSERT INTO ZNOTE (Z_PK, Z_ENT, Z_OPT, ZCONTAINSCJK, ZCONTENTTYPE, "
                    "ZDELETEDFLAG, ZEXTERNALFLAGS, ZISBOOKKEEPINGENTRY, ZSTORE, ZBODY, ZINTEGERID, "
                    "ZCREATIONDATE, ZMODIFICATIONDATE, ZTITLE, ZGUID, ZSUMMARY) "
                    "VALUES (?, ?, 3, 0, 0, 0, 0, 0, 1, ?, ?, ?, ?, ?, ?, ?)");
  Statement insBody(
      db.handle(),
      "INSERT INTO ZNOTEBODY (Z_PK, Z_ENT, Z_OPT, ZOWNER, ZCONTENT) VALUES (?, ?, 2, ?, ?)");
  std::vector<int64_t> longBodies;
  std::set<int64_t> keep;
  const int64_t start = ctx.backupTime - 700LL * 86400;
  for (int i = 0; i < ctx.profile.notes; ++i) {
    NoteText note = MakeNote(rng, i);
    const bool longBody = i > 1 && static_cast<int>(longBodies.size()) < ctx.profile.longTexts &&
                          rng.Below(static_cast<uint64_t>(ctx.profile.notes)) <
                              static_cast<uint64_t>(ctx.profile.longTexts * 3);
    if (longBody) {
      for (int k = 0; note.html.size() < 6000 + static_cast<size_t>(rng.Below(5000)); ++k) {
        note.html += "<div>Day " + std::to_string(k + 1) + ": walked along the river, " +
                     "coffee at the caf\u00e9, wrote three pages.</div>";
      }
    }
    const int64_t pk = i + 1;
    const int64_t integerId = 100 + 3 * pk;  // the note's key differs from its row number
    const int64_t created = start + rng.Between(0, 600LL * 86400);
    const int64_t modified = created + rng.Between(0, 30LL * 86400);
    insNote.Run({pk, kNoteEntity, pk, integerId, created, modified, note.title, rng.Uuid(),
                 SummaryOf(note.html)});
    insBody.Run({pk, kBodyEntity, integerId, note.html});
    if (longBody) longBodies.push_back(pk);
    if (i < 2) keep.insert(pk);
  }
  db.Exec(
      "INSERT INTO Z_PRIMARYKEY VALUES (2, 'Account', 0, 1);"
      "INSERT INTO Z_PRIMARYKEY VALUES (4, 'Store', 0, 1);");
  Statement(db.handle(), "INSERT INTO Z_PRIMARYKEY VALUES (5, 'Note', 0, ?), (6, 'NoteBody', 0, ?)")
      .Run({int64_t{ctx.profile.notes}, int64_t{ctx.profile.notes}});
  Statement(db.handle(), "INSERT INTO ZNEXTID VALUES (1, 3, 1, ?)")
      .Run({int64_t{100 + 3 * ctx.profile.notes + 3}});
  db.Exec("COMMIT");

  RecordTable(db, key, "ZNOTE",
              {"ZINTEGERID", "ZBODY", "ZCREATIONDATE", "ZMODIFICATIONDATE", "ZTITLE", "ZGUID"});
  RecordTable(db, key, "ZNOTEBODY", {"ZOWNER", "ZCONTENT"});

  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    const auto doomedBodies =
        ChooseDeletions(db, key.Table("ZNOTEBODY"), ctx.profile.noteDeletes, longBodies, keep, rng);
    // Most deleted notes lose both rows; every third keeps its title row alive, as when the
    // body was rewritten and its old row dropped.
    std::set<int64_t> doomedNotes;
    int n = 0;
    for (int64_t pk : doomedBodies) {
      if (n++ % 3 != 1) doomedNotes.insert(pk);
    }
    DeleteRows(db, key.Table("ZNOTEBODY"), doomedBodies, "ZNOTEBODY");
    DeleteRows(db, key.Table("ZNOTE"), doomedNotes, "ZNOTE");
    db.Exec("COMMIT");
  }
  db.Close();
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
