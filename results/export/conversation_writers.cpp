/*
 * Writes one conversation as an HTML page, a text transcript or, for WhatsApp, a CSV table. The
 * View overloads turn SMS and WhatsApp messages into a common MessageView, so one block layout and
 * one transcript layout serve both kinds. RecipientFor supplies, for WhatsApp only, the chat party
 * that sent messages are attributed to. HTML is built in memory and written by one
 * DocumentFile::Commit, with progress reported through the callback. Text and CSV go through
 * TextFile, which writes a byte-order mark and keeps the first write error for Close. Attachments
 * are matched to messages by position.
 */
#include "results/export/conversation_writers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/utf.h"
#include "results/export/chat_names.h"
#include "results/export/document_file.h"
#include "results/export/html_text.h"

namespace qm {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The fields a message block and a transcript entry need, for either kind of message. `name`
// and `phone` are the sender's for a received message and the recipient's for a sent one.
struct MessageView {
  bool deleted;
  bool fromMe;
  std::u16string_view date;
  std::u16string_view name;
  std::u16string_view phone;
  std::u16string_view text;
  const ShownAttachment* attachment;  // null or one with an empty name: none
};

// An index past the end, or an entry with an empty name, gives null, so a list shorter than the
// messages leaves the later messages without an attachment.
const ShownAttachment* AttachmentAt(const ShownAttachments& attachments, size_t i) {
  return i < attachments.size() && !attachments[i].name.empty() ? &attachments[i] : nullptr;
}

// The recipient of a WhatsApp message the owner sent: the chat's party (a group by name alone).
struct Recipient {
  std::u16string name, phone;
};
// For a group the member numbers are dropped, so a message sent to a group is named by its title
// alone.
Recipient RecipientOf(const WaMessage& m) {
  const ChatParty party = ChatPartyOf(m);
  return {party.name, party.group ? std::u16string() : party.number};
}

// The recipient is ignored: an SMS's contact name and address already name the other party in both
// directions.
MessageView View(const SmsMessage& m, const ShownAttachment* a, const Recipient*) {
  return {m.deleted != 0, m.isFromMe != 0, m.date, m.contactName, m.address, m.text, a};
}
MessageView View(const WaMessage& m, const ShownAttachment* a, const Recipient* to) {
  // A sent WhatsApp message would otherwise carry the owner's sender fields, so the chat party
  // replaces them whenever a recipient is known.
  if (m.isFromMe != 0 && to != nullptr)
    return {m.deleted != 0, true, m.date, to->name, to->phone, m.text, a};
  return {m.deleted != 0, m.isFromMe != 0, m.date, m.senderName, m.senderId, m.text, a};
}

// Sent messages of a chat name its party; a conversation of messages names its partner already.
std::optional<Recipient> RecipientFor(const std::vector<SmsMessage>&) {
  return std::nullopt;
}
std::optional<Recipient> RecipientFor(const std::vector<WaMessage>& messages) {
  // The party is taken from the first message and used for the whole list; an empty list has no
  // recipient.
  if (messages.empty()) return std::nullopt;
  return RecipientOf(messages.front());
}

bool KnownName(std::u16string_view name) {
  // "Unknown", the text ChatPerson uses when nothing is known, counts as no name, so the phone is
  // shown instead.
  return !name.empty() && name != u"Unknown";
}

void AppendAttachment(const ShownAttachment& a, std::string& page) {
  // An empty link means the backup lacks the file, so only its escaped name is shown, with no
  // link.
  if (a.link.empty()) {
    page += "<div class=\"attachment missing\">Attachment not in the backup: ";
    page += HtmlEscape(a.name);
    page += "</div>";
    return;
  }
  const std::string href = UrlPath(a.link);
  // The same href serves both the link and the image source, so a picture opens on its own when
  // clicked.
  if (a.picture) {
    page += "<div class=\"attachment picture\"><a href=\"" + href + "\"><img src=\"" + href +
            "\" alt=\"" + HtmlEscape(a.name) + "\"></a></div>";
  } else {
    page += "<div class=\"attachment file\"><a href=\"" + href + "\">" + HtmlEscape(a.name) +
            "</a></div>";
  }
}

void AppendBlock(const MessageView& m, std::string& page) {
  page += "<div class=\"date\">Date: ";
  page += HtmlEscape(m.date);
  // Sent messages are headed "Me"; received ones show the sender's known name, or else the phone.
  // Deleted messages get the del_ class variants.
  if (m.fromMe) {
    page += " Me:</div>\r\n";
    page += m.deleted ? "<div class=\"del_send_msg\">" : "<div class=\"send_msg\">";
  } else {
    page += ' ';
    page += HtmlEscape(KnownName(m.name) ? m.name : m.phone);
    page += ":</div>\r\n";
    page += m.deleted ? "<div class=\"del_recv_msg\">" : "<div class=\"recv_msg\">";
  }
  // The attachment comes before the text, inside the same message div.
  if (m.attachment != nullptr) AppendAttachment(*m.attachment, page);
  page += HtmlEscapeKeepBreaks(m.text);
  page += "</div>\r\n";
}

template <typename Message>
int WriteHtml(const std::string& path, const std::string& header, const std::string& tail,
              const std::vector<Message>& messages, CopyProgressCallback cb, void* user,
              const ShownAttachments& attachments) {
  const std::u16string shown_path = Utf8ToUtf16(path);
  DocumentFile file;
  if (int code = file.Open(path)) {
    if (cb) cb(user, 100, code, shown_path);
    return code;
  }
  std::string page = header;
  // The count is kept as int64_t so that written * 100 cannot overflow. With 3 messages the loop
  // reports 33 and 66, and 100 follows only after the commit.
  const int64_t total = static_cast<int64_t>(messages.size());
  int64_t written = 0;
  int answer = 0;
  const std::optional<Recipient> to = RecipientFor(messages);
  for (const Message& message : messages) {
    AppendBlock(
        View(message, AttachmentAt(attachments, static_cast<size_t>(written)), to ? &*to : nullptr),
        page);
    ++written;
    // The report of the last message waits until the page is on disk: 100 means done.
    if (written < total && cb) {
      answer = cb(user, static_cast<int>(written * 100 / total), 0, shown_path);
      // A non-zero answer stops adding blocks; the tail is still appended and the partial page is
      // committed.
      if (answer != 0) break;
    }
  }
  page += tail;
  // A failed commit is reported as 100 with its error code, and that code is returned in place of
  // any stop answer.
  if (int code = file.Commit(page)) {
    if (cb) cb(user, 100, code, shown_path);
    return code;
  }
  // The final 100 is sent only when the export was not stopped and there was at least one message,
  // so an empty conversation gets no report.
  if (answer == 0 && total > 0 && cb) answer = cb(user, 100, 0, shown_path);
  return answer;
}

// A UTF-8 text file with a byte-order mark. Close reports the first error of its writes.
class TextFile {
 public:
  // Closes the file when Close was never reached; after a failed Open, f_ is null and nothing is
  // closed.
  ~TextFile() {
    if (f_) std::fclose(f_);
  }
  int Open(const std::string& path) {
    f_ = std::fopen(path.c_str(), "wb");
    // fopen need not set errno, so a zero errno is replaced by EIO, which keeps the failure code
    // non-zero.
    if (!f_) return errno ? errno : EIO;
    Put(kBom);
    return 0;
  }
  void Put(std::string_view bytes) {
    // Once an error is recorded, later writes and flushes are skipped, so only the first error is
    // kept.
    if (code_ == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
      code_ = errno ? errno : EIO;
  }
  void Flush() {
    if (code_ == 0 && std::fflush(f_) != 0) code_ = errno ? errno : EIO;
  }
  // Must only be called after a successful Open. f_ is cleared before fclose so the destructor
  // cannot close the file a second time.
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
  // The label is padded on the left to ten characters: "To" gets eight spaces, and the ten-letter
  // "Attachment" gets none.
  if (label.size() < 10) line.append(10 - label.size(), ' ');
  line += label;
  line += ": ";
  line += Utf16ToUtf8(value);
  line += last ? "\n\n" : "\n";
  file.Put(line);
}

template <typename Message>
int WriteTxt(const std::string& path, const std::vector<Message>& messages, std::string_view zone,
             const ShownAttachments& attachments) {
  TextFile file;
  if (int code = file.Open(path)) return code;
  if (!zone.empty()) {
    file.Put("Times: ");
    file.Put(zone);
    file.Put("\n\n");
  }
  const std::optional<Recipient> to = RecipientFor(messages);
  size_t i = 0;
  for (const Message& message : messages) {
    MessageView m = View(message, AttachmentAt(attachments, i++), to ? &*to : nullptr);
    // `who` is the phone alone, or, for a known name, the name by itself or "name(phone)" when a
    // phone is present.
    std::u16string who(m.phone);
    if (KnownName(m.name))
      who = m.phone.empty() ? std::u16string(m.name) : std::u16string(m.name) + u"(" + who + u")";
    TxtLine(file, m.fromMe ? "To" : "From", who, false);
    TxtLine(file, "Data", m.date, false);
    // The last line of each entry ends with a blank line: the Content line when there is no
    // attachment, otherwise the Attachment line.
    if (m.attachment == nullptr) {
      TxtLine(file, "Content", m.text, true);
    } else {
      TxtLine(file, "Content", m.text, false);
      const ShownAttachment& a = *m.attachment;
      // A copied attachment is shown by its relative link, converted to UTF-16 so it passes
      // through TxtLine.
      TxtLine(file, "Attachment",
              a.link.empty() ? a.name + u" (not in the backup)" : Utf8ToUtf16(a.link), true);
    }
    // Flushing after each message sends the buffered bytes to the file, so a write error is
    // recorded in code_ and returned by Close.
    file.Flush();
  }
  return file.Close();
}

// A field as RFC 4180 wants it: quoted, with inner quotes doubled, when it holds a comma, a quote
// or a line break; as it is otherwise.
std::string CsvField(std::u16string_view text) {
  std::string utf8 = Utf16ToUtf8(text);
  // A field is left bare unless it holds a comma, a quote, a CR or an LF. For example, He said
  // "hi" becomes "He said ""hi""".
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

// The public writers instantiate the two templates, one per message type; the View and
// RecipientFor overloads chosen for that type supply the differences.
int WriteSmsHtml(const std::string& path, const std::string& header, const std::string& tail,
                 const std::vector<SmsMessage>& messages, CopyProgressCallback cb, void* user,
                 const ShownAttachments& attachments) {
  return WriteHtml(path, header, tail, messages, cb, user, attachments);
}

int WriteSmsTxt(const std::string& path, const std::vector<SmsMessage>& messages,
                std::string_view zone, const ShownAttachments& attachments) {
  return WriteTxt(path, messages, zone, attachments);
}

int WriteWhatsAppHtml(const std::string& path, const std::string& header, const std::string& tail,
                      const std::vector<WaMessage>& messages, CopyProgressCallback cb, void* user,
                      const ShownAttachments& attachments) {
  return WriteHtml(path, header, tail, messages, cb, user, attachments);
}

int WriteWhatsAppTxt(const std::string& path, const std::vector<WaMessage>& messages,
                     std::string_view zone, const ShownAttachments& attachments) {
  return WriteTxt(path, messages, zone, attachments);
}

int WriteWhatsAppCsv(const std::string& path, const std::vector<WaMessage>& messages) {
  TextFile file;
  if (int code = file.Open(path)) return code;
  // Lines end with a bare LF. The columns hold, in order, the sender name, the sender id, the
  // date, the direction and the text.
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
