#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <system_error>

#include "window/win32/form_window.h"

namespace relay::testing {

// The window, hidden; skipped where Wine has no display driver at all.
class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      form_ = std::make_unique<relay::win32::FormWindow>();
    } catch (const std::system_error& error) {
      GTEST_SKIP() << "no window without a display driver: " << error.what();
    }
  }

  std::unique_ptr<relay::win32::FormWindow> form_;
};

}  // namespace relay::testing
