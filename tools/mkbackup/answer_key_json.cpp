// The answer key as JSON; the layout is described in ANSWER_KEY.md.
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/sha1.h"

namespace qm::mkbackup {

namespace {

// Any kind other than file or directory is named "symlink".
const char* KindName(EntryKind k) {
  return k == EntryKind::kFile ? "file" : k == EntryKind::kDirectory ? "directory" : "symlink";
}

// Every row carries its rowid and values. Deleted rows also carry deleted, intact (null when
// undetermined) and their needles as hex.
nlohmann::json TableJson(const KeyTable& t) {
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& r : t.rows) {
    nlohmann::json values = nlohmann::json::array();
    for (const auto& v : r.values)
      values.push_back(ValueToJson(v));
    nlohmann::json row = {{"rowid", r.rowId}, {"values", std::move(values)}};
    if (r.deleted) {
      row["deleted"] = true;
      row["intact"] = r.intact ? nlohmann::json(*r.intact) : nlohmann::json(nullptr);
      nlohmann::json needles = nlohmann::json::array();
      for (const auto& n : r.needles)
        needles.push_back(HexOf(n));
      row["needles"] = std::move(needles);
    }
    rows.push_back(std::move(row));
  }
  return {{"columns", t.columns}, {"rows", std::move(rows)}};
}

// Whether the row a reference names was deleted, from the key's rows.
void MarkReference(nlohmann::json& ref, const std::vector<KeyDatabase>& dbs,
                   const std::string& database, const std::string& table) {
  // References without a row_id are left untouched.
  if (!ref.is_object() || !ref.contains("row_id")) return;
  // The referenced row is looked up by database, table and row id through ExpectedJson, and only
  // its deleted flag is copied.
  const ExpectedRecord probe{database, table, ref["row_id"].get<int64_t>(), {}};
  const nlohmann::json row = ExpectedJson(probe, dbs);
  ref["deleted"] = row["deleted"];
}

// The records a reader must show, per category, for an era's backup.
nlohmann::json ExpectedSection(const Context& ctx) {
  nlohmann::json out = nlohmann::json::object();
  // Contact references point to the full-text content table unless the address book option is
  // "abperson".
  const bool searchTable = ctx.options.addressBook != "abperson";
  for (const auto& [category, records] : ctx.expected) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : records) {
      nlohmann::json e = ExpectedJson(r, ctx.databases);
      if (e.contains("contact")) {
        MarkReference(e["contact"], ctx.databases, "addressbook",
                      searchTable ? "ABPersonFullTextSearch_content" : "ABPerson");
      }
      if (e.contains("body")) {
        MarkReference(e["body"], ctx.databases, "notes", "ZNOTEBODY");
        // Note bodies also copy the referenced body row's intact value, not only its deleted flag.
        const nlohmann::json body = ExpectedJson(
            {"notes", "ZNOTEBODY", e["body"]["row_id"].get<int64_t>(), {}}, ctx.databases);
        e["body"]["intact"] = body["intact"];
      }
      list.push_back(std::move(e));
    }
    out[category] = std::move(list);
  }
  return out;
}

}  // namespace

nlohmann::json BuildAnswerKey(const Context& ctx) {
  const Options& o = ctx.options;
  nlohmann::json key;
  key["format_version"] = 1;
  // The requested options. When an era is set, the block below overwrites message_columns and
  // calls with what the era actually wrote.
  key["generator"] = {
      {"profile", o.profile},
      {"seed", o.seed},
      {"era", o.era},
      {"manifest", o.manifest == ManifestKind::kDb ? "db" : "mbdb"},
      {"layout", o.layout == Layout::kTwoLevel ? "two-level" : "flat"},
      {"message_columns", o.messageColumns},
      {"calls", o.calls == CallStore::kCall ? "call" : "zcallrecord"},
      {"binary_plist", o.binaryPlist},
      {"deletions", o.deletions},
      {"wal", o.wal},
  };
  if (ctx.era) {
    // An era fixes the layouts; the key names the ones it wrote.
    key["generator"]["message_columns"] = ctx.era->messageColumns;
    key["generator"]["calls"] = ctx.era->coreDataCalls ? "zcallrecord" : "call";
    key["generator"]["addressbook"] = o.addressBook;
    key["generator"]["layouts"] = {
        {"message_columns", ctx.era->messageColumns},
        {"message_dates", ctx.era->nanosecondDates ? "nanoseconds" : "seconds"},
        {"content_columns", o.addressBook == "abperson" ? 0 : ctx.era->contentColumns},
        {"call_columns", ctx.era->callColumns},
        {"call_address", ctx.era->callAddressBlob ? "blob" : "text"},
        {"note_columns", ctx.era->noteColumns},
        {"whatsapp_domain", ctx.era->whatsAppDomain},
    };
  }
  key["device"] = ctx.device;
  // The wal section appears only when something was recorded in ctx.wal.
  if (!ctx.wal.is_null()) key["wal"] = ctx.wal;
  nlohmann::json manifest = nlohmann::json::array();
  for (const auto& f : ctx.files.entries()) {
    nlohmann::json e = {{"domain", f.domain},  {"relative_path", f.relativePath},
                        {"file_id", f.fileId}, {"kind", KindName(f.kind)},
                        {"mode", f.mode},      {"size", f.size}};
    // Only regular files get a backup_path, and only symlinks carry a target.
    if (f.kind == EntryKind::kFile) e["backup_path"] = ctx.files.RelativePathOf(f.fileId);
    if (f.kind == EntryKind::kSymlink) e["target"] = f.target;
    manifest.push_back(std::move(e));
  }
  key["manifest"] = std::move(manifest);
  nlohmann::json databases = nlohmann::json::object();
  for (const auto& d : ctx.databases) {
    nlohmann::json tables = nlohmann::json::object();
    for (const auto& t : d.tables)
      tables[t.name] = TableJson(t);
    // The database's file id is computed from its domain and relative path, the same pair the
    // manifest entries list.
    const std::string id = FileIdOf(d.domain, d.relativePath);
    databases[d.name] = {{"domain", d.domain},
                         {"relative_path", d.relativePath},
                         {"file_id", id},
                         {"backup_path", ctx.files.RelativePathOf(id)},
                         {"tables", std::move(tables)}};
  }
  key["databases"] = std::move(databases);
  nlohmann::json media = nlohmann::json::array();
  for (const auto& m : ctx.media) {
    media.push_back({{"domain", m.domain},
                     {"relative_path", m.relativePath},
                     {"file_id", m.fileId},
                     {"backup_path", ctx.files.RelativePathOf(m.fileId)},
                     {"size", m.size},
                     {"category", m.category},
                     {"name", m.name},
                     {"type", m.type},
                     {"app", m.app}});
  }
  key["media"] = std::move(media);
  // The expected section needs an era, since ExpectedSection reads the records kept for it.
  if (ctx.era) key["expected"] = ExpectedSection(ctx);
  return key;
}

}  // namespace qm::mkbackup
