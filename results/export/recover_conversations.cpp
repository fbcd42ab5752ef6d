// The recover run's conversations and chats: their pages, transcripts and tables, and the files
// of their attachments copied beside them.
#include <algorithm>

#include "engine/content_type.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/chat_names.h"
#include "results/export/recover_run.h"
#include "results/export/safe_name.h"
#include "results/export/unique_path.h"

namespace qm {
namespace {

// Longest extension a conversation file gets (".html"), kept free when its name is cut.
constexpr size_t kLongestExtension = 5;
// The folder beside a conversation's documents that holds its attachments.
constexpr char kAttachmentFolder[] = "Attachments";

// A folder of the form <name>-<stamp> whose whole name fits one component.
std::string StampedName(std::u16string_view name, const std::string& stamp) {
  return SafeName(name, kMaxComponentBytes - 1 - stamp.size()) + "-" + stamp;
}

template <typename Message>
const std::vector<Message>& MessagesOf(const std::map<int32_t, std::vector<Message>>* chats,
                                       int32_t key) {
  static const std::vector<Message> kNone;
  if (chats == nullptr) return kNone;
  const auto it = chats->find(key);
  return it == chats->end() ? kNone : it->second;
}

// The last component of a device path.
std::u16string BaseName(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Pictures every browser draws.
bool IsPicture(std::string_view type) {
  return type == "jpg" || type == "png" || type == "gif" || type == "bmp" || type == "ico";
}

// A WhatsApp media path standing in for a message's text ("Media/<chat>/...").
bool LooksLikeMediaPath(std::u16string_view text) {
  return text.starts_with(u"Media/") || text.find(u"/Media/") != std::u16string_view::npos;
}

template <typename Message>
void Count(const std::vector<Message>& messages, size_t& live, size_t& deleted) {
  for (const Message& m : messages)
    ++(m.deleted ? deleted : live);
}

}  // namespace

ShownAttachment RecoverRun::CopyAttachment(const std::u16string& source, std::u16string name,
                                           const std::string& folder) {
  ShownAttachment shown;
  shown.name = std::move(name);
  if (source.empty() || input_.source == nullptr) return shown;
  // A file that several messages of one folder share is copied once.
  const auto key = std::make_pair(folder, source);
  if (const auto it = copiedAttachments_.find(key); it != copiedAttachments_.end())
    return it->second;
  const std::string into = JoinPath(folder, kAttachmentFolder);
  MakeDirectories(into);
  const std::string destination = UniqueFilePath(into, shown.name);
  if (destination.empty()) {
    ReportPath(100, EEXIST, JoinPath(into, SafeName(shown.name)));
    return shown;
  }
  if (CopyOut(source, destination, &RecoverRun::ReportAttachment) != kOk) return shown;
  shown.link = std::string(kAttachmentFolder) + "/" + destination.substr(into.size() + 1);
  shown.picture = IsPicture(DetectContentType(destination));
  copiedAttachments_.emplace(key, shown);
  return shown;
}

DeviceFiles* RecoverRun::Files() {
  if (deviceFiles_ == nullptr && input_.engine != nullptr)
    deviceFiles_ = std::make_unique<DeviceFiles>(*input_.engine);
  return deviceFiles_.get();
}

ShownAttachments RecoverRun::SmsAttachments(const std::vector<SmsMessage>& messages,
                                            const std::string& folder) {
  ShownAttachments shown(messages.size());
  for (size_t i = 0; i < messages.size() && !cancelled_; ++i) {
    const std::u16string& name = messages[i].attachmentName;
    if (name.empty()) continue;
    const std::u16string source = Files() ? Files()->MessageAttachment(name) : std::u16string();
    shown[i] = CopyAttachment(source, BaseName(name), folder);
  }
  return shown;
}

ShownAttachments RecoverRun::ChatAttachments(std::vector<WaMessage>& messages,
                                             const std::string& folder) {
  ShownAttachments shown(messages.size());
  for (size_t i = 0; i < messages.size() && !cancelled_; ++i) {
    WaMessage& m = messages[i];
    if (m.mediaId == 0 || m.text.empty()) continue;
    const std::u16string source = Files() ? Files()->WhatsAppMedia(m.text) : std::u16string();
    if (source.empty() && !LooksLikeMediaPath(m.text)) continue;  // a text of its own
    shown[i] = CopyAttachment(source, BaseName(m.text), folder);
    m.text.clear();
  }
  return shown;
}

void RecoverRun::WriteConversation(const SmsMessage& row) {
  const std::u16string person = row.contactName.empty() ? u"Unknown" : row.contactName;
  const std::string folderName = StampedName(person, stamp_);
  const std::string folder = JoinPath(KindFolder(ItemKind::kMessages), folderName);
  MakeDirectories(folder);
  conversationsWritten_ = true;
  const std::u16string base = row.address.empty() ? person : person + u"(" + row.address + u")";
  const std::string stem = SafeName(base, kMaxComponentBytes - kLongestExtension);
  const std::vector<SmsMessage>& messages = MessagesOf(input_.messages, row.handleId);
  const ShownAttachments attachments = SmsAttachments(messages, folder);

  const std::string txt = UniquePath(folder, stem, ".txt");
  if (const int rc = WriteSmsTxt(txt, messages, zone_, attachments)) ReportPath(100, rc, txt);
  WroteIfThere(txt);
  const std::string header = FillPerson(templates_[kSmsDoc].header, person, row.address);
  const std::string html = UniquePath(folder, stem, ".html");
  WriteSmsHtml(html, header, templates_[kSmsDoc].tail, messages, &RecoverRun::Report, this,
               attachments);
  WroteIfThere(html);

  AddMessages(messagesTable_, base, folderName, messages, attachments);
  Tally& tally = tallies_[static_cast<int>(ItemKind::kMessages)];
  ++tally.groups;
  Count(messages, tally.live, tally.deleted);
  tally.entries.push_back(
      {Utf16ToUtf8(base), {{"page", Relative(html)}, {"transcript", Relative(txt)}}});
}

void RecoverRun::WriteChat(const WaMessage& row) {
  const ChatParty party = ChatPartyOf(row);
  const std::u16string person = ChatPerson(party);
  const std::string folderName = StampedName(person, stamp_);
  const std::string folder = JoinPath(KindFolder(ItemKind::kWhatsApp), folderName);
  MakeDirectories(folder);
  const std::string stem = SafeName(person, kMaxComponentBytes - kLongestExtension);
  const std::vector<WaMessage>& messages = MessagesOf(input_.whatsApp, row.sessionId);
  // The pages show a media file in place of the path that stood for its text.
  std::vector<WaMessage> shown = messages;
  const ShownAttachments attachments = ChatAttachments(shown, folder);
  const std::string header = FillPerson(templates_[kWhatsAppDoc].header, party.name, party.number);

  const std::string txt = UniquePath(folder, stem, ".txt");
  if (const int rc = WriteWhatsAppTxt(txt, shown, zone_, attachments)) ReportPath(100, rc, txt);
  WroteIfThere(txt);
  const std::string csv = UniquePath(folder, stem, ".csv");
  if (const int rc = WriteWhatsAppCsv(csv, messages)) ReportPath(100, rc, csv);
  WroteIfThere(csv);
  const std::string html = UniquePath(folder, stem, ".html");
  WriteWhatsAppHtml(html, header, templates_[kWhatsAppDoc].tail, shown, &RecoverRun::Report, this,
                    attachments);
  WroteIfThere(html);

  AddChat(whatsAppTable_, person, folderName, shown, attachments);
  Tally& tally = tallies_[static_cast<int>(ItemKind::kWhatsApp)];
  ++tally.groups;
  Count(messages, tally.live, tally.deleted);
  tally.entries.push_back(
      {Utf16ToUtf8(person),
       {{"page", Relative(html)}, {"transcript", Relative(txt)}, {"table", Relative(csv)}}});
}

}  // namespace qm
