// notes.sqlite of the eras that still have it (iOS 6 to 9): ZNOTE of 19 or 20 columns and
// ZNOTEBODY, joined as Core Data joins them (ZNOTE.ZBODY = ZNOTEBODY.Z_PK, ZNOTEBODY.ZOWNER =
// ZNOTE.Z_PK), dates as REAL seconds since 2001.
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/row_insert.h"
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

namespace {

constexpr int64_t kNoteEntity = 5, kBodyEntity = 6;

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The note's HTML as plain text: the entities the notes app writes, then the line tags; the
// ampersand comes last so that nothing is replaced twice.
std::string PlainText(std::string html) {
  const std::pair<const char*, const char*> rules[] = {
      {"&#39;", "'"}, {"&quot;", "\""}, {"&lt;", "<"},  {"&gt;", ">"}, {"&nbsp;", " "},
      {"&amp;", "&"}, {"<div>", "\n"},  {"</div>", ""}, {"<br>", "\n"}};
  for (const auto& [from, to] : rules)
    ReplaceAll(html, from, to);
  return html;
}

std::string Summary(const std::string& text) {
  std::string s;
  for (char c : text)
    s.push_back(c == '\n' ? ' ' : c);
  return Utf8Prefix(s, 60);
}

}  // namespace

void WriteEraNotes(Context& ctx) {
  if (ctx.era->notesSchema.empty()) return;
  Rng rng = ctx.rng.Fork(4);
  KeyDatabase key;
  key.name = "notes";
  key.domain = "HomeDomain";
  key.relativePath = "Library/Notes/notes.sqlite";
  key.stagingPath = (ctx.staging / "notes.sqlite").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(ctx.era->notesSchema));
  db.Exec("BEGIN");
  RowInserter(db, "ZACCOUNT")
      .Insert({{"Z_PK", int64_t{1}},
               {"Z_ENT", int64_t{2}},
               {"Z_OPT", int64_t{1}},
               {"ZTYPE", int64_t{0}},
               {"ZDEFAULTSTORE", int64_t{1}},
               {"ZACCOUNTIDENTIFIER", std::string("local")},
               {"ZNAME", std::string("On My iPhone")}});
  RowInserter(db, "ZSTORE")
      .Insert({{"Z_PK", int64_t{1}},
               {"Z_ENT", int64_t{4}},
               {"Z_OPT", int64_t{1}},
               {"ZACCOUNT", int64_t{1}},
               {"ZEXTERNALIDENTIFIER", std::string("LocalNoteStore")},
               {"ZNAME", std::string("Notes")}});
  RowInserter notes(db, "ZNOTE");
  RowInserter bodies(db, "ZNOTEBODY");
  struct Made {
    int64_t pk, bodyPk;
    NoteText text;
    double modified;
  };
  std::vector<Made> made;
  std::vector<int64_t> longBodies;
  std::set<int64_t> keep;
  const int count = ctx.profile.notes;
  const double start = static_cast<double>(ctx.backupTime - kSeconds1970To2001 - 700LL * 86400);
  for (int i = 0; i < count; ++i) {
    NoteText note = MakeNote(rng, i);
    const bool longBody =
        i > 1 && static_cast<int>(longBodies.size()) < ctx.profile.longTexts &&
        rng.Below(static_cast<uint64_t>(count)) < static_cast<uint64_t>(ctx.profile.longTexts * 3);
    if (longBody) {
      for (int k = 0; note.html.size() < 6000 + static_cast<size_t>(rng.Below(5000)); ++k) {
        note.html += "<div>Day " + std::to_string(k + 1) +
                     ": walked along the river, coffee at the caf\u00e9, wrote three pages.</div>";
      }
    }
    const int64_t pk = i + 1;
    // Bodies are numbered from the other end, so the two keys of a note differ.
    const int64_t bodyPk = count - i;
    const double created = start + static_cast<double>(rng.Between(0, 600LL * 86400)) + 0.5;
    const double modified =
        created + static_cast<double>(rng.Between(0, 30LL * 86400)) + rng.Fraction();
    notes.Insert({{"Z_PK", pk},
                  {"Z_ENT", kNoteEntity},
                  {"Z_OPT", int64_t{3}},
                  {"ZCONTAINSCJK", int64_t{0}},
                  {"ZCONTENTTYPE", int64_t{0}},
                  {"ZDELETEDFLAG", int64_t{0}},
                  {"ZEXTERNALFLAGS", int64_t{0}},
                  {"ZEXTERNALSEQUENCENUMBER", int64_t{0}},
                  {"ZINTEGERID", 100 + 3 * pk},
                  {"ZISBOOKKEEPINGENTRY", int64_t{0}},
                  {"ZBODY", bodyPk},
                  {"ZSTORE", int64_t{1}},
                  {"ZCREATIONDATE", created},
                  {"ZMODIFICATIONDATE", modified},
                  {"ZGUID", rng.Uuid()},
                  {"ZSUMMARY", Summary(PlainText(note.html))},
                  {"ZTITLE", note.title}});
    made.push_back({pk, bodyPk, note, modified});
    if (longBody) longBodies.push_back(bodyPk);
    if (i < 2) keep.insert(bodyPk);
  }
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    bodies.Insert({{"Z_PK", it->bodyPk},
                   {"Z_ENT", kBodyEntity},
                   {"Z_OPT", int64_t{2}},
                   {"ZOWNER", it->pk},
                   {"ZCONTENT", it->text.html}});
  }
  db.Exec(
      "INSERT INTO Z_PRIMARYKEY VALUES (2, 'Account', 0, 1);"
      "INSERT INTO Z_PRIMARYKEY VALUES (4, 'Store', 0, 1);");
  Statement(db.handle(), "INSERT INTO Z_PRIMARYKEY VALUES (5, 'Note', 0, ?), (6, 'NoteBody', 0, ?)")
      .Run({int64_t{count}, int64_t{count}});
  Statement(db.handle(), "INSERT INTO ZNEXTID VALUES (1, 3, 1, ?)")
      .Run({int64_t{100 + 3 * count + 3}});
  db.Exec("COMMIT");

  RecordTable(db, key, "ZNOTE",
              {"ZINTEGERID", "ZBODY", "ZCREATIONDATE", "ZMODIFICATIONDATE", "ZTITLE", "ZGUID"});
  RecordTable(db, key, "ZNOTEBODY", {"ZOWNER", "ZCONTENT"});

  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    const auto doomedBodies =
        ChooseDeletions(db, key.Table("ZNOTEBODY"), ctx.profile.noteDeletes, longBodies, keep, rng);
    // Most deleted notes lose both rows; every third keeps its title row alive.
    std::set<int64_t> doomedNotes;
    int n = 0;
    for (int64_t bodyPk : doomedBodies) {
      if (n++ % 3 != 1) doomedNotes.insert(count + 1 - bodyPk);
    }
    DeleteRows(db, key.Table("ZNOTEBODY"), doomedBodies, "ZNOTEBODY");
    DeleteRows(db, key.Table("ZNOTE"), doomedNotes, "ZNOTE");
    db.Exec("COMMIT");
  }
  db.Close();
  for (const auto& m : made) {
    nlohmann::json f;
    f["title"] = m.text.title;
    AddDate(f, m.modified, DateBase::kSince2001);
    f["body"] = {{"row_id", m.bodyPk}, {"html", m.text.html}, {"text", PlainText(m.text.html)}};
    ctx.expected["notes"].push_back({"notes", "ZNOTE", m.pk, std::move(f)});
  }
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
