// The documents of one conversation (messages) or one chat (WhatsApp): an HTML page of message
// blocks, a plain-text transcript and, for chats, a CSV table.
//
// HTML writers: the page is `header` + one block per message + `tail`, every record text escaped.
// A message's attachment (when `attachments` names one for it) shows in its block: a picture
// drawn in the page, another file as a link, a file the backup lacks as its name. After each
// message the callback gets (user, written * 100 / total, 0, path), the report of 100 only once
// the page is on disk; a non-zero answer stops adding blocks, the page is still written with what
// it has, and that answer is returned. When the page cannot be created or written the callback
// gets (user, 100, errno, path) and the errno value is returned. `cb` may be null. An empty
// conversation gives a page of header and tail and no report.
//
// TXT and CSV writers: UTF-8 with a byte-order mark; they return 0 or the errno value of the file
// that cannot be written. A transcript given a `zone` opens with the line "Times: <zone>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/progress_callback.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/whatsapp_records.h"

namespace qm {

// What a message's attachment became in the export.
struct ShownAttachment {
  std::u16string name;   // the file's name; empty: the message has none
  std::string link;      // the copy's path relative to the document ('/'-separated, UTF-8);
                         // empty when the backup does not hold the file
  bool picture = false;  // a picture a browser draws
};
// One entry per message of the conversation, in its order; missing entries mean no attachment.
using ShownAttachments = std::vector<ShownAttachment>;

int WriteSmsHtml(const std::string& path, const std::string& header, const std::string& tail,
                 const std::vector<SmsMessage>& messages, CopyProgressCallback cb, void* user,
                 const ShownAttachments& attachments = {});
int WriteSmsTxt(const std::string& path, const std::vector<SmsMessage>& messages,
                std::string_view zone = {}, const ShownAttachments& attachments = {});

// Messages sent by the device owner name the chat's party (ChatPartyOf) as their recipient.
int WriteWhatsAppHtml(const std::string& path, const std::string& header, const std::string& tail,
                      const std::vector<WaMessage>& messages, CopyProgressCallback cb, void* user,
                      const ShownAttachments& attachments = {});
int WriteWhatsAppTxt(const std::string& path, const std::vector<WaMessage>& messages,
                     std::string_view zone = {}, const ShownAttachments& attachments = {});
// Header "Chats,Name/Phone,Date,Type,Content", then sender name, sender id, date,
// "Send"/"Received", text; fields are quoted when they need it.
int WriteWhatsAppCsv(const std::string& path, const std::vector<WaMessage>& messages);

}  // namespace qm
