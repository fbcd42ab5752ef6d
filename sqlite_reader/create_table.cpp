#include "sqlite_reader/create_table.h"

#include <string>
#include <vector>

namespace qm {
namespace {

struct Token {
  std::string text;     // identifiers unquoted; punctuation as itself
  bool quoted = false;  // an identifier or string written in quotes
};

bool IsIdentChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// Splits SQL into identifiers, quoted names and strings, numbers and single punctuation marks;
// comments and white space are dropped.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n')
        ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      Token t;
      t.quoted = true;
      ++i;
      while (i < s.size()) {
        if (s[i] == close) {
          if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
            t.text += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += s[i++];
      }
      tokens.push_back(std::move(t));
    } else if (IsIdentChar(c)) {
      Token t;
      while (i < s.size() && IsIdentChar(static_cast<unsigned char>(s[i])))
        t.text += s[i++];
      tokens.push_back(std::move(t));
    } else {
      tokens.push_back(Token{std::string(1, static_cast<char>(c)), false});
      ++i;
    }
  }
  return tokens;
}

bool Is(const Token& t, std::string_view word) {
  if (t.quoted || t.text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const auto lower = [](unsigned char ch) { return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; };
    if (lower(static_cast<unsigned char>(t.text[i])) != lower(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

bool IsConstraintStart(const Token& t) {
  for (const char* w : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                        "COLLATE", "REFERENCES", "GENERATED", "AS"}) {
    if (Is(t, w)) return true;
  }
  return false;
}

bool IsTableConstraint(const Token& t) {
  return Is(t, "CONSTRAINT") || Is(t, "PRIMARY") || Is(t, "UNIQUE") || Is(t, "CHECK") ||
         Is(t, "FOREIGN");
}

// SQLite's affinity rules in their order: INT first, then text, blob, then REAL, else numeric.
char Affinity(std::string type) {
  for (char& c : type)
    c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  const auto has = [&type](const char* w) { return type.find(w) != std::string::npos; };
  if (has("INT")) return 'I';
  if (has("CHAR") || has("CLOB") || has("TEXT")) return 'T';
  if (has("BLOB") || type.empty()) return 'B';
  if (has("REAL") || has("FLOA") || has("DOUB")) return 'R';
  return 'N';
}

}  // namespace

bool ParseCreateTable(std::string_view sql, TableDeclaration& out) {
  out = TableDeclaration{};
  const std::vector<Token> t = Tokenize(sql);
  if (t.size() < 4 || !Is(t[0], "CREATE")) return false;
  size_t i = 0;
  while (i < t.size() && !(t[i].text == "(" && !t[i].quoted))
    ++i;
  if (i == t.size()) return false;
  // Split the column list at commas outside parentheses.
  std::vector<std::vector<Token>> parts(1);
  int depth = 0;
  size_t j = i + 1;
  for (; j < t.size(); ++j) {
    const bool punct = !t[j].quoted;
    if (punct && t[j].text == "(") ++depth;
    if (punct && t[j].text == ")") {
      if (depth == 0) break;
      --depth;
    }
    if (punct && depth == 0 && t[j].text == ",") {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(t[j]);
  }
  if (j == t.size()) return false;
  for (size_t k = j + 1; k + 1 < t.size(); ++k) {
    if (Is(t[k], "WITHOUT") && Is(t[k + 1], "ROWID")) out.withoutRowid = true;
  }
  std::vector<std::string> names;
  std::vector<bool> integerType;
  std::string tablePrimaryKey;
  int tablePrimaryKeyColumns = 0;
  for (const auto& part : parts) {
    if (part.empty()) return false;
    if (IsTableConstraint(part[0])) {
      for (size_t k = 0; k + 2 < part.size(); ++k) {
        if (Is(part[k], "PRIMARY") && Is(part[k + 1], "KEY") && part[k + 2].text == "(") {
          int d = 0;
          for (size_t m = k + 3; m < part.size(); ++m) {
            if (!part[m].quoted && part[m].text == "(") ++d;
            if (!part[m].quoted && part[m].text == ")" && d-- == 0) break;
            if (d == 0 && (m == k + 3 || (!part[m - 1].quoted && part[m - 1].text == ","))) {
              tablePrimaryKey = part[m].text;
              ++tablePrimaryKeyColumns;
            }
          }
        }
      }
      continue;
    }
    names.push_back(part[0].text);
    size_t k = 1;
    std::string type, fullType;
    int typeWords = 0;
    while (k < part.size() && !IsConstraintStart(part[k])) {
      if (part[k].text == "(") {
        while (k < part.size() && part[k].text != ")")
          ++k;
      } else {
        type = part[k].text;
        fullType += type + " ";
        ++typeWords;
      }
      ++k;
    }
    const bool isInteger = typeWords == 1 && Is(Token{type, false}, "INTEGER");
    integerType.push_back(isInteger);
    out.affinity.push_back(Affinity(fullType));
    if (!fullType.empty()) fullType.pop_back();
    out.types.push_back(fullType);
    out.realAffinity.push_back(out.affinity.back() == 'R');
    for (; k + 1 < part.size(); ++k) {
      if (Is(part[k], "PRIMARY") && Is(part[k + 1], "KEY")) {
        const bool desc = k + 2 < part.size() && Is(part[k + 2], "DESC");
        if (isInteger && !desc) out.rowKeyColumn = static_cast<int>(names.size()) - 1;
      }
    }
  }
  if (tablePrimaryKeyColumns == 1) {
    for (size_t c = 0; c < names.size(); ++c) {
      bool same = names[c].size() == tablePrimaryKey.size();
      for (size_t m = 0; same && m < names[c].size(); ++m) {
        const auto lower = [](unsigned char ch) { return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; };
        same = lower(static_cast<unsigned char>(names[c][m])) ==
               lower(static_cast<unsigned char>(tablePrimaryKey[m]));
      }
      if (same && integerType[c]) out.rowKeyColumn = static_cast<int>(c);
    }
  }
  if (out.withoutRowid) out.rowKeyColumn = -1;
  out.columns = static_cast<int>(names.size());
  out.names = names;
  return out.columns > 0;
}

}  // namespace qm
