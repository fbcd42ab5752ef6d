/*
 * Helpers that build unencrypted backup folders on disk and run the built tool against them.
 * TempFolder creates a fresh folder under the system temp directory and, on destruction, removes
 * it and everything inside. WritePlainDbBackup and WritePlainMbdbBackup each write Info.plist and
 * Manifest.plist and store every file's content under its id. The first lists the files in a
 * Manifest.db table and the second in a Manifest.mbdb file, and both return a map from id to
 * content for the checks. RunTool starts the tool with the given arguments and stdin text, then
 * collects its combined output, exit code and lines.
 */
#include "tests/decrypt/test_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/decrypt/mbdb_records.h"
#include "tools/decrypt/plist_node.h"
#include "tools/encrypt/file_record_builder.h"
#include "tools/encrypt/mbdb_writer.h"

namespace qm::test {

TempFolder::TempFolder() {
  std::string templ = (std::filesystem::temp_directory_path() / "qm-decrypt-XXXXXX").string();
  // mkdtemp fills in the X's in place and creates the folder. If that fails the run aborts, since
  // no test can go on without the folder.
  if (::mkdtemp(templ.data()) == nullptr) std::abort();
  path_ = templ;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::string PatternBytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  // The seed is mixed once, then each byte is the low 8 bits of a 32-bit state after three
  // shift-and-xor steps. The same seed therefore always gives the same bytes, and a shorter length
  // gives a prefix of a longer one.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

std::string ReadFileOrEmpty(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty string, because a stream that failed to open yields no
  // characters.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& data) {
  // trunc discards any earlier content of the file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

namespace {

void WritePlists(const std::string& folder) {
  WriteFileBytes(folder + "/Info.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                 "\t<key>Device Name</key>\n\t<string>Test Phone</string>\n</dict>\n</plist>\n");
  PlistPtr root(plist_new_dict());
  plist_dict_set_item(root.get(), "IsEncrypted", plist_new_bool(0));
  plist_dict_set_item(root.get(), "Version", plist_new_string("10.0"));
  // Manifest.plist is written as a binary plist, while Info.plist is XML text.
  WriteFileBytes(folder + "/Manifest.plist", ToBinaryPlist(root.get()));
}

}  // namespace

// Writes the content of file `id` in the chosen layout.
void WriteContent(const std::string& folder, const std::string& id, const std::string& content,
                  bool twoLevel) {
  std::string dir = folder;
  if (twoLevel) {
    // In the two-level layout, content goes into a subfolder named by the id's first two
    // characters; for example, id "ab12…" is stored at folder/ab/ab12….
    dir += "/" + id.substr(0, 2);
    std::filesystem::create_directories(dir);
  }
  WriteFileBytes(dir + "/" + id, content);
}

std::map<std::string, std::string> WritePlainDbBackup(const std::string& folder,
                                                      const std::vector<PlainFile>& files,
                                                      bool twoLevel) {
  WritePlists(folder);
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/Manifest.db").c_str(), &db);
  // A HomeDomain/Library row with flags 2 and no record comes first; each file row added below
  // gets flags 1.
  const std::string schema =
      "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, "
      "flags INTEGER, file BLOB);"
      "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);"
      "INSERT INTO Files VALUES ('" +
      MbdbFileId("HomeDomain", "Library") + "', 'HomeDomain', 'Library', 2, NULL);";
  sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr);
  std::map<std::string, std::string> byId;
  for (const PlainFile& f : files) {
    const std::string id = MbdbFileId(f.domain, f.relativePath);
    WriteContent(folder, id, f.content, twoLevel);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Files VALUES (?1, ?2, ?3, 1, ?4)", -1, &stmt, nullptr);
    // SQLITE_TRANSIENT makes SQLite copy each value, so the strings need not outlive the
    // statement.
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, f.domain.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, f.relativePath.c_str(), -1, SQLITE_TRANSIENT);
    // A plain backup's record: an MBFile without EncryptionKey.
    FileRecordFields fields;
    fields.relativePath = f.relativePath;
    fields.size = f.content.size();
    fields.mode = 0100600;
    fields.modified = 1600000000;
    const std::string record = BuildFileRecord(fields);
    sqlite3_bind_blob(stmt, 4, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    // Files with the same domain and path get the same id, and the later content overwrites the
    // earlier one both in the map and on disk.
    byId[id] = f.content;
  }
  sqlite3_close(db);
  return byId;
}

std::map<std::string, std::string> WritePlainMbdbBackup(const std::string& folder,
                                                        const std::vector<PlainFile>& files,
                                                        bool twoLevel) {
  WritePlists(folder);
  Mbdb mbdb;
  mbdb.version = 5;
  // A directory record for Library comes before the files, like the Library row in the Manifest.db
  // layout.
  MbdbRecord dir;
  dir.domain = "HomeDomain";
  dir.path = "Library";
  dir.mode = 040755;
  mbdb.records.push_back(dir);
  std::map<std::string, std::string> byId;
  for (const PlainFile& f : files) {
    MbdbRecord rec;
    rec.domain = f.domain;
    rec.path = f.relativePath;
    rec.mode = 0100644;
    rec.size = f.content.size();
    // Each file record carries one property that has a value, unlike the absent value in the
    // round-trip test.
    rec.properties.push_back({std::string("com.apple.test"), std::string("x")});
    mbdb.records.push_back(rec);
    const std::string id = MbdbFileId(f.domain, f.relativePath);
    WriteContent(folder, id, f.content, twoLevel);
    byId[id] = f.content;
  }
  WriteFileBytes(folder + "/Manifest.mbdb", SerializeMbdb(mbdb));
  return byId;
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdinText) {
  // QM_RUNTIME_DIR is fixed when the test is built, so the tool must sit in that folder under the
  // name "tool".
  const std::string program = std::string(QM_RUNTIME_DIR) + "/tool";
  int in[2], out[2];
  ToolRun run;
  // O_CLOEXEC keeps the original pipe ends out of the child. Only the dup2 copies, which are not
  // close-on-exec, reach the tool, so an extra write end cannot keep the read loop from seeing end
  // of file. If either pipe fails, a default ToolRun is returned.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  // In the child, stdin comes from the input pipe, and stdout and stderr both go to the output
  // pipe, so output holds the two interleaved.
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    // argv starts with the program path and ends with nullptr as execv requires. If execv returns,
    // the child exits with 127, which shows up as that exit code.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The tool reads one line before working, so the whole input fits the pipe buffer.
  if (!stdinText.empty()) {
    [[maybe_unused]] ssize_t n = ::write(in[1], stdinText.data(), stdinText.size());
  }
  ::close(in[1]);
  // Reading until end of file needs every write end closed: the parent closed out[1] above, and
  // the child's copies close when it exits.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0)
    run.output.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal is reported as 128 plus the signal number, so signal 9 gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // getline drops each newline, and a last line without a newline is still kept.
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);)
    run.lines.push_back(line);
  return run;
}

}  // namespace qm::test
