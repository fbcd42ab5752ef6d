#include "results/export/conversation_writers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/utf.h"
#include "results/export/document_file.h"
#include "results/export/html_text.h"

namespace qm {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The fields a message block and a transcript entry need, for either kind of message.
struct MessageView {
  bool deleted;
  bool fromMe;
  std::u16string_view date;
  std::u16string_view name;
  std::u16string_view phone;
  std::u16string_view text;
};

MessageView View(const SmsMessage& m) {
  return {m.deleted != 0, m.isFromMe != 0, m.date, m.contactName, m.address, m.text};
}
MessageView View(const WaMessage& m) {
  return {m.deleted != 0, m.isFromMe != 0, m.date, m.senderName, m.senderId, m.text};
}

bool KnownName(std::u16string_view name) {
  return !name.empty() && name != u"Unknown";
}

void AppendBlock(const MessageView& m, std::string& page) {
  page += "<div class=\"date\">Date: ";
  page += HtmlEscape(m.date);
  if (m.fromMe) {
    page += " Me:</div>\r\n";
    page += m.deleted ? "<div class=\"del_send_msg\">" : "<div class=\"send_msg\">";
  } else {
    page += ' ';
    page += HtmlEscape(KnownName(m.name) ? m.name : m.phone);
    page += ":</div>\r\n";
    page += m.deleted ? "<div class=\"del_recv_msg\">" : "<div class=\"recv_msg\">";
  }
  page += HtmlEscapeKeepBreaks(m.text);
  page += "</div>\r\n";
}

template <typename Message>
int WriteHtml(const std::string& path, const std::string& header, const std::string& tail,
              const std::vector<Message>& messages, CopyProgressCallback cb, void* user) {
  const std::u16string shown_path = Utf8ToUtf16(path);
  DocumentFile file;
  if (int code = file.Open(path)) {
    if (cb) cb(user, 100, code, shown_path);
    return code;
  }
  std::string page = header;
  const int64_t total = static_cast<int64_t>(messages.size());
  int64_t written = 0;
  int answer = 0;
  for (const Message& message : messages) {
    AppendBlock(View(message), page);
    ++written;
    // The report of the last message waits until the page is on disk: 100 means done.
    if (written < total && cb) {
      answer = cb(user, static_cast<int>(written * 100 / total), 0, shown_path);
      if (answer != 0) break;
    }
  }
  page += tail;
  if (int code = file.Commit(page)) {
    if (cb) cb(user, 100, code, shown_path);
    return code;
  }
  if (answer == 0 && total > 0 && cb) answer = cb(user, 100, 0, shown_path);
  return answer;
}

// A UTF-8 text file with a byte-order mark. Close reports the first error of its writes.
class TextFile {
 public:
  ~TextFile() {
    if (f_) std::fclose(f_);
  }
  int Open(const std::string& path) {
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) return errno ? errno : EIO;
    Put(kBom);
    return 0;
  }
  void Put(std::string_view bytes) {
    if (code_ == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
      code_ = errno ? errno : EIO;
  }
  void Flush() {
    if (code_ == 0 && std::fflush(f_) != 0) code_ = errno ? errno : EIO;
  }
  int Close() {
    FILE* f = f_;
    f_ = nullptr;
    if (std::fclose(f) != 0 && code_ == 0) code_ = errno ? errno : EIO;
    return code_;
  }

 private:
  FILE* f_ = nullptr;
  int code_ = 0;
};

// One "%10s: %s\n" line: the label right-aligned in ten characters.
void TxtLine(TextFile& file, std::string_view label, std::u16string_view value, bool last) {
  std::string line;
  if (label.size() < 10) line.append(10 - label.size(), ' ');
  line += label;
  line += ": ";
  line += Utf16ToUtf8(value);
  line += last ? "\n\n" : "\n";
  file.Put(line);
}

template <typename Message>
int WriteTxt(const std::string& path, const std::vector<Message>& messages) {
  TextFile file;
  if (int code = file.Open(path)) return code;
  for (const Message& message : messages) {
    MessageView m = View(message);
    std::u16string who(m.phone);
    if (KnownName(m.name)) who = std::u16string(m.name) + u"(" + who + u")";
    TxtLine(file, m.fromMe ? "To" : "From", who, false);
    TxtLine(file, "Data", m.date, false);
    TxtLine(file, "Content", m.text, true);
    file.Flush();
  }
  return file.Close();
}

// A field as RFC 4180 wants it: quoted, with inner quotes doubled, when it holds a comma, a quote
// or a line break; as it is otherwise.
std::string CsvField(std::u16string_view text) {
  std::string utf8 = Utf16ToUtf8(text);
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

int WriteSmsHtml(const std::string& path, const std::string& header, const std::string& tail,
                 const std::vector<SmsMessage>& messages, CopyProgressCallback cb, void* user) {
  return WriteHtml(path, header, tail, messages, cb, user);
}

int WriteSmsTxt(const std::string& path, const std::vector<SmsMessage>& messages) {
  return WriteTxt(path, messages);
}

int WriteWhatsAppHtml(const std::string& path, const std::string& header, const std::string& tail,
                      const std::vector<WaMessage>& messages, CopyProgressCallback cb, void* user) {
  return WriteHtml(path, header, tail, messages, cb, user);
}

int WriteWhatsAppTxt(const std::string& path, const std::vector<WaMessage>& messages) {
  return WriteTxt(path, messages);
}

int WriteWhatsAppCsv(const std::string& path, const std::vector<WaMessage>& messages) {
  TextFile file;
  if (int code = file.Open(path)) return code;
  file.Put("Chats,Name/Phone,Date,Type,Content\n");
  for (const WaMessage& m : messages) {
    std::string line = CsvField(m.senderName);
    line += ',';
    line += CsvField(m.senderId);
    line += ',';
    line += CsvField(m.date);
    line += m.isFromMe ? ",Send," : ",Received,";
    line += CsvField(m.text);
    line += '\n';
    file.Put(line);
  }
  return file.Close();
}

}  // namespace qm
