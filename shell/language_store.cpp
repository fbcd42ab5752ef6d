#include "shell/language_store.h"

#include <QStandardPaths>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "shell/program_directory.h"

namespace qm {
namespace {

std::unique_ptr<LanguageStore>& InstanceSlot() {
  static std::unique_ptr<LanguageStore> store;
  return store;
}

std::string Bytes(const QString& s) {
  return s.toUtf8().toStdString();
}
QString FromBytes(const std::string& s) {
  return QString::fromUtf8(s.data(), s.size());
}

QString UserConfigFile() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base.isEmpty() ? QString() : base + QStringLiteral("/quellmira/config.ini");
}

// The default language that the INI file at `path` names; empty when it names none.
QString DefaultLanguageIn(const QString& path) {
  if (path.isEmpty()) return QString();
  IniFile config;
  if (config.Load(Bytes(path)) != 0) return QString();
  return FromBytes(config.ReadString("DefaultLanguage", "Default", "", kLanguageNameMaxUnits));
}

}  // namespace

LanguageStore& LanguageStore::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) slot = std::make_unique<LanguageStore>(QString::fromStdString(ProgramDirectory()));
  return *slot;
}

LanguageStore& LanguageStore::ResetInstance(const QString& programDir) {
  auto& slot = InstanceSlot();
  slot = std::make_unique<LanguageStore>(programDir);
  return *slot;
}

LanguageStore::LanguageStore(const QString& programDir)
    : configPath_(programDir + QStringLiteral("config.ini")),
      userConfigPath_(UserConfigFile()),
      languagesDir_(programDir + QStringLiteral("Languages/")) {
  ReadCurrentLanguage();
  IniFile config;
  config.Load(Bytes(configPath_));
  for (const std::string& line : config.SectionLines("Languages", kLanguagesSectionUnits)) {
    QString text = FromBytes(line);
    if (text.size() > kLanguageLineMaxUnits) continue;  // longer lines are left out whole
    qsizetype eq = text.indexOf(QLatin1Char('='));
    languages_.push_back(eq < 0 ? LanguageEntry{text, QString()}
                                : LanguageEntry{text.left(eq), text.mid(eq + 1)});
  }
  LoadLanguageFile();
}

void LanguageStore::ReadCurrentLanguage() {
  current_ = DefaultLanguageIn(userConfigPath_);
  if (!current_.isEmpty()) return;
  IniFile config;
  config.Load(Bytes(configPath_));
  current_ =
      FromBytes(config.ReadString("DefaultLanguage", "Default", "English", kLanguageNameMaxUnits));
}

LanguageSection& LanguageStore::Section(const QString& name) {
  auto& slot = table_[name];
  if (!slot) slot = std::make_unique<LanguageSection>();
  return *slot;
}

QString LanguageStore::Text(LanguageSection& section, const QString& key) {
  return section[key];  // inserts an empty text for a missing key
}

int LanguageStore::SetLanguage(const QString& fileName) {
  const bool userChose = !DefaultLanguageIn(userConfigPath_).isEmpty();
  int rc = 0;
  if (!userChose)
    rc = IniWriteString(Bytes(configPath_), "DefaultLanguage", "Default", Bytes(fileName));
  if ((userChose || rc != 0) && !userConfigPath_.isEmpty()) {
    const std::string user = Bytes(userConfigPath_);
    MakeDirectories(user.substr(0, user.rfind('/')), 0700);
    rc = IniWriteString(user, "DefaultLanguage", "Default", Bytes(fileName));
  }
  ReadCurrentLanguage();
  LoadLanguageFile();
  return rc;
}

void LanguageStore::LoadLanguageFile() {
  for (auto& [name, section] : table_)
    section->clear();
  // A language name is a base name inside Languages/; one that leaves the folder loads nothing.
  if (current_.contains(QLatin1Char('/')) || current_ == QLatin1String("..")) return;
  IniFile file;
  if (file.Load(Bytes(languagesDir_ + current_ + QStringLiteral(".ini"))) != 0) return;
  for (const std::string& rawName : file.SectionNames(kSectionNamesUnits)) {
    QString name = FromBytes(rawName);
    if (name.size() > kSectionNameMaxUnits) continue;
    LanguageSection& section = Section(name);
    for (const std::string& rawLine : file.SectionLines(rawName, kSectionUnits)) {
      QString line = FromBytes(rawLine);
      if (line.size() > kTextLineMaxUnits) continue;  // longer lines are left out whole
      qsizetype eq = line.indexOf(QLatin1Char('='));
      QString key = eq < 0 ? line : line.left(eq);
      QString text = eq < 0 ? line : line.mid(eq + 1);
      section.emplace(key, text);  // the first line of a key wins
    }
  }
}

}  // namespace qm
