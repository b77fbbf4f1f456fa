#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "../Support.h"
#include "SessionBackend.h"

namespace sv {

// A suite of tests on one session backend's services, opened once for the whole suite, as the
// agent keeps one connection for its run.
template <SessionServices (*Open)(bool withInput)>
class SessionSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { services_ = new SessionServices(Open(true)); }
  static void TearDownTestSuite() {
    delete services_;
    services_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(services_->status.ok()) << services_->status.error().message;
  }

  WindowSystem& windows() { return *services_->windows; }
  InputSynth& input() { return *services_->input; }

  // The window of this title, once the backend lists it.
  WindowId Listed(const std::string& title) {
    WindowId found = 0;
    test::WaitUntil([&] { return (found = windows().FindByTitle(title)) != 0; });
    return found;
  }

  // Activates the window and waits until the compositor says it has the focus.
  bool Focus(WindowId window) {
    windows().Activate(window);
    return windows().WaitForFocus(window, std::chrono::seconds(5));
  }

  void Type(std::initializer_list<KeyRecord> records) {
    const std::vector<KeyRecord> batch(records);
    input().SendKeys(batch);
  }

  static inline SessionServices* services_ = nullptr;
};

}  // namespace sv
