// A test that runs with the headless UI backend, its recorded boxes and queued answers cleared
// before and after.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/ui/headless/HeadlessUi.h"

namespace orlekin::test {

class HeadlessUiTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ORLEKIN_UI", "headless", 1);
    HeadlessBackend().Reset();
  }
  void TearDown() override {
    HeadlessBackend().Reset();
    unsetenv("ORLEKIN_UI");
  }
};

}  // namespace orlekin::test
