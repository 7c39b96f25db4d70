// A scratch installation for the program's tests: a temporary root holding
// Rudizoravudezoreru/Prestadores, which is the working folder while the test
// runs, and a private folder for the single-instance lock.
#ifndef PRESTADORES_TESTS_APP_APP_TEST_UTIL_H_
#define PRESTADORES_TESTS_APP_APP_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    old_cwd_ = QDir::currentPath();
    work_ = root_.path() + "/Rudizoravudezoreru/Prestadores";
    ASSERT_TRUE(QDir().mkpath(work_));
    ASSERT_TRUE(QDir::setCurrent(work_));
    old_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", root_.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    QDir::setCurrent(old_cwd_);
    if (old_runtime_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
    }
  }
  std::string Data(const std::string& name) const {
    return (work_ + "/../../Rudizoravudezoreru/Prestadores/Datos/").toStdString() + name;
  }

  QTemporaryDir root_;
  QString work_;
  QString old_cwd_;
  std::string old_runtime_;
};

#endif  // PRESTADORES_TESTS_APP_APP_TEST_UTIL_H_
