// The texts of the user interface: the current language file, chosen in config.ini.
//
// config.ini lies beside the program. An installed program's folder is not the user's to write:
// there, the user's choice of language is kept in a config.ini of the user's own
// ($XDG_CONFIG_HOME/quellmira/), whose default language then wins over the program's.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace qm {

// One section of a language file: control name (or message id) -> text. Keys compare as plain
// UTF-16 strings.
using LanguageSection = std::map<QString, QString>;

// One line of the "Languages" section of config.ini: FileName=DisplayName.
struct LanguageEntry {
  QString fileName;     // base name of the language file in Languages/
  QString displayName;  // shown in the language submenu
};

inline constexpr int kLanguageNameMaxUnits = 63;
inline constexpr size_t kLanguagesSectionUnits = 10240;
inline constexpr int kLanguageLineMaxUnits = 127;
inline constexpr size_t kSectionNamesUnits = 1024;
inline constexpr int kSectionNameMaxUnits = 255;
inline constexpr size_t kSectionUnits = 10240;
inline constexpr int kTextLineMaxUnits = 1023;

class LanguageStore {
 public:
  // The store of this process, created and loaded from ProgramDirectory() on first use.
  static LanguageStore& Instance();
  // Replaces the store of this process by one loaded from `programDir` (ending in '/').
  static LanguageStore& ResetInstance(const QString& programDir);

  // Loads config.ini and the current language file from `programDir` (ending in '/').
  explicit LanguageStore(const QString& programDir);

  // The section `name`; one the file lacks is created empty. A section stays at the same
  // address for the life of the store: a reload only replaces its content.
  LanguageSection& Section(const QString& name);

  // The text of `key`; a missing key is added with an empty text, and that is returned.
  static QString Text(LanguageSection& section, const QString& key);

  const QString& CurrentLanguage() const { return current_; }
  const std::vector<LanguageEntry>& Languages() const { return languages_; }
  const QString& ConfigPath() const { return configPath_; }
  const QString& UserConfigPath() const { return userConfigPath_; }
  const QString& LanguagesDir() const { return languagesDir_; }

  // Stores `fileName` as the default language in config.ini (only that key changes), reads it
  // back and reloads the texts. The language list is not read again. The user's own config.ini
  // is written when it already names a language, or when the program's cannot be written.
  // Returns 0 or the write's error code (the texts are reloaded either way from what the files
  // then hold).
  int SetLanguage(const QString& fileName);

 private:
  void ReadCurrentLanguage();
  void LoadLanguageFile();

  QString configPath_;
  QString userConfigPath_;
  QString languagesDir_;
  QString current_;
  std::vector<LanguageEntry> languages_;
  std::map<QString, std::unique_ptr<LanguageSection>> table_;
};

}  // namespace qm
