#include "sqlite_reader/generic_rows.h"

#include <cstring>

#include "platform/status.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/record_values.h"
#include "sqlite_reader/varint.h"

namespace qm {
namespace {

GenericValue ToValue(const RawValue& raw, TextEncoding encoding) {
  GenericValue v;
  const uint64_t t = raw.serialType;
  if ((t >= 1 && t <= 6) || t == 8 || t == 9) {
    v.kind = GenericValue::Kind::kInteger;
    v.integer = SignedInteger(raw);
  } else if (t == 7) {
    v.kind = GenericValue::Kind::kFloat;
    const uint64_t bits = ReadBigEndian(raw.data, 8);
    std::memcpy(&v.real, &bits, sizeof v.real);
  } else if (t >= 12 && (t & 1) == 0) {
    v.kind = GenericValue::Kind::kBlob;
    v.bytes.assign(reinterpret_cast<const char*>(raw.data), raw.size);
  } else if (t >= 13) {
    v.kind = GenericValue::Kind::kText;
    v.bytes = DbTextToUtf8(raw.data, raw.size, encoding);
  }
  return v;
}

}  // namespace

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

int readGenericRows(PageReader& reader, std::string_view table, std::vector<GenericRow>& rows) {
  return readGenericRows(reader, table, [&rows](const GenericRow& row) { rows.push_back(row); });
}

int readGenericRows(PageReader& reader, std::string_view table,
                    const std::function<void(const GenericRow&)>& visit) {
  if (!reader.isOpen()) return kInvalidInput;
  uint32_t root;
  std::string sql;
  TableDeclaration decl;
  if (!reader.findTable(table, root, sql) || !ParseCreateTable(sql, decl) || decl.withoutRowid)
    return kInvalidInput;
  // A root beyond the end of the file loses every row.
  if (reader.noteBeyond(root)) return kShortRead;
  std::vector<uint32_t> leaves;
  const int rc = reader.collectLeavesInKeyOrder(root, leaves);
  std::vector<uint32_t> offsets;
  std::vector<RawValue> values;
  PageBuffer buffer;
  GenericRow row;
  for (const uint32_t leaf : leaves) {
    if (reader.readPage(leaf, buffer) != kOk) continue;
    const uint8_t* page = buffer.data();
    cellOffsets(page, ReadBtreeHeader(page, leaf, reader.usableSize()), reader.usableSize(),
                offsets);
    for (const uint32_t o : offsets) {
      CellPayload cell;
      if (reader.cellPayload(page, o, cell) != kOk || !ParseRecord(cell.bytes, cell.size, values))
        continue;
      row.rowKey = cell.rowKey;
      row.values.assign(static_cast<size_t>(decl.columns), GenericValue());
      for (size_t i = 0; i < values.size() && i < row.values.size(); ++i) {
        row.values[i] = ToValue(values[i], reader.textEncoding());
        if (decl.realAffinity[i] && row.values[i].kind == GenericValue::Kind::kInteger) {
          row.values[i].kind = GenericValue::Kind::kFloat;
          row.values[i].real = static_cast<double>(row.values[i].integer);
        }
      }
      if (decl.rowKeyColumn >= 0) {
        GenericValue& key = row.values[static_cast<size_t>(decl.rowKeyColumn)];
        if (key.kind == GenericValue::Kind::kNull) {
          key.kind = GenericValue::Kind::kInteger;
          key.integer = cell.rowKey;
        }
      }
      visit(row);
    }
  }
  return rc;
}

}  // namespace qm
