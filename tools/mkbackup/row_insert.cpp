#include "tools/mkbackup/row_insert.h"

#include <stdexcept>

#include "tools/mkbackup/rng.h"

namespace qm::mkbackup {

RowInserter::RowInserter(Database& db, std::string table) : db_(db), table_(std::move(table)) {
  Statement info(db_.handle(), "PRAGMA table_info(\"" + table_ + "\")");
  info.Bind({});
  while (info.Step())
    columns_.insert(std::get<std::string>(info.Column(1)));
  if (columns_.empty()) throw std::logic_error("no such table: " + table_);
}

int64_t RowInserter::Insert(const NamedValues& values) {
  std::string names, marks;
  std::vector<Value> bound;
  for (const auto& [name, value] : values) {
    if (!Has(name)) continue;
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
    marks += marks.empty() ? "?" : ", ?";
    bound.push_back(value);
  }
  auto& st = statements_[names];
  if (!st) {
    st = std::make_unique<Statement>(
        db_.handle(), "INSERT INTO \"" + table_ + "\" (" + names + ") VALUES (" + marks + ")");
  }
  st->Run(bound);
  return db_.LastRowId();
}

namespace {

void NewGuid(sqlite3_context* context, int, sqlite3_value**) {
  auto* rng = static_cast<Rng*>(sqlite3_user_data(context));
  const std::string guid = rng->Uuid();
  sqlite3_result_text(context, guid.c_str(), static_cast<int>(guid.size()), SQLITE_TRANSIENT);
}

// The address book's triggers pass the new value through this function (the phone also notes
// the change for its sync).
void PassFirstArgument(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc > 0) {
    sqlite3_result_value(context, argv[0]);
  } else {
    sqlite3_result_null(context);
  }
}

// The messages app removes an attachment's file when its row goes; the files of a generated
// backup are written later from what the rows name.
void Nothing(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_null(context);
}

}  // namespace

void AddPhoneFunctions(sqlite3* db, Rng* guids) {
  struct Function {
    const char* name;
    int arguments;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
  };
  const Function functions[] = {{"ab_generate_guid", 0, NewGuid},
                                {"ab_update_value_from_trigger", 3, PassFirstArgument},
                                {"delete_attachment_path", 1, Nothing},
                                {"before_delete_attachment_path", 2, Nothing}};
  for (const auto& f : functions) {
    if (sqlite3_create_function_v2(db, f.name, f.arguments, SQLITE_UTF8, guids, f.body, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
      throw SqliteError(std::string("cannot add the function ") + f.name);
    }
  }
}

}  // namespace qm::mkbackup
