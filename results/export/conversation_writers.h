// The documents of one conversation (messages) or one chat (WhatsApp): an HTML page of message
// blocks, a plain-text transcript and, for chats, a CSV table.
//
// HTML writers: the page is `header` + one block per message + `tail`, every record text escaped.
// After each message the callback gets (user, written * 100 / total, 0, path), the report of 100
// only once the page is on disk; a non-zero answer stops adding blocks, the page is still written
// with what it has, and that answer is returned. When the page cannot be created or written the
// callback gets (user, 100, errno, path) and the errno value is returned. `cb` may be null. An
// empty conversation gives a page of header and tail and no report.
//
// TXT and CSV writers: UTF-8 with a byte-order mark; they return 0 or the errno value of the file
// that cannot be written.
#pragma once

#include <string>
#include <vector>

#include "engine/progress_callback.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/whatsapp_records.h"

namespace qm {

int WriteSmsHtml(const std::string& path, const std::string& header, const std::string& tail,
                 const std::vector<SmsMessage>& messages, CopyProgressCallback cb, void* user);
int WriteSmsTxt(const std::string& path, const std::vector<SmsMessage>& messages);

int WriteWhatsAppHtml(const std::string& path, const std::string& header, const std::string& tail,
                      const std::vector<WaMessage>& messages, CopyProgressCallback cb, void* user);
int WriteWhatsAppTxt(const std::string& path, const std::vector<WaMessage>& messages);
// Header "Chats,Name/Phone,Date,Type,Content", then sender name, sender id, date,
// "Send"/"Received", text; fields are quoted when they need it.
int WriteWhatsAppCsv(const std::string& path, const std::vector<WaMessage>& messages);

}  // namespace qm
