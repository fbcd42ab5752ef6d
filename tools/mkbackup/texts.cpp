/*
 * Supplies the sample texts for generated data: fixed chat lines, long multi-part texts built from
 * them, note titles with HTML bodies, and helpers that cut UTF-8 on character boundaries. LongText
 * and MakeNote draw every random choice from the caller's Rng, so the same Rng state gives the
 * same texts. Both UTF-8 helpers find boundaries by passing over continuation bytes, those of the
 * form 10xxxxxx.
 */
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

const std::vector<std::string>& ChatLines() {
  // Built once on the first call; the reference returned stays valid for the rest of the program.
  static const std::vector<std::string> kLines = {
      "Are you coming tonight?",
      "On my way, 10 minutes",
      "Can you pick up milk on the way home?",
      "Sure, anything else?",
      "Happy birthday! \U0001F382\U0001F389",
      "Thanks so much \u2764\ufe0f",
      "Running late, start without me",
      "Did you see the game last night?",
      "Meeting moved to 3pm",
      "Call me when you get this",
      "Where did you park?",
      "The caf\u00e9 on Maple Street at noon?",
      "Bis morgen! Sch\u00f6nen Abend noch",
      "Gr\u00fc\u00dfe aus M\u00fcnchen \u2600\ufe0f",
      "\u4f60\u597d\uff0c\u660e\u5929\u89c1",
      "\u00a1Qu\u00e9 bien! Nos vemos el s\u00e1bado",
      "Your code is 482913",
      "Dinner is ready",
      "I'll send you the photos later",
      "Got it, thanks!",
      "Flight lands at 18:45, terminal 2",
      "Can we move our call to tomorrow?",
      "Don't forget the keys \U0001F511",
      "Ok \U0001F44D",
      "Love you, see you soon",
      "The kids want pizza again \U0001F355",
      "Invoice #2291 is attached, 1\u00a0240,00\u00a0\u20ac",
      "Haha that's hilarious \U0001F602",
      "Is the appointment still on for Friday?",
      "Let me check and get back to you",
  };
  return kLines;
}

std::string Utf8Prefix(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // Example: "café" is 5 bytes (c, a, f, 0xC3, 0xA9). With maxBytes 4, text[4] is 0xA9, a
  // continuation byte, so end steps back to 3 and the result is "caf". Reading text[end] is in
  // range because size exceeds maxBytes here.
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

std::string FirstCharacter(const std::string& text) {
  // Empty text gives end 0 and an empty result; for "é…" end starts at 1, moves over the
  // continuation byte 0xA9 to 2, and returns both bytes.
  size_t end = text.empty() ? 0 : 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;
  return text.substr(0, end);
}

std::string LongText(Rng& rng, size_t minBytes) {
  std::string out = "Long story, here it goes: ";
  const auto& lines = ChatLines();
  int part = 1;
  // Stops only once the text reaches minBytes, so the result can exceed it by up to one numbered
  // part.
  while (out.size() < minBytes) {
    out += "(" + std::to_string(part++) + ") " + rng.Pick(lines) + " ";
  }
  return out;
}

NoteText MakeNote(Rng& rng, int index) {
  static const std::vector<std::string> kTitles = {
      "Groceries",     "Packing list", "Ideas",          "Books to read", "Recipe: pancakes",
      "Meeting notes", "Gift ideas",   "Passwords hint", "Garden plan",   "R\u00e9sum\u00e9 draft"};
  static const std::vector<std::string> kItems = {
      "eggs",          "flour",     "milk",     "butter",  "apples",
      "coffee beans",  "sunscreen", "passport", "charger", "cr\u00e8me fra\u00eeche",
      "Br\u00f6tchen", "tea"};
  NoteText n;
  // Indexes past the title list wrap around and get the index appended: index 12 with 10 titles
  // gives "Ideas 12", while index 9 stays "Résumé draft".
  n.title = kTitles[static_cast<size_t>(index) % kTitles.size()];
  if (index >= static_cast<int>(kTitles.size())) n.title += " " + std::to_string(index);
  n.html = n.title + "<div><br></div>";
  // The bounds 2 and 6 are passed to rng.Between; each item is an independent pick, so an item can
  // repeat.
  const int items = static_cast<int>(rng.Between(2, 6));
  for (int i = 0; i < items; ++i)
    n.html += "<div>" + rng.Pick(kItems) + "</div>";
  // Entities the notes app writes for characters it escapes.
  if (index % 3 == 0) n.html += "<div>Tom &amp; Jerry&#39;s &quot;best&quot; &lt;3</div>";
  // The two extras depend only on the index: index 9 gets both (9 % 3 == 0 and 9 % 4 == 1), index
  // 0 gets only the first, and index 2 gets neither.
  if (index % 4 == 1) n.html += "<div>a &amp;lt; b stays literal&nbsp;here</div>";
  return n;
}

}  // namespace qm::mkbackup
