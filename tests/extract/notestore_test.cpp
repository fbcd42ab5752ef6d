// The note bodies of NoteStore.sqlite: gzip streams made by zlib itself and protocol buffers built
// byte by byte here, read back as plain text; damaged and hostile ones refused cleanly; and a small
// store made by the SQLite library in the phone's own layout, whose notes with unreadable bodies
// are still listed by title.
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/extract/notestore_extract.h"
#include "sqlite_reader/notestore/gunzip.h"
#include "sqlite_reader/notestore/note_document.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Protocol buffer fields, written by hand.
void Varint(Bytes& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}
Bytes Field(uint32_t field, uint64_t value) {
  Bytes out;
  Varint(out, field << 3);
  Varint(out, value);
  return out;
}
Bytes Field(uint32_t field, const Bytes& bytes) {
  Bytes out;
  Varint(out, (field << 3) | 2);
  Varint(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}
Bytes Field(uint32_t field, const std::string& text) {
  return Field(field, Bytes(text.begin(), text.end()));
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct TextRun {
  uint32_t length = 0;
  int style = -1;
  int done = -1;
  std::string attachment;
  std::string uti;
};
TextRun R(uint32_t length, int style = -1, int done = -1, std::string attachment = "",
          std::string uti = "") {
  TextRun r;
  r.length = length;
  r.style = style;
  r.done = done;
  r.attachment = std::move(attachment);
  r.uti = std::move(uti);
  return r;
}

Bytes RunMessage(const TextRun& r) {
  Bytes run = Field(1, r.length);
  if (r.style >= 0) {
    Bytes paragraph = Field(1, static_cast<uint64_t>(r.style));
    if (r.done >= 0)
      paragraph = Cat({paragraph, Field(5, Cat({Field(1, std::string(16, 'u')),
                                                Field(2, static_cast<uint64_t>(r.done))}))});
    run = Cat({run, Field(2, paragraph)});
  }
  if (!r.attachment.empty())
    run = Cat({run, Field(12, Cat({Field(1, r.attachment), Field(2, r.uti)}))});
  return run;
}

Bytes NoteData(const std::string& text, const std::vector<TextRun>& runs) {
  Bytes note = Field(2, text);
  for (const TextRun& r : runs)
    note = Cat({note, Field(5, RunMessage(r))});
  return Field(2, Cat({Field(2, uint64_t{0}), Field(3, note)}));
}

Bytes Gzip(const Bytes& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string PlainText(const std::string& text, const std::vector<TextRun>& runs) {
  NoteDocument note;
  EXPECT_EQ(ParseNoteData(NoteData(text, runs), note), kOk);
  return Utf16ToUtf8(NotePlainText(note, [](std::string_view id, std::string_view uti) {
    return uti == "com.apple.notes.table" ? Utf8ToUtf16("<table " + std::string(id) + ">")
                                          : std::u16string();
  }));
}

TEST(NoteBody, StylesAndAttachmentsBecomeReadableText) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TextRun> runs;
    std::string want;
  };
  const Case cases[] = {
      {"no runs", "Plain\ntext", {}, "Plain\ntext"},
      {"checklist",
       "List\nMilk\nTea",
       {R(5, 0), R(5, 103, 1), R(3, 103, 0)},
       "List\n[x] Milk\n[ ] Tea"},
      {"dotted and dashed", "a\nb\n", {R(2, 100), R(2, 101)}, "\u2022 a\n- b\n"},
      {"numbered, counted anew after a plain line",
       "x\ny\nz\nw",
       {R(2, 102), R(2, 102), R(2), R(1, 102)},
       "1. x\n2. y\nz\n1. w"},
      {"a table in place of its mark",
       "T\n\xEF\xBF\xBC!",
       {R(2), R(1, -1, -1, "ID1", "com.apple.notes.table"), R(1)},
       "T\n<table ID1>!"},
      {"another attachment's mark goes",
       "a\xEF\xBF\xBC"
       "b",
       {R(1), R(1, -1, -1, "P", "public.jpeg"), R(1)},
       "ab"},
      {"runs longer than the text are cut", "ab", {R(100, 103, 1)}, "[x] ab"},
      {"a surrogate pair counts two units",
       "\U0001F9E9\nx",
       {R(3), R(1, 100)},
       "\U0001F9E9\n\u2022 x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlainText(c.text, c.runs), c.want) << c.what;
}

TEST(NoteBody, HostileMessagesAreRefused) {
  const Bytes good = NoteData("Title", {R(5)});
  Bytes cut(good.begin(), good.end() - 2);
  Bytes longer = good;
  longer[1] = 0x7f;  // the document claims more bytes than there are
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"cut short", cut},
      {"length beyond the end", longer},
      {"varint never ends", Bytes(12, 0xff)},
      {"eleven-byte varint", Cat({Bytes{0x08}, Bytes(10, 0x80), Bytes{0x01}})},
      {"field number 0", Bytes{0x02, 0x00}},
      {"group wire type", Bytes{0x13, 0x00}},
      {"no note text", Field(2, Field(3, Field(5, Field(1, uint64_t{3}))))},
      {"nested run damaged",
       Field(2, Field(3, Cat({Field(2, std::string("x")), Field(5, Bytes{0x0a, 0x05})})))},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [what, bytes] = cases[i];
    NoteDocument note;
    EXPECT_EQ(ParseNoteData(bytes, note), kInvalidInput) << what;
    // The framing faults (the first seven) are refused by the table reader too.
    std::vector<std::vector<std::u16string>> rows;
    if (i < 7) {
      EXPECT_EQ(ParseNoteTable(bytes, rows), kInvalidInput) << what;
    }
  }
  NoteDocument note;
  EXPECT_EQ(ParseNoteData(good, note), kOk);
}

TEST(NoteBody, GzipStreamsAreCheckedWhole) {
  const Bytes data = NoteData("Hello", {});
  const Bytes packed = Gzip(data);
  Bytes out;
  ASSERT_EQ(Gunzip(packed, out), kOk);
  EXPECT_EQ(out, data);
  Bytes trailing = packed;
  trailing.push_back(0x00);
  Bytes badSum = packed;
  badSum[badSum.size() - 6] ^= 0x40;  // the CRC-32 of the trailer
  Bytes badMagic = packed;
  badMagic[1] = 0x8c;
  const Bytes cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  const std::vector<std::pair<const char*, Bytes>> bad = {
      {"not gzip", data},
      {"wrong magic", badMagic},
      {"cut in half", cut},
      {"check sum", badSum},
      {"shorter than a header", Bytes{0x1f, 0x8b, 8}}};
  for (const auto& [what, bytes] : bad) {
    EXPECT_EQ(Gunzip(bytes, out), kInvalidInput) << what;
    EXPECT_TRUE(out.empty()) << what;
  }
  EXPECT_EQ(Gunzip(trailing, out), kOk);
  // A stream that unpacks beyond the limit stops there.
  const Bytes big = Gzip(Bytes(1 << 20, 'a'));
  EXPECT_EQ(Gunzip(big, out, 4096), kInvalidInput);
  EXPECT_EQ(Gunzip(big, out), kOk);
}

// The tables of an iOS 17 phone's NoteStore.sqlite.
std::string StoreSchema() {
  FILE* f = std::fopen(QM_SCHEMA_DIR "/device/notestore_ios17.sql", "rb");
  std::string s;
  char buf[4096];
  for (size_t n; f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    s.append(buf, n);
  if (f != nullptr) std::fclose(f);
  return s;
}

// A store in the layout of an iOS 17 phone with a folder and four notes: one readable, one whose
// body is no gzip stream, one whose gzip holds garbage, and a locked one.
TEST(NoteStoreExtract, UnreadableBodiesLeaveTheNoteListed) {
  TestDb db("notestore_unreadable.sqlite");
  const std::string schema = StoreSchema();
  ASSERT_FALSE(schema.empty());
  db.exec(schema);
  db.exec("INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, ZTITLE2, ZFOLDERTYPE) VALUES (1, 'Home', 0)");
  const struct {
    const char* title;
    Bytes data;
    int locked;
  } notes[] = {
      {"Fine", Gzip(NoteData("Fine\nbody", {})), 0},
      {"Not gzip", NoteData("Not gzip\nbody", {}), 0},
      {"Garbage inside", Gzip(Bytes(64, 0xff)), 0},
      {"Secret", Bytes(48, 0x5a), 1},
  };
  int pk = 10;
  for (const auto& n : notes) {
    ++pk;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(),
                                 "INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, ZTITLE1, ZFOLDER, "
                                 "ZNOTEDATA, ZISPASSWORDPROTECTED, ZMODIFICATIONDATE1) VALUES "
                                 "(?, ?, 1, ?, ?, 700000000.5)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(st, 1, pk);
    sqlite3_bind_text(st, 2, n.title, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, pk + 100);
    sqlite3_bind_int(st, 4, n.locked);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(),
                                 "INSERT INTO ZICNOTEDATA (Z_PK, ZNOTE, ZDATA, "
                                 "ZCRYPTOINITIALIZATIONVECTOR) VALUES (?, ?, ?, ?)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(st, 1, pk + 100);
    sqlite3_bind_int(st, 2, pk);
    sqlite3_bind_blob(st, 3, n.data.data(), static_cast<int>(n.data.size()), SQLITE_TRANSIENT);
    if (n.locked) sqlite3_bind_blob(st, 4, "0123456789abcdef", 16, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  db.close();
  std::vector<NoteEntry> found;
  size_t unreadable = 0;
  ASSERT_EQ(extractNoteStore(db.path(), found, nullptr, &unreadable), kOk);
  EXPECT_EQ(unreadable, 2u);
  ASSERT_EQ(found.size(), 4u);
  const char* const bodies[] = {"Fine\nbody", "", "", ""};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(Utf16ToUtf8(found[i].title), notes[i].title);
    EXPECT_EQ(Utf16ToUtf8(found[i].body), bodies[i]) << notes[i].title;
    EXPECT_EQ(Utf16ToUtf8(found[i].folder), "Home");
    EXPECT_EQ(found[i].locked, static_cast<uint32_t>(notes[i].locked));
    EXPECT_EQ(found[i].deleted, 0u);
  }
  // A file that is no database at all is an open error, as for the other stores.
  std::vector<NoteEntry> none;
  EXPECT_NE(extractNoteStore(TempDir() + "/no_such_store.sqlite", none), kOk);
  EXPECT_TRUE(none.empty());
}

// A note row has some 200 columns, so its record header takes 128 bytes or more and its size a
// two-byte varint. Deleted, such a row lies behind a freeblock header that took that varint's
// first byte (a row in the middle of the page), or whole in the gap before the cell content (the
// row at its start): both come back, with their bodies (written as Core Data writes them, with
// their entity numbers).
TEST(NoteStoreExtract, DeletedWideRowsComeBack) {
  TestDb db("notestore_deleted.sqlite");
  db.exec(StoreSchema());
  db.exec("INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, ZTITLE2, ZFOLDERTYPE) VALUES (1, 'Home', 0)");
  for (int i = 1; i <= 6; ++i) {
    const std::string title = "Note number " + std::to_string(i);
    const Bytes data = Gzip(NoteData(title + "\nline " + std::to_string(i), {}));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db.handle(),
                           "INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, Z_ENT, ZTITLE1, ZFOLDER, "
                           "ZNOTEDATA, ZIDENTIFIER, ZMODIFICATIONDATE1) VALUES (?, 12, ?, 1, "
                           "?, ?, 700000000.5)",
                           -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_int(st, 1, 10 + i);
    sqlite3_bind_text(st, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, 100 + i);
    const std::string id = "0000000" + std::to_string(i) + "-AAAA-4BBB-8CCC-DDDDDDDDDDDD";
    sqlite3_bind_text(st, 4, id.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    ASSERT_EQ(
        sqlite3_prepare_v2(
            db.handle(),
            "INSERT INTO ZICNOTEDATA (Z_PK, Z_ENT, Z_OPT, ZNOTE, ZDATA) VALUES (?, 19, 1, ?, ?)",
            -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_int(st, 1, 100 + i);
    sqlite3_bind_int(st, 2, 10 + i);
    sqlite3_bind_blob(st, 3, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  db.exec("DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE Z_PK IN (13, 16)");
  db.exec("DELETE FROM ZICNOTEDATA WHERE Z_PK IN (103, 106)");
  db.close();
  std::vector<NoteEntry> found;
  ASSERT_EQ(extractNoteStore(db.path(), found), kOk);
  std::multiset<std::string> live, deleted;
  for (const NoteEntry& n : found) {
    (n.deleted ? deleted : live)
        .insert(Utf16ToUtf8(n.title + u"|" + n.folder + u"|" + n.date + u"|" + n.body));
  }
  EXPECT_EQ(live.size(), 4u);
  EXPECT_EQ(deleted, (std::multiset<std::string>{
                         "Note number 3|Home|2023-03-08 20:26:40|Note number 3\nline 3",
                         "Note number 6|Home|2023-03-08 20:26:40|Note number 6\nline 6"}));
}

}  // namespace
}  // namespace qm::test
