#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <memory>

// Makes one Qt application object (QGuiApplication or QApplication) for a
// whole test program, on the offscreen platform unless one is chosen.
template <typename Application>
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<Application>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[8] = "vornel";
  char *argv_[2] = {name_, nullptr};
  std::unique_ptr<Application> application_;
};
