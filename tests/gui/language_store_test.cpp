#include "shell/language_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QRegularExpression>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <memory>

#include "gui_test_env.h"
#include "results/category_tree.h"
#include "results/result_columns.h"
#include "shell/skin_loader.h"

namespace qm {
namespace {

using test::ProgramFolder;

QString Text(LanguageStore& store, const char* section, const char* key) {
  return LanguageStore::Text(store.Section(QString::fromLatin1(section)), QString::fromLatin1(key));
}

TEST(LanguageStoreTest, MissingConfigAndLanguageFile) {
  ProgramFolder folder;
  QFile::remove(folder.path() + QStringLiteral("config.ini"));
  LanguageStore store(folder.path());
  EXPECT_EQ(store.CurrentLanguage(), QStringLiteral("English"));
  EXPECT_TRUE(store.Languages().empty());
  EXPECT_EQ(Text(store, "MenuWnd", "item_help"), QStringLiteral("Help"));

  folder.Write(QStringLiteral("config.ini"), "[DefaultLanguage]\nDefault=Klingon\n");
  LanguageStore missing(folder.path());
  EXPECT_EQ(missing.CurrentLanguage(), QStringLiteral("Klingon"));
  EXPECT_EQ(Text(missing, "Messages", "MSG0401"), QString());
  // A name that leaves the Languages folder loads nothing.
  folder.Write(QStringLiteral("config.ini"), "[DefaultLanguage]\nDefault=../Languages/English\n");
  LanguageStore escaping(folder.path());
  EXPECT_EQ(Text(escaping, "Messages", "MSG0401"), QString());
}

TEST(LanguageStoreTest, LookupRulesOfTheLanguageFile) {
  ProgramFolder folder;
  const QByteArray longSection(256, 'S');
  folder.Write(QStringLiteral("Languages/English.ini"),
               "[PageItunesBackup]\n"
               "BtnNext1=\n"
               "BtnSelDir=First\n"
               "BtnSelDir=Second\n"
               "NoEquals\n"
               "Url=a=b\n"
               "Long=" +
                   QByteArray(1019, 'x') +
                   "\n"  // 1024 characters: left out
                   "Fits=" +
                   QByteArray(1018, 'y') +
                   "\n"  // 1023 characters: kept
                   "[" +
                   longSection +
                   "]\nk=v\n"
                   "[" +
                   longSection.left(255) + "]\nk=w\n");
  LanguageStore store(folder.path());
  LanguageSection& page = store.Section(QStringLiteral("PageItunesBackup"));
  EXPECT_TRUE(page.count(QStringLiteral("BtnNext1")));
  EXPECT_EQ(page[QStringLiteral("BtnNext1")], QString());
  EXPECT_EQ(page[QStringLiteral("BtnSelDir")], QStringLiteral("First"));
  EXPECT_EQ(page[QStringLiteral("NoEquals")], QStringLiteral("NoEquals"));
  EXPECT_EQ(page[QStringLiteral("Url")], QStringLiteral("a=b"));
  EXPECT_FALSE(page.count(QStringLiteral("Long")));
  EXPECT_EQ(page[QStringLiteral("Fits")].size(), 1018);
  EXPECT_EQ(Text(store, longSection.constData(), "k"), QString());
  EXPECT_EQ(LanguageStore::Text(store.Section(QString::fromLatin1(longSection.left(255))),
                                QStringLiteral("k")),
            QStringLiteral("w"));

  // A missing section is created empty and stays at one address; a missing key is added.
  LanguageSection& messages = store.Section(QStringLiteral("Messages"));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(LanguageStore::Text(messages, QStringLiteral("MSG0511")), QString());
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(&store.Section(QStringLiteral("Messages")), &messages);
}

TEST(LanguageStoreTest, ConfigLimits) {
  ProgramFolder folder;
  folder.Write(QStringLiteral("config.ini"),
               "[DefaultLanguage]\nDefault=" + QByteArray(70, 'L') +
                   "\n[Languages]\nEnglish=English\n" + QByteArray(120, 'a') + "=" +
                   QByteArray(6, 'b') + "\n" + QByteArray(120, 'c') + "=" + QByteArray(7, 'd') +
                   "\nPlain\nGerman=Deutsch=DE\n");
  LanguageStore store(folder.path());
  EXPECT_EQ(store.CurrentLanguage(), QString(63, QLatin1Char('L')));
  ASSERT_EQ(store.Languages().size(), 4u);  // the 128-character line is left out
  EXPECT_EQ(store.Languages()[1].displayName, QStringLiteral("bbbbbb"));
  EXPECT_EQ(store.Languages()[2].fileName, QStringLiteral("Plain"));
  EXPECT_EQ(store.Languages()[2].displayName, QString());
  EXPECT_EQ(store.Languages()[3].fileName, QStringLiteral("German"));
  EXPECT_EQ(store.Languages()[3].displayName, QStringLiteral("Deutsch=DE"));
}

TEST(LanguageStoreTest, SetLanguageRewritesOnlyTheKeyAndReloads) {
  ProgramFolder folder;
  const QByteArray before =
      "; Quellmira\n[DefaultLanguage]\nDefault=English\nKeep=this\n\n[Languages]\n"
      "English=English\nGerman=Deutsch\n";
  folder.Write(QStringLiteral("config.ini"), before);
  LanguageStore store(folder.path());
  LanguageSection& menu = store.Section(QStringLiteral("MenuWnd"));
  EXPECT_EQ(menu[QStringLiteral("item_exit")], QStringLiteral("Exit"));

  ASSERT_EQ(store.SetLanguage(QStringLiteral("German")), 0);
  EXPECT_EQ(store.CurrentLanguage(), QStringLiteral("German"));
  EXPECT_EQ(menu[QStringLiteral("item_exit")], QStringLiteral("Beenden"));  // same map, new text
  QByteArray after = before;
  after.replace("Default=English", "Default=German");
  EXPECT_EQ(folder.Read(QStringLiteral("config.ini")), after);
  EXPECT_EQ(store.Languages().size(), 2u);

  // The same language again rewrites the key and reloads the same texts.
  ASSERT_EQ(store.SetLanguage(QStringLiteral("German")), 0);
  EXPECT_EQ(folder.Read(QStringLiteral("config.ini")), after);
  EXPECT_EQ(menu[QStringLiteral("item_exit")], QStringLiteral("Beenden"));
}

// An installed program's config.ini is not the user's to write: the choice goes to the user's
// own config.ini, which then wins, also for a new store and for later choices.
TEST(LanguageStoreTest, ChoiceGoesToTheUsersConfigWhenTheProgramsCannotBeWritten) {
  ProgramFolder folder;
  const QByteArray program = folder.Read(QStringLiteral("config.ini"));
  // The rewrite goes through config.ini.tmp: a folder of that name fails it, even for root.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("config.ini.tmp")));
  LanguageStore store(folder.path());
  const QString user = store.UserConfigPath();
  ASSERT_FALSE(user.isEmpty());
  ASSERT_FALSE(QFile::exists(user));
  const std::unique_ptr<const QString, void (*)(const QString*)> removeAfter(
      &user, [](const QString* path) { QFile::remove(*path); });

  ASSERT_EQ(store.SetLanguage(QStringLiteral("German")), 0);
  EXPECT_EQ(store.CurrentLanguage(), QStringLiteral("German"));
  EXPECT_EQ(folder.Read(QStringLiteral("config.ini")), program);
  QFile userFile(user);
  ASSERT_TRUE(userFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(userFile.readAll(), QByteArray("[DefaultLanguage]\nDefault=German\n"));
  userFile.close();
  EXPECT_EQ(LanguageStore(folder.path()).CurrentLanguage(), QStringLiteral("German"));

  // With the program's file writable again, the user's choice still goes to the user's file.
  ASSERT_TRUE(QDir(folder.path()).rmdir(QStringLiteral("config.ini.tmp")));
  ASSERT_EQ(store.SetLanguage(QStringLiteral("English")), 0);
  EXPECT_EQ(store.CurrentLanguage(), QStringLiteral("English"));
  EXPECT_EQ(folder.Read(QStringLiteral("config.ini")), program);
}

// Every message id the program shows, with the sections of the windows.
const char* const kMessageIds[] = {
    "MSG0301", "MSG0302", "MSG0401", "MSG0402", "MSG0403", "MSG0404", "MSG0405", "MSG0406",
    "MSG0501", "MSG0502", "MSG0506", "MSG0507", "MSG0508", "MSG0509", "MSG0510", "MSG0511",
    "MSG0512", "MSG0513", "MSG0901", "MSG0902", "MSG0903", "MSG0904", "MSG0905", "MSG0906",
    "MSG0907", "MSG1101", "MSG1102", "MSG1103", "MSG1104", "MSG1105", "MSG1106", "MSG1207"};

const struct {
  const char* section;
  const char* form;
} kSectionForms[] = {{"MainWnd", "skin.ui"},
                     {"PageItunesBackup", "PageItunesBackup.ui"},
                     {"PageSpecifyFile", "PageSpecifyFile.ui"},
                     {"PageScan", "PageScan.ui"},
                     {"DecryptionWnd", "DecryptionWnd.ui"},
                     {"MessageBox", "MessageBox_Question.ui"},
                     {"MenuWnd", "menu_assist.ui"},
                     {"PreviewProcessWnd", "PreviewProcessWnd.ui"},
                     {"PreviewProcessWnd", "ContactInfo.ui"},  // the pane's contact card
                     {"PreviewProcessWnd", "EventInfo.ui"},    // and its calendar event card
                     {"RecoverProcessWnd", "RecoverProcessWnd.ui"},
                     {"PrintWnd", "PrintWnd.ui"}};

bool NamesControl(QWidget* form, const QString& key) {
  if (form->objectName() == key || form->findChild<QObject*>(key)) return true;
  const auto widgets = form->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (w->property("columnNames").toString().split(QLatin1Char(',')).contains(key)) return true;
  }
  return false;
}

TEST(LanguageFilesTest, EveryLanguageHoldsEveryTextOfTheWindows) {
  ProgramFolder folder;
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    ASSERT_EQ(LanguageStore::Instance().SetLanguage(QString::fromLatin1(language)), 0);
    LanguageStore& store = LanguageStore::Instance();
    LanguageSection& messages = store.Section(QStringLiteral("Messages"));
    for (const char* id : kMessageIds) {
      EXPECT_FALSE(LanguageStore::Text(messages, QString::fromLatin1(id)).isEmpty()) << id;
    }
    // The formats take exactly the insertions their callers pass.
    const QRegularExpression conversion(QStringLiteral("%[sd]"));
    EXPECT_EQ(messages[QStringLiteral("MSG0513")].count(conversion), 4);
    EXPECT_EQ(messages[QStringLiteral("MSG1102")].count(QStringLiteral("%d")), 4);
    for (const char* id : {"MSG0901", "MSG0902", "MSG1101"}) {
      EXPECT_FALSE(messages[QString::fromLatin1(id)].contains(QLatin1Char('%'))) << id;
    }
    // Each key names a control of its window, so no text is silently lost.
    // A section may serve several forms (the preview pane's section is the pop-up's too).
    for (const auto& sf : kSectionForms) {
      const LanguageSection& section = store.Section(QString::fromLatin1(sf.section));
      EXPECT_FALSE(section.empty()) << sf.section;
      std::vector<std::unique_ptr<QWidget>> forms;
      for (const auto& other : kSectionForms) {
        if (std::strcmp(other.section, sf.section) != 0) continue;
        forms.emplace_back(LoadSkin(QString::fromLatin1(other.form), nullptr));
        ASSERT_TRUE(forms.back()) << other.form;
      }
      for (const auto& [key, text] : section) {
        const bool named = std::any_of(forms.begin(), forms.end(), [&](const auto& form) {
          return NamesControl(form.get(), key);
        });
        EXPECT_TRUE(named) << sf.section << "/" << key.toStdString();
      }
    }
    // The result list's and tree's texts, with the insertions their formats take.
    LanguageSection& results = store.Section(QStringLiteral("ResultList"));
    std::vector<QString> keys;
    for (size_t i = 0; i < kColumnIdCount; ++i)
      keys.push_back(QString::fromLatin1(ColumnKey(static_cast<ColumnId>(i))));
    for (size_t i = 0; i < kScanCategoryCount; ++i)
      keys.push_back(QString::fromLatin1(TreeNodeKey(static_cast<ScanCategory>(i))));
    for (const char* key :
         {"NodePhotosVideos", "NodeMessagesCalls", "NodeDeleted", "TxtIncoming", "TxtOutgoing",
          "TxtMissed", "TxtCanceled", "TxtDeleted", "TxtNormal", "TxtFolder"})
      keys.push_back(QString::fromLatin1(key));
    for (const QString& key : keys)
      EXPECT_FALSE(LanguageStore::Text(results, key).isEmpty()) << key.toStdString();
    for (const auto& [key, count] : {std::pair{"FmtHourMin", 2}, std::pair{"FmtMinSec", 2},
                                     std::pair{"FmtSec", 1}, std::pair{"FilterCount", 1}})
      EXPECT_EQ(results[QString::fromLatin1(key)].count(QStringLiteral("%d")), count) << key;
    for (const char* id : {"MSG1105", "MSG1106"})
      EXPECT_EQ(messages[QString::fromLatin1(id)].count(QStringLiteral("%s")), 1) << id;
    // Message boxes set "title" and "message" themselves.
    EXPECT_FALSE(store.Section(QStringLiteral("MessageBox")).count(QStringLiteral("title")));
    EXPECT_FALSE(store.Section(QStringLiteral("MessageBox")).count(QStringLiteral("message")));
  }
}

}  // namespace
}  // namespace qm
