// quellmira-cli sqlite rows|recover: a database table as our own page reader sees it.
//   rows <db> <table> [--json]     every live row with all its values, in row-key order
//   recover <db> <table> [--json]  the records of a table that has a decoder: live rows and rows
//                                  recovered from free space, with where each was found
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command_registry.h"
#include "platform/result_status.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/table_shape.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm::cli {
namespace {

using nlohmann::json;

json ValueJson(const GenericValue& v) {
  switch (v.kind) {
    case GenericValue::Kind::kNull:
      return nullptr;
    case GenericValue::Kind::kInteger:
      return v.integer;
    case GenericValue::Kind::kFloat:
      return v.real;
    case GenericValue::Kind::kText:
      return json(v.bytes);
    case GenericValue::Kind::kBlob:
      return HexText(v.bytes);
  }
  return nullptr;
}

std::string ValueText(const GenericValue& v) {
  switch (v.kind) {
    case GenericValue::Kind::kNull:
      return "";
    case GenericValue::Kind::kInteger:
      return std::to_string(v.integer);
    case GenericValue::Kind::kFloat: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v.real);
      return buf;
    }
    case GenericValue::Kind::kText:
      return v.bytes;
    case GenericValue::Kind::kBlob:
      return HexText(v.bytes);
  }
  return "";
}

int OpenOrReport(PageReader& reader, const std::string& path) {
  const int rc = reader.open(path);
  // The reader's code says what kind of failure it is: the system's, or the file's own.
  if (rc != kOk) std::cerr << "cannot read " << Status::OfReaderOpen(rc, path).ToString() << "\n";
  return rc;
}

// Standard output in large writes: rows go out as they are read, and memory stays that of one
// row whatever the size of the table.
class StreamOut {
 public:
  ~StreamOut() { Flush(); }
  std::string& text() { return buffer_; }
  void Done() {
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }

 private:
  static constexpr size_t kFlushBytes = 1 << 16;
  std::string buffer_;
};

void AppendValueText(std::string& out, const GenericValue& v) {
  switch (v.kind) {
    case GenericValue::Kind::kNull:
      return;
    case GenericValue::Kind::kInteger: {
      char buf[24];
      const auto end = std::to_chars(buf, buf + sizeof buf, v.integer).ptr;
      out.append(buf, end);
      return;
    }
    case GenericValue::Kind::kText:
      out += v.bytes;
      return;
    default:
      out += ValueText(v);
  }
}

void RunRows(const std::string& path, const std::string& table, bool asJson) {
  PageReader reader;
  if (OpenOrReport(reader, path) != kOk) {
    ExitCode() = 1;
    return;
  }
  StreamOut out;
  size_t count = 0;
  const int rc = readGenericRows(reader, table, [&](const GenericRow& row) {
    std::string& text = out.text();
    if (asJson) {
      json values = json::array();
      for (const GenericValue& v : row.values)
        values.push_back(ValueJson(v));
      text += count == 0 ? "[" : ",";
      text += values.dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
      for (size_t i = 0; i < row.values.size(); ++i) {
        if (i != 0) text += '|';
        AppendValueText(text, row.values[i]);
      }
      text += '\n';
    }
    ++count;
    out.Done();
  });
  if (rc == kInvalidInput && count == 0) {
    std::cerr << "no table named " << table << " with row keys\n";
    ExitCode() = 1;
    return;
  }
  if (asJson) out.text() += count == 0 ? "[]\n" : "]\n";
  out.Flush();
  if (rc != kOk) {
    std::cerr << "read stopped early (" << rc << ")\n";
    ExitCode() = 1;
  }
}

std::string U8(const std::u16string& s) {
  return Utf16ToUtf8(s);
}

json RecordJson(const SmsMessage& r) {
  return {{"deleted", r.deleted},
          {"isFromMe", r.isFromMe},
          {"rowId", r.rowId},
          {"handleId", r.handleId},
          {"date", U8(r.date)},
          {"address", U8(r.address)},
          {"contactName", U8(r.contactName)},
          {"text", U8(r.text)},
          {"attachmentName", U8(r.attachmentName)}};
}
json RecordJson(const SmsHandle& r) {
  return {{"deleted", r.deleted}, {"rowId", r.rowId}, {"id", U8(r.id)}};
}
json RecordJson(const SmsAttachment& r) {
  return {{"deleted", r.deleted},
          {"rowId", r.rowId},
          {"messageId", r.messageId},
          {"fileName", U8(r.fileName)}};
}
json RecordJson(const AttachmentLink& r) {
  return {{"deleted", r.deleted}, {"attachmentId", r.attachmentId}, {"messageId", r.messageId}};
}
json RecordJson(const ContactEntry& r) {
  return {{"deleted", r.deleted},
          {"email", U8(r.email)},
          {"postalAddress", U8(r.postalAddress)},
          {"socialProfile", U8(r.socialProfile)},
          {"homePage", U8(r.homePage)},
          {"phones", U8(r.phones)},
          {"company", U8(r.company)},
          {"name", U8(r.name)}};
}
json RecordJson(const CallEntry& r) {
  return {{"deleted", r.deleted}, {"isIncoming", r.isIncoming}, {"duration", r.duration},
          {"date", U8(r.date)},   {"address", U8(r.address)},   {"contactName", U8(r.contactName)}};
}
json RecordJson(const NoteEntry& r) {
  return {{"deleted", r.deleted},
          {"noteId", r.noteId},
          {"date", U8(r.date)},
          {"title", U8(r.title)},
          {"body", U8(r.body)}};
}
json RecordJson(const WaMessage& r) {
  return {{"deleted", r.deleted},
          {"isFromMe", r.isFromMe},
          {"rowId", r.rowId},
          {"sessionId", r.sessionId},
          {"memberId", r.memberId},
          {"mediaId", r.mediaId},
          {"date", U8(r.date)},
          {"senderName", U8(r.senderName)},
          {"text", U8(r.text)},
          {"senderId", U8(r.senderId)},
          {"chatNames", U8(r.chatNames)},
          {"chatIds", U8(r.chatIds)},
          {"chatTitle", U8(r.chatTitle)},
          {"extra", U8(r.extra)}};
}
json RecordJson(const WaSession& r) {
  return {{"deleted", r.deleted},
          {"key", r.key},
          {"partnerId", U8(r.partnerId)},
          {"title", U8(r.title)},
          {"memberNames", U8(r.memberNames)},
          {"memberIds", U8(r.memberIds)}};
}
json RecordJson(const WaMember& r) {
  return {{"deleted", r.deleted},
          {"key", r.key},
          {"sessionId", r.sessionId},
          {"memberId", U8(r.memberId)},
          {"memberName", U8(r.memberName)}};
}
json RecordJson(const WaMediaItem& r) {
  return {{"deleted", r.deleted}, {"key", r.key}, {"mediaPath", U8(r.mediaPath)}};
}
json RecordJson(const AbPerson& r) {
  return {{"deleted", r.deleted},
          {"rowId", r.rowId},
          {"first", U8(r.first)},
          {"last", U8(r.last)},
          {"organization", U8(r.organization)}};
}
json RecordJson(const AbMultiValue& r) {
  return {{"deleted", r.deleted},
          {"recordId", r.recordId},
          {"property", r.property},
          {"value", U8(r.value)}};
}

// Where each record goes as soon as it is decoded.
using RecordSink = std::function<void(json&&)>;

template <typename Record>
int ReadRecords(PageReader& reader, const std::string& table, RowDecoder<Record> decode,
                const RecordSink& out) {
  auto sink = [&out](Record&& r, RowSource source) {
    json j = RecordJson(r);
    j["source"] = RowSourceName(source);
    out(std::move(j));
  };
  return readTable<Record>(reader, table, decode, sink);
}

// Reads `table` with its decoder; false when no decoder knows it.
bool ReadKnownTable(PageReader& reader, const std::string& table, const RecordSink& out, int& rc) {
  const auto is = [&table](std::string_view name) { return SameTableName(table, name); };
  if (is("message"))
    rc = ReadRecords<SmsMessage>(reader, table, decodeMessageRow, out);
  else if (is("handle"))
    rc = ReadRecords<SmsHandle>(reader, table, decodeHandleRow, out);
  else if (is("attachment"))
    rc = ReadRecords<SmsAttachment>(reader, table, decodeAttachmentRow, out);
  else if (is("message_attachment_join"))
    rc = ReadRecords<AttachmentLink>(reader, table, decodeAttachmentLinkRow, out);
  else if (is("ABPersonFullTextSearch_content"))
    rc = ReadRecords<ContactEntry>(reader, table, decodeContactRow, out);
  else if (is("ABPerson"))
    rc = ReadRecords<AbPerson>(reader, table, decodePersonRow, out);
  else if (is("ABMultiValue"))
    rc = ReadRecords<AbMultiValue>(reader, table, decodeMultiValueRow, out);
  else if (is("ZCALLRECORD"))
    rc = ReadRecords<CallEntry>(reader, table, decodeCallRecordRow, out);
  else if (is("call"))
    rc = ReadRecords<CallEntry>(reader, table, decodeCallRow, out);
  else if (is("ZNOTE"))
    rc = ReadRecords<NoteEntry>(reader, table, decodeNoteRow, out);
  else if (is("ZNOTEBODY"))
    rc = ReadRecords<NoteEntry>(reader, table, decodeNoteBodyRow, out);
  else if (is("ZWAMESSAGE"))
    rc = ReadRecords<WaMessage>(reader, table, decodeWaMessageRow, out);
  else if (is("ZWACHATSESSION"))
    rc = ReadRecords<WaSession>(reader, table, decodeWaSessionRow, out);
  else if (is("ZWAGROUPMEMBER"))
    rc = ReadRecords<WaMember>(reader, table, decodeWaMemberRow, out);
  else if (is("ZWAMEDIAITEM"))
    rc = ReadRecords<WaMediaItem>(reader, table, decodeWaMediaItemRow, out);
  else
    return false;
  return true;
}

void RunRecover(const std::string& path, const std::string& table, bool asJson) {
  PageReader reader;
  if (OpenOrReport(reader, path) != kOk) {
    ExitCode() = 1;
    return;
  }
  StreamOut out;
  size_t count = 0;
  const RecordSink print = [&](json&& record) {
    std::string& text = out.text();
    if (asJson) {
      text += count == 0 ? "[" : ",";
      text += record.dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
      text += record["source"].get<std::string>();
      for (const auto& [key, value] : record.items()) {
        if (key != "source") text += "\t" + key + "=" + value.dump();
      }
      text += '\n';
    }
    ++count;
    out.Done();
  };
  int rc = kOk;
  if (!ReadKnownTable(reader, table, print, rc)) {
    std::cerr << "no decoder for table " << table << "\n";
    ExitCode() = 1;
    return;
  }
  if (asJson) out.text() += count == 0 ? "[]\n" : "]\n";
  out.Flush();
  if (rc != kOk) {
    std::cerr << "read stopped early (" << rc << ")\n";
    ExitCode() = 1;
  }
}

const CommandRegistration kRegistration([](CLI::App& app) {
  auto* sqlite = app.add_subcommand("sqlite", "Read an SQLite database with our own page reader");
  sqlite->require_subcommand(1);
  struct Args {
    std::string db, table;
    bool json = false;
  };
  static Args rows, recover;
  auto* r = sqlite->add_subcommand("rows", "Every live row of a table, in row-key order");
  r->add_option("db", rows.db, "Database file")->required();
  r->add_option("table", rows.table, "Table name")->required();
  r->add_flag("--json", rows.json, "Print a JSON array of rows");
  r->callback([] { RunRows(rows.db, rows.table, rows.json); });
  auto* v = sqlite->add_subcommand("recover", "Live and recovered records of a known table");
  v->add_option("db", recover.db, "Database file")->required();
  v->add_option("table", recover.table, "Table name")->required();
  v->add_flag("--json", recover.json, "Print a JSON array of records");
  v->callback([] { RunRecover(recover.db, recover.table, recover.json); });
});

}  // namespace
}  // namespace qm::cli
