// Linked into every test program that runs the engine: each works in an application-data folder
// of its own, so that its working root and decryption output never meet those of other programs
// or of the user.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "tests/engine/test_support.h"

namespace qm {
namespace {

class AppDataEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<test::TempDir>();
    ::setenv("XDG_DATA_HOME", dir_->path().c_str(), 1);
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<test::TempDir> dir_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppDataEnvironment);

}  // namespace
}  // namespace qm
