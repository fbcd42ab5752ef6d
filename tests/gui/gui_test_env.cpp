#include "gui_test_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "shell/language_store.h"

// Chromium inside Qt WebEngine (the print window) frees some of its objects with a size other
// than the one they were made with; that is its own code, not ours. It also keeps some of its
// objects (and the fonts it looked up) until the process ends.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}

namespace qm::test {
namespace {

// The application object lives for the whole test program.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Backup discovery and the user's settings must not touch the real home folder.
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome_.path().toUtf8());
    // The print window's web engine refuses to start for root inside its sandbox.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    }
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  QTemporaryDir dataHome_;
  QTemporaryDir configHome_;
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

ProgramFolder::ProgramFolder() : dir_(std::make_unique<QTemporaryDir>()) {
  path_ = dir_->path() + QLatin1Char('/');
  const QString source = QStringLiteral(QM_SOURCE_DIR "/");
  QDir().mkpath(path_ + QStringLiteral("Languages"));
  QFile::copy(source + QStringLiteral("config.ini"), path_ + QStringLiteral("config.ini"));
  for (const char* file : {"Languages/English.ini", "Languages/German.ini"}) {
    QFile::copy(source + QLatin1String(file), path_ + QLatin1String(file));
  }
  QFile::setPermissions(path_ + QStringLiteral("config.ini"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ReloadStore();
}

ProgramFolder::~ProgramFolder() = default;

void ProgramFolder::Write(const QString& relative, const QByteArray& text) const {
  QFile file(path_ + relative);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

QByteArray ProgramFolder::Read(const QString& relative) const {
  QFile file(path_ + relative);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

void ProgramFolder::ReloadStore() const {
  LanguageStore::ResetInstance(path_);
}

void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      ADD_FAILURE() << "no modal window is open";
      return;
    }
    action(modal);
  });
}

ModalScript::ModalScript(std::vector<Action> actions) {
  for (Action& a : actions)
    actions_.push_back(Step{nullptr, std::move(a)});
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  timer_.start();
}

ModalScript::ModalScript(std::vector<Step> steps) : actions_(std::move(steps)) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  timer_.start();
}

ModalScript::~ModalScript() {
  timer_.stop();
  EXPECT_TRUE(Done()) << (actions_.size() - next_) << " modal window(s) never opened";
}

void ModalScript::Tick() {
  if (busy_) return;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || modal == last_ || !modal->isVisible()) return;
  if (next_ < actions_.size() && actions_[next_].window != nullptr &&
      modal->objectName() != QLatin1String(actions_[next_].window))
    return;
  last_ = modal;
  busy_ = true;
  if (next_ < actions_.size()) {
    actions_[next_++].action(modal);
  } else {
    ADD_FAILURE() << "an unexpected modal window opened: " << modal->objectName().toStdString();
    QTest::keyClick(modal, Qt::Key_Escape);
  }
  busy_ = false;
}

void Click(QWidget* window, const char* name) {
  auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

QString LabelText(QWidget* window, const char* name) {
  auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
  EXPECT_NE(label, nullptr) << name;
  return label ? label->text() : QString();
}

}  // namespace qm::test
