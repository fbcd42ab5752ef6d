#include "results/export/export_index.h"

#include "platform/utf.h"
#include "results/export/html_text.h"

namespace qm {
namespace {

std::string Text(std::string_view utf8) {
  return HtmlEscape(Utf8ToUtf16(utf8));
}

std::string Link(const IndexLink& link) {
  return "<a href=\"" + UrlPath(link.path) + "\">" + Text(link.label) + "</a>";
}

void Fact(std::string& out, const char* name, std::string_view value) {
  out += "      <tr><th>";
  out += name;
  out += "</th><td>";
  out += value.empty() ? std::string("<span class=\"note\">not recorded</span>") : Text(value);
  out += "</td></tr>\n";
}

void Device(std::string& out, const IndexFacts& facts) {
  const BackupInfo& d = facts.device;
  out += "    <section class=\"device\">\n      <h2>Device and backup</h2>\n";
  out += "      <table class=\"facts\"><tbody>\n";
  Fact(out, "Device name", Utf16ToUtf8(d.displayName));
  Fact(out, "Phone number", d.phoneNumber);
  Fact(out, "Serial number", d.serialNumber);
  Fact(out, "Last backup", d.lastBackupDate);
  Fact(out, "Encrypted backup", d.encrypted ? "Yes" : "No");
  Fact(out, "Backup folder", Utf16ToUtf8(d.folderPath));
  Fact(out, "Exported", facts.started);
  Fact(out, "Exported with", facts.program);
  out += "      </tbody></table>\n    </section>\n";
}

void Counts(std::string& out, const IndexFacts& facts) {
  out += "    <section class=\"exported\">\n      <h2>What was exported</h2>\n";
  out += "      <table class=\"counts\">\n";
  out +=
      "        <thead><tr><th>Category</th><th class=\"number\">Live</th>"
      "<th class=\"number\">Deleted</th><th>Items</th></tr></thead>\n        <tbody>\n";
  for (const IndexCategory& c : facts.categories) {
    out += "          <tr><td>";
    out += c.folder.empty() ? Text(c.name) : Link({c.name, c.folder + "/"});
    out += "</td><td class=\"number\">" + std::to_string(c.live) + "</td>";
    if (!c.hasDeleted)
      out += "<td class=\"number note\">\u2014</td>";
    else if (c.deleted > 0)
      out += "<td class=\"number deleted\">" + std::to_string(c.deleted) + "</td>";
    else
      out += "<td class=\"number\">0</td>";
    out += "<td>" + Text(c.unit);
    if (!c.detail.empty()) out += " <span class=\"note\">(" + Text(c.detail) + ")</span>";
    out += "</td></tr>\n";
  }
  out += "        </tbody>\n      </table>\n";
  out +=
      "      <p class=\"note\">Live: read from the app's database as it stands. Deleted: "
      "recovered from the free space of the database, where the phone left it after "
      "deleting it; marked in red, with a dashed border, in every document. Copied files "
      "carry no such mark.</p>\n    </section>\n";
}

void Documents(std::string& out, const IndexFacts& facts) {
  out += "    <section class=\"documents\">\n      <h2>Documents</h2>\n";
  for (const IndexCategory& c : facts.categories) {
    if (c.entries.empty()) continue;
    out += "      <h3>" + Text(c.name) + "</h3>\n      <ul class=\"documents\">\n";
    for (const IndexEntry& e : c.entries) {
      out += "        <li>" + Text(e.name);
      for (size_t i = 0; i < e.links.size(); ++i) {
        out += i == 0 ? ": " : " · ";
        out += Link(e.links[i]);
      }
      out += "</li>\n";
    }
    out += "      </ul>\n";
  }
  out += "    </section>\n";
}

void Check(std::string& out, const IndexFacts& facts) {
  out += "    <section class=\"check\">\n      <h2>Checking this export</h2>\n";
  out += "      <p>" + Link({"export-manifest.csv", facts.manifest}) +
         " lists every file of this export with its size and SHA-256 checksum, with the backup "
         "it came from, the program and the time of the export.</p>\n";
  out += "      <p>" + Link({"SHA256SUMS", facts.checksums}) +
         " holds the same checksums for the command <code>sha256sum -c " + Text(facts.checksums) +
         "</code>, run in this folder: it names any file that is missing or has changed.</p>\n";
  out +=
      "      <p class=\"note\">Copied files keep the modification time that the backup's "
      "manifest records for them. In the tables for spreadsheets (.csv), a cell that begins "
      "with =, +, - or @ starts with an apostrophe, so that no spreadsheet runs it as a "
      "formula.</p>\n    </section>\n";
}

}  // namespace

std::string IndexBody(const IndexFacts& facts) {
  std::string out;
  Device(out, facts);
  Counts(out, facts);
  Documents(out, facts);
  Check(out, facts);
  return out;
}

}  // namespace qm
